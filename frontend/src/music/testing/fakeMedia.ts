// A stand-in for the audio element's playback machinery (jsdom has none) and for the media
// session, for component tests. Tests fire the media events themselves.

import type { MediaAction, MediaActionDetails, MediaSessionLike } from '../mediaSession';

export interface FakeMediaState {
  currentTime: number;
  duration: number;
  paused: boolean;
  error: { code: number } | null;
  volume: number;
  plays: number;
  loads: number;
  /** When set, play() is refused the way a web view refuses it. */
  refusePlay: boolean;
}

const states = new WeakMap<HTMLMediaElement, FakeMediaState>();

function stateOf(element: HTMLMediaElement): FakeMediaState {
  let state = states.get(element);
  if (!state) {
    state = { currentTime: 0, duration: Number.NaN, paused: true, error: null, volume: 1, plays: 0, loads: 0, refusePlay: false };
    states.set(element, state);
  }
  return state;
}

const PROPERTIES = ['currentTime', 'duration', 'paused', 'error', 'volume', 'play', 'pause', 'load'] as const;

export interface FakeMedia {
  state(element?: HTMLMediaElement): FakeMediaState;
  restore(): void;
}

export function installFakeMedia(): FakeMedia {
  const proto = HTMLMediaElement.prototype;
  const saved = PROPERTIES.map((name) => [name, Object.getOwnPropertyDescriptor(proto, name)] as const);
  const accessor = (name: keyof FakeMediaState, writable: boolean) =>
    Object.defineProperty(proto, name, {
      configurable: true,
      get(this: HTMLMediaElement) {
        return stateOf(this)[name];
      },
      set: writable
        ? function (this: HTMLMediaElement, value: number) {
            (stateOf(this) as unknown as Record<string, unknown>)[name] = value;
          }
        : undefined,
    });
  accessor('currentTime', true);
  accessor('duration', false);
  accessor('paused', false);
  accessor('error', false);
  accessor('volume', true);
  Object.defineProperty(proto, 'play', {
    configurable: true,
    value(this: HTMLMediaElement) {
      const state = stateOf(this);
      state.plays += 1;
      if (state.refusePlay) return Promise.reject(new DOMException('refused', 'NotAllowedError'));
      state.paused = false;
      return Promise.resolve();
    },
  });
  Object.defineProperty(proto, 'pause', {
    configurable: true,
    value(this: HTMLMediaElement) {
      stateOf(this).paused = true;
    },
  });
  Object.defineProperty(proto, 'load', {
    configurable: true,
    value(this: HTMLMediaElement) {
      const state = stateOf(this);
      state.loads += 1;
      state.currentTime = 0;
      state.paused = true;
    },
  });
  return {
    state(element = document.querySelector('audio') as HTMLMediaElement) {
      return stateOf(element);
    },
    restore() {
      for (const [name, descriptor] of saved) {
        if (descriptor) Object.defineProperty(proto, name, descriptor);
        else delete (proto as unknown as Record<string, unknown>)[name];
      }
    },
  };
}

export interface FakeMediaSession extends MediaSessionLike {
  handlers: Map<MediaAction, (details: MediaActionDetails) => void>;
  positions: { duration: number; playbackRate: number; position: number }[];
  act(action: MediaAction, details?: MediaActionDetails): void;
}

export function fakeMediaSession(): FakeMediaSession {
  const handlers = new Map<MediaAction, (details: MediaActionDetails) => void>();
  const positions: FakeMediaSession['positions'] = [];
  return {
    metadata: null,
    playbackState: 'none',
    handlers,
    positions,
    setActionHandler(action, handler) {
      if (handler) handlers.set(action, handler);
      else handlers.delete(action);
    },
    setPositionState(state) {
      positions.push(state);
    },
    act(action, details = {}) {
      const handler = handlers.get(action);
      if (!handler) throw new Error(`no handler for ${action}`);
      handler(details);
    },
  };
}
