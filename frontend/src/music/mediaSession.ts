// The system's media controls through the web view's Media Session interface. Every call is
// guarded: a web view without it, or one that refuses an action, must not stop the player.

export const MEDIA_ARTIST = '플루모키 BGM';
export const MEDIA_ALBUM = 'PLUMOKI PLAYLIST';

export const MEDIA_ACTIONS = ['play', 'pause', 'previoustrack', 'nexttrack', 'seekbackward', 'seekforward', 'seekto'] as const;
export type MediaAction = (typeof MEDIA_ACTIONS)[number];

export interface MediaActionDetails {
  seekOffset?: number | null;
  seekTime?: number | null;
}

/** The part of `navigator.mediaSession` the player uses. */
export interface MediaSessionLike {
  metadata: unknown;
  playbackState: string;
  setActionHandler(action: MediaAction, handler: ((details: MediaActionDetails) => void) | null): void;
  setPositionState?(state: { duration: number; playbackRate: number; position: number }): void;
}

export function browserMediaSession(): MediaSessionLike | null {
  if (typeof navigator === 'undefined') return null;
  const session = (navigator as Navigator & { mediaSession?: unknown }).mediaSession;
  return session ? (session as MediaSessionLike) : null;
}

function attempt(action: () => void): void {
  try {
    action();
  } catch {
    // The platform does without this part of the media session.
  }
}

export function setTrackMetadata(session: MediaSessionLike | null, title: string | null): void {
  if (!session) return;
  attempt(() => {
    if (title === null) {
      session.metadata = null;
      return;
    }
    const init = { title, artist: MEDIA_ARTIST, album: MEDIA_ALBUM };
    const Metadata = (globalThis as { MediaMetadata?: new (init: object) => unknown }).MediaMetadata;
    session.metadata = typeof Metadata === 'function' ? new Metadata(init) : init;
  });
}

export type MediaActionHandlers = Record<MediaAction, (details: MediaActionDetails) => void>;

export function setActionHandlers(session: MediaSessionLike | null, handlers: MediaActionHandlers | null): void {
  if (!session) return;
  for (const action of MEDIA_ACTIONS) {
    attempt(() => session.setActionHandler(action, null));
    const handler = handlers?.[action];
    if (handler) attempt(() => session.setActionHandler(action, handler));
  }
}

export function setPlaybackState(session: MediaSessionLike | null, state: 'playing' | 'paused' | 'none'): void {
  if (!session) return;
  attempt(() => {
    session.playbackState = state;
  });
}

/** Sent only for a known, positive duration; the position never passes the end. */
export function setPositionState(
  session: MediaSessionLike | null,
  media: { duration: number; currentTime: number; playbackRate: number },
): void {
  if (!session || typeof session.setPositionState !== 'function') return;
  const { duration, currentTime, playbackRate } = media;
  if (!Number.isFinite(duration) || duration <= 0) return;
  attempt(() =>
    session.setPositionState!({
      duration,
      playbackRate: Number.isFinite(playbackRate) && playbackRate > 0 ? playbackRate : 1,
      position: Math.min(Math.max(0, currentTime), duration),
    }),
  );
}
