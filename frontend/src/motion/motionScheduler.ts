// One timer for every stepped motion of a document. It wakes only when some motion's frame ends,
// writes the new level to the elements whose frame changed, and stays asleep while the document is
// hidden, while the system asks for reduced motion, or while nothing moves. (The web view would
// redraw a CSS animation at its frame rate even when its timing jumps in steps.)
import { motionPosition, type SteppedMotion } from './steppedMotion';

export interface SchedulerHost {
  now(): number;
  setTimer(callback: () => void, delayMs: number): unknown;
  clearTimer(handle: unknown): void;
  isHidden(): boolean;
  /** The system's reduced-motion preference: animations then show their element's own style. */
  prefersReducedMotion(): boolean;
  /** Calls back whenever the visibility or the reduced-motion preference may have changed. */
  watch(callback: () => void): void;
}

export interface PlayOptions {
  /** As CSS `animation-delay`: positive waits, negative starts that far into the motion. */
  delayMs?: number;
}

export interface MotionScheduler {
  /** Runs the motions on the element from now on; the returned function stops them. */
  play(element: Element, motions: readonly SteppedMotion[], options?: PlayOptions): () => void;
}

interface Track {
  element: Element;
  motion: SteppedMotion;
  startMs: number;
  delayMs: number;
  shown: number | null;
}

export function stepAttribute(motion: SteppedMotion): string {
  return `data-${motion.name}-step`;
}

function show(track: Track, level: number | null): void {
  if (track.shown === level) return;
  track.shown = level;
  if (level === null) track.element.removeAttribute(stepAttribute(track.motion));
  else track.element.setAttribute(stepAttribute(track.motion), String(level));
}

export function createMotionScheduler(host: SchedulerHost): MotionScheduler {
  const tracks = new Set<Track>();
  let timer: unknown = null;
  // Motions started in one task (one render) share their start, like CSS animations started in
  // one style update: the second sparkle stays exactly 0.8 s ahead of the first.
  let taskStartMs: number | null = null;

  const startTime = (): number => {
    if (taskStartMs === null) {
      taskStartMs = host.now();
      queueMicrotask(() => {
        taskStartMs = null;
      });
    }
    return taskStartMs;
  };

  const disarm = () => {
    if (timer !== null) host.clearTimer(timer);
    timer = null;
  };

  const update = () => {
    disarm();
    if (host.prefersReducedMotion()) {
      for (const track of tracks) show(track, null);
      return;
    }
    const now = host.now();
    let next = Infinity;
    for (const track of tracks) {
      const position = motionPosition(track.motion, track.startMs, track.delayMs, now);
      show(track, position.level);
      next = Math.min(next, position.nextChangeMs);
    }
    if (next !== Infinity && !host.isHidden()) timer = host.setTimer(update, Math.max(0, next - now));
  };

  host.watch(update);

  return {
    play(element, motions, options = {}) {
      const startMs = startTime();
      const added = motions.map((motion) => ({ element, motion, startMs, delayMs: options.delayMs ?? 0, shown: null }));
      for (const track of added) tracks.add(track);
      update();
      return () => {
        for (const track of added) {
          tracks.delete(track);
          show(track, null);
        }
        update();
      };
    },
  };
}

const REDUCED_MOTION_QUERY = '(prefers-reduced-motion: reduce)';

export function browserSchedulerHost(): SchedulerHost {
  const query = typeof window.matchMedia === 'function' ? window.matchMedia(REDUCED_MOTION_QUERY) : null;
  return {
    now: () => performance.now(),
    setTimer: (callback, delayMs) => window.setTimeout(callback, delayMs),
    clearTimer: (handle) => window.clearTimeout(handle as number),
    isHidden: () => document.visibilityState === 'hidden',
    prefersReducedMotion: () => query?.matches === true,
    watch(callback) {
      document.addEventListener('visibilitychange', callback);
      query?.addEventListener('change', callback);
    },
  };
}

let documentScheduler: MotionScheduler | null = null;

/** The page's one scheduler. */
export function pageMotionScheduler(): MotionScheduler {
  documentScheduler ??= createMotionScheduler(browserSchedulerHost());
  return documentScheduler;
}
