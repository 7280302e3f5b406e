// The background-music player's state machine: the current track, playing or not, the status
// line, the position, the stored record, the media session and the audio element's events. The
// panel only shows what it returns; the one audio element lives as long as the main view does.

import { useCallback, useEffect, useEffectEvent, useRef, useState } from 'react';
import { pageStorage, type StorageLike } from '../storage/pageStorage';
import { useMirroredState } from '../util/useMirroredState';
import { useMountedRef } from '../util/useMountedRef';
import { acceptBgmCatalog, fallbackBgmCatalog, trackSourceUrl, type BgmCatalog, type BgmTrack } from './catalog';
import {
  browserMediaSession,
  setActionHandlers,
  setPlaybackState,
  setPositionState,
  setTrackMetadata,
  type MediaActionHandlers,
  type MediaSessionLike,
} from './mediaSession';
import {
  loadBgmPlayerState,
  nextPlaybackMode,
  nextTrackIndex,
  saveBgmPlayerState,
  type BgmPlayerState,
  type PlaybackMode,
} from './playerState';

export type PlayerStatus = 'idle' | 'loading' | 'ready' | 'error';

export const PLAYER_TEXTS = {
  noTrack: '등록된 곡이 없어요',
  loading: '곡을 불러오는 중…',
  reloading: '다시 불러오는 중…',
  ready: '재생 준비 완료',
  playing: '재생 중',
  paused: '일시정지',
  buffering: '잠시 버퍼링 중…',
  stalled: '연결을 기다리는 중…',
  playFailed: '재생할 수 없어요. 다시 시도해 주세요.',
  network: '인터넷 연결을 확인해 주세요.',
  loadFailed: '곡을 불러오지 못했어요.',
  noFavorites: '즐겨찾기한 곡이 아직 없어요.',
} as const;

const MEDIA_ERR_NETWORK = 2;
const DEFAULT_SEEK_OFFSET = 10;
const RESUME_END_MARGIN = 0.25;

export interface BgmPlayerOptions {
  catalog: BgmCatalog;
  /** The settings volume, 0 to 1. */
  volume: number;
  /**
   * True while the service's catalogue may still replace `catalog`. Meanwhile a remembered track
   * that the built-in list lacks is kept in storage instead of being replaced by its first track.
   */
  catalogPending?: boolean;
  storage?: StorageLike | null;
  random?: () => number;
  mediaSession?: MediaSessionLike | null;
}

interface StatusLine {
  state: PlayerStatus;
  text: string;
}

interface Resume {
  trackId: string;
  position: number;
}

interface PlayerStart {
  index: number;
  position: number;
  resume: Resume | null;
  remembered: Resume | null;
  mode: PlaybackMode;
  favoriteOnly: boolean;
  favorites: string[];
  status: StatusLine;
  record: BgmPlayerState;
}

function clampIndex(index: number, count: number): number {
  return Math.min(Math.max(0, index), Math.max(0, count - 1));
}

function finiteOrZero(value: number): number {
  return Number.isFinite(value) ? value : 0;
}

/** An element that refuses the volume keeps its own. */
function applyVolume(audio: HTMLAudioElement, volume: number): void {
  try {
    audio.volume = Number.isFinite(volume) ? Math.min(1, Math.max(0, volume)) : 0;
  } catch {
    // Keep the element's own volume.
  }
}

/** An element not seekable yet stays where it is; the position shown still follows the request. */
function applyPosition(audio: HTMLAudioElement, seconds: number): void {
  try {
    audio.currentTime = seconds;
  } catch {
    // Not seekable yet.
  }
}

function createPlayerStart(
  catalog: BgmCatalog,
  volume: number,
  storage: StorageLike | null,
  catalogPending: boolean,
): PlayerStart {
  const defaultMode: PlaybackMode = catalog.playbackMode === 'random' ? 'random' : 'sequential';
  const stored = loadBgmPlayerState(defaultMode, volume, storage);
  const found = stored.trackId === null ? -1 : catalog.tracks.findIndex((track) => track.id === stored.trackId);
  const resume = found >= 0 ? { trackId: stored.trackId as string, position: stored.position } : null;
  const remembered =
    found < 0 && catalogPending && stored.trackId !== null ? { trackId: stored.trackId, position: stored.position } : null;
  return {
    index: Math.max(0, found),
    position: resume ? resume.position : 0,
    resume,
    remembered,
    mode: stored.mode,
    favoriteOnly: stored.favoriteOnly,
    favorites: stored.favoriteTrackIds,
    status:
      catalog.tracks.length > 0
        ? { state: 'loading', text: PLAYER_TEXTS.loading }
        : { state: 'idle', text: PLAYER_TEXTS.noTrack },
    record: stored,
  };
}

/** The last catalogue that passed the check; a bad one keeps the previous. */
function useAcceptedCatalog(catalog: unknown): BgmCatalog {
  const last = useRef<{ input: unknown; accepted: BgmCatalog } | null>(null);
  if (last.current === null || last.current.input !== catalog) {
    const accepted = acceptBgmCatalog(catalog) ?? last.current?.accepted ?? fallbackBgmCatalog;
    last.current = { input: catalog, accepted };
  }
  return last.current.accepted;
}

function trackKey(track: BgmTrack | null): string | null {
  return track ? `${track.id}\n${trackSourceUrl(track.src) ?? ''}` : null;
}

export function useBgmPlayer({
  catalog,
  volume,
  catalogPending = false,
  storage: storageOption,
  random = Math.random,
  mediaSession: sessionOption,
}: BgmPlayerOptions) {
  const storage = storageOption === undefined ? pageStorage() : storageOption;
  const session = sessionOption === undefined ? browserMediaSession() : sessionOption;
  const accepted = useAcceptedCatalog(catalog);
  const tracks = accepted.tracks;

  const [start] = useState(() => createPlayerStart(accepted, volume, storage, catalogPending));
  const [indexState, setIndex, indexRef] = useMirroredState(start.index);
  const [playing, setPlaying, playingRef] = useMirroredState(false);
  const [mode, setMode] = useState<PlaybackMode>(start.mode);
  const [favoriteOnly, setFavoriteOnly] = useState(start.favoriteOnly);
  const [favorites, setFavorites] = useState<string[]>(start.favorites);
  const [position, setPosition] = useState(start.position);
  const [duration, setDuration] = useState(0);
  const [status, setStatusLine] = useState<StatusLine>(start.status);

  const audioRef = useRef<HTMLAudioElement | null>(null);
  const wantsToPlay = useRef(false);
  const pendingResume = useRef<Resume | null>(start.resume);
  const remembered = useRef<Resume | null>(start.remembered);
  const record = useRef<BgmPlayerState>(start.record);
  const appliedTrack = useRef<string | null | undefined>(undefined);
  const seenTracks = useRef(tracks);
  const playAttempt = useRef(0);
  const alive = useMountedRef();

  const index = clampIndex(indexState, tracks.length);
  const track = tracks[index] ?? null;

  // Handlers registered once (media session, audio events) read the newest values from here.
  const latest = useRef({ tracks, mode, duration, volume, storage, session, random });
  latest.current = { tracks, mode, duration, volume, storage, session, random };

  const currentTrack = (): BgmTrack | null => latest.current.tracks[indexRef.current] ?? null;

  const setStatus = (state: PlayerStatus, text: string) => setStatusLine({ state, text });

  const persist = (patch: Partial<BgmPlayerState>) => {
    const next = { ...record.current, ...patch };
    if (remembered.current) {
      // The remembered track may still come with the service's catalogue: keep it stored.
      next.trackId = record.current.trackId;
      next.position = record.current.position;
    }
    record.current = saveBgmPlayerState(next, latest.current.storage);
  };

  const resumePendingFor = (candidate: BgmTrack | null) =>
    candidate !== null && pendingResume.current !== null && pendingResume.current.trackId === candidate.id;

  /** Once the user acts, the track in front of them is the one to remember. */
  const releaseRemembered = () => {
    if (!remembered.current) return;
    remembered.current = null;
    const audio = audioRef.current;
    persist({ trackId: currentTrack()?.id ?? null, position: audio ? finiteOrZero(audio.currentTime) : 0 });
  };

  const updatePositionState = () => {
    const audio = audioRef.current;
    if (audio) setPositionState(latest.current.session, audio);
  };

  const startPlayback = () => {
    const audio = audioRef.current;
    if (!audio || !currentTrack()) return;
    releaseRemembered();
    wantsToPlay.current = true;
    playAttempt.current += 1;
    const attempt = playAttempt.current;
    // A later play, pause or load supersedes this attempt; its late outcome changes nothing.
    const current = () => alive.current && attempt === playAttempt.current;
    const fail = () => {
      if (!current()) return;
      wantsToPlay.current = false;
      setPlaying(false);
      setStatus('error', PLAYER_TEXTS.playFailed);
    };
    let outcome: Promise<void> | undefined;
    try {
      outcome = audio.play();
    } catch {
      fail();
      return;
    }
    Promise.resolve(outcome).then(() => {
      if (!current()) return;
      setPlaying(true);
      setStatus('ready', PLAYER_TEXTS.playing);
    }, fail);
  };

  const pausePlayback = () => {
    const audio = audioRef.current;
    wantsToPlay.current = false;
    playAttempt.current += 1;
    if (audio) {
      try {
        audio.pause();
      } catch {
        // An element that cannot pause is not playing either.
      }
    }
    setPlaying(false);
    setStatus('ready', PLAYER_TEXTS.paused);
    if (audio) persist({ position: finiteOrZero(audio.currentTime) });
  };

  const seekTo = (seconds: number) => {
    const audio = audioRef.current;
    if (!audio || !Number.isFinite(seconds)) return;
    releaseRemembered();
    pendingResume.current = null;
    const limit = Number.isFinite(audio.duration) ? audio.duration : latest.current.duration;
    const target = limit > 0 ? Math.min(Math.max(seconds, 0), limit) : 0;
    applyPosition(audio, target);
    setPosition(target);
    persist({ position: target });
    updatePositionState();
  };

  const seekBy = (offset: number) => {
    const audio = audioRef.current;
    if (audio) seekTo(finiteOrZero(audio.currentTime) + offset);
  };

  const selectTrack = (target: number) => {
    const count = latest.current.tracks.length;
    if (count === 0) return;
    releaseRemembered();
    wantsToPlay.current = true;
    const chosen = ((target % count) + count) % count;
    if (chosen === indexRef.current) {
      seekTo(0);
      startPlayback();
      return;
    }
    pendingResume.current = null;
    setIndex(chosen);
  };

  const previous = () => selectTrack(indexRef.current - 1);

  /** `endOfTrack` follows the mode as it is; the skip button leaves "repeat-one" for the next track. */
  const next = (endOfTrack: boolean) => {
    const count = latest.current.tracks.length;
    if (count === 0) return;
    const current = latest.current.mode;
    const effective: PlaybackMode = !endOfTrack && current === 'repeat-one' ? 'sequential' : current;
    const chosen = nextTrackIndex(effective, indexRef.current, count, latest.current.random);
    if (chosen === indexRef.current) {
      seekTo(0);
      startPlayback();
    } else {
      selectTrack(chosen);
    }
  };

  const retry = () => {
    const audio = audioRef.current;
    if (!audio || !currentTrack()) return;
    setStatus('loading', PLAYER_TEXTS.reloading);
    wantsToPlay.current = true;
    playAttempt.current += 1;
    try {
      audio.load();
    } catch {
      // The play below reports the failure.
    }
    startPlayback();
  };

  const togglePlay = () => {
    const audio = audioRef.current;
    if (!audio) return;
    if (audio.paused) startPlayback();
    else pausePlayback();
  };

  const toggleFavorite = (id: string) => {
    setFavorites((list) => (list.includes(id) ? list.filter((entry) => entry !== id) : [...list, id]));
  };

  const actions = useRef({ startPlayback, pausePlayback, previous, next, seekTo, seekBy });
  actions.current = { startPlayback, pausePlayback, previous, next, seekTo, seekBy };

  const attachAudio = useCallback((element: HTMLAudioElement | null) => {
    audioRef.current = element;
    if (element) applyVolume(element, latest.current.volume);
  }, []);

  useEffect(() => {
    persist({ volume });
    const audio = audioRef.current;
    if (audio) applyVolume(audio, volume);
  }, [volume]);

  useEffect(() => {
    persist({ mode, favoriteOnly, favoriteTrackIds: favorites });
  }, [mode, favoriteOnly, favorites]);

  // A replaced catalogue keeps the current index (within the new list), unless the remembered
  // track arrives with it: then that track becomes current and resumes where it was left.
  useEffect(() => {
    if (seenTracks.current === tracks) return;
    seenTracks.current = tracks;
    let chosen = clampIndex(indexRef.current, tracks.length);
    const kept = remembered.current;
    if (kept) {
      const found = tracks.findIndex((entry) => entry.id === kept.trackId);
      if (found >= 0) {
        chosen = found;
        remembered.current = null;
        pendingResume.current = { ...kept };
        setPosition(kept.position);
      }
    }
    setIndex(chosen);
  }, [tracks, indexRef, setIndex]);

  // A settled catalogue that did not bring the remembered track gives it up.
  const onCatalogSettled = useEffectEvent(releaseRemembered);
  useEffect(() => {
    if (!catalogPending) onCatalogSettled();
  }, [catalogPending]);

  // The track change: at creation and whenever the current track's id or source changes. It
  // reads the newest track and wish to play, and runs only when the list or the index changes.
  const applyTrackChange = useEffectEvent(() => {
    const current = currentTrack();
    const key = trackKey(current);
    if (appliedTrack.current !== undefined && appliedTrack.current === key) return;
    appliedTrack.current = key;

    persist({ trackId: current?.id ?? null });
    const audio = audioRef.current;
    if (!current || !audio) {
      setPlaying(false);
      setStatus('idle', PLAYER_TEXTS.noTrack);
      return;
    }
    if (!resumePendingFor(current)) {
      setPosition(0);
      persist({ position: 0 });
    }
    setDuration(0);
    setStatus('loading', PLAYER_TEXTS.loading);
    playAttempt.current += 1;
    const url = trackSourceUrl(current.src) ?? '';
    try {
      if (audio.getAttribute('src') !== url) audio.setAttribute('src', url);
      else audio.load();
    } catch {
      // The element's error event reports a source it cannot take.
    }
    if (wantsToPlay.current) startPlayback();
  });
  useEffect(() => {
    applyTrackChange();
  }, [tracks, indexState]);

  // Media session: metadata and actions follow the track, the index, the mode and the list.
  const trackName = track?.name ?? null;
  useEffect(() => {
    setTrackMetadata(session, trackName);
    const handlers: MediaActionHandlers = {
      play: () => actions.current.startPlayback(),
      pause: () => actions.current.pausePlayback(),
      previoustrack: () => actions.current.previous(),
      nexttrack: () => actions.current.next(false),
      seekbackward: (details) => actions.current.seekBy(-(details.seekOffset ?? DEFAULT_SEEK_OFFSET)),
      seekforward: (details) => actions.current.seekBy(details.seekOffset ?? DEFAULT_SEEK_OFFSET),
      seekto: (details) => {
        if (typeof details.seekTime === 'number') actions.current.seekTo(details.seekTime);
      },
    };
    setActionHandlers(session, handlers);
    return () => setActionHandlers(session, null);
  }, [session, track?.id, trackName, index, mode, tracks.length]);

  const hasTrack = track !== null;
  useEffect(() => {
    setPlaybackState(session, playing ? 'playing' : hasTrack ? 'paused' : 'none');
  }, [session, playing, hasTrack]);

  const media = (handler: (audio: HTMLAudioElement) => void) => (event: { currentTarget: HTMLAudioElement }) =>
    handler(event.currentTarget);

  /** The audio element's properties: its ref and its media events. */
  const audioProps = {
    ref: attachAudio,
    onLoadStart: () => setStatus('loading', PLAYER_TEXTS.loading),
    onLoadedMetadata: media((audio) => {
      const known = Number.isFinite(audio.duration) ? audio.duration : 0;
      setDuration(known);
      const current = currentTrack();
      const resume = pendingResume.current;
      if (current && resume && resume.trackId === current.id && resume.position > 0 && known > 0) {
        const target = Math.min(resume.position, Math.max(0, known - RESUME_END_MARGIN));
        applyPosition(audio, target);
        setPosition(target);
        pendingResume.current = null;
      }
      updatePositionState();
    }),
    onDurationChange: media((audio) => setDuration(Number.isFinite(audio.duration) ? audio.duration : 0)),
    onCanPlay: () => {
      if (!playingRef.current) setStatus('ready', PLAYER_TEXTS.ready);
    },
    onPlay: () => setPlaying(true),
    onPlaying: () => setStatus('ready', PLAYER_TEXTS.playing),
    onWaiting: () => setStatus('loading', PLAYER_TEXTS.buffering),
    onStalled: () => setStatus('loading', PLAYER_TEXTS.stalled),
    onTimeUpdate: media((audio) => {
      const time = finiteOrZero(audio.currentTime);
      setPosition(time);
      // Until a pending resume is applied the stored position is the one to resume from.
      if (!resumePendingFor(currentTrack()) && Math.abs(time - record.current.position) >= 1) persist({ position: time });
      updatePositionState();
    }),
    onPause: media((audio) => {
      setPlaying(false);
      setStatus('ready', PLAYER_TEXTS.paused);
      if (!resumePendingFor(currentTrack())) persist({ position: finiteOrZero(audio.currentTime) });
    }),
    onEnded: () => next(true),
    onError: media((audio) => {
      setPlaying(false);
      setStatus('error', audio.error?.code === MEDIA_ERR_NETWORK ? PLAYER_TEXTS.network : PLAYER_TEXTS.loadFailed);
    }),
  };

  return {
    tracks,
    index,
    track,
    playing,
    mode,
    favoriteOnly,
    favorites,
    position,
    duration,
    status,
    togglePlay,
    previous,
    /** The skip button and the media session's next-track action. */
    skipNext: () => next(false),
    seekTo,
    retry,
    selectTrack,
    toggleFavorite,
    cycleMode: () => setMode((current) => nextPlaybackMode(current)),
    toggleFavoriteOnly: () => setFavoriteOnly((current) => !current),
    audioProps,
  };
}
