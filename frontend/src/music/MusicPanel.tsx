// The background-music panel. The main view mounts it once and only hides it, so the one audio
// element, the media session and the stored record live as long as the main view does.

import { useCallback, useEffect, useRef, useState, type ChangeEvent } from 'react';
import { LOADING_TWINKLE, SPIN } from '../motion/motions';
import { useSteppedMotion } from '../motion/useSteppedMotion';
import { pageStorage, type StorageLike } from '../settings/pageStorage';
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
  formatPlayTime,
  loadBgmPlayerState,
  nextPlaybackMode,
  nextTrackIndex,
  PLAYBACK_MODE_LABELS,
  saveBgmPlayerState,
  type BgmPlayerState,
  type PlaybackMode,
} from './playerState';
import { useMountedRef } from '../util/useMountedRef';
import './musicPanel.css';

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

export interface MusicPanelProps {
  catalog: BgmCatalog;
  /** The settings volume, 0 to 1. */
  volume: number;
  visible: boolean;
  onVolume: (volume: number) => void;
  onClose: () => void;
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

export function MusicPanel({
  catalog,
  volume,
  visible,
  onVolume,
  onClose,
  catalogPending = false,
  storage: storageOption,
  random = Math.random,
  mediaSession: sessionOption,
}: MusicPanelProps) {
  const storage = storageOption === undefined ? pageStorage() : storageOption;
  const session = sessionOption === undefined ? browserMediaSession() : sessionOption;
  const accepted = useAcceptedCatalog(catalog);
  const tracks = accepted.tracks;

  const [start] = useState(() => createPlayerStart(accepted, volume, storage, catalogPending));
  const [indexState, setIndexState] = useState(start.index);
  const [playing, setPlaying] = useState(false);
  const [mode, setMode] = useState<PlaybackMode>(start.mode);
  const [favoriteOnly, setFavoriteOnly] = useState(start.favoriteOnly);
  const [favorites, setFavorites] = useState<string[]>(start.favorites);
  const [position, setPosition] = useState(start.position);
  const [duration, setDuration] = useState(0);
  const [status, setStatusLine] = useState<StatusLine>(start.status);

  const audioRef = useRef<HTMLAudioElement | null>(null);
  const indexRef = useRef(start.index);
  const wantsToPlay = useRef(false);
  const pendingResume = useRef<Resume | null>(start.resume);
  const remembered = useRef<Resume | null>(start.remembered);
  const record = useRef<BgmPlayerState>(start.record);
  const appliedTrack = useRef<string | null | undefined>(undefined);
  const seenTracks = useRef(tracks);
  const playAttempt = useRef(0);
  const playingRef = useRef(false);
  const alive = useMountedRef();

  const index = clampIndex(indexState, tracks.length);
  const track = tracks[index] ?? null;

  // Handlers registered once (media session, audio events) read the newest values from here.
  const latest = useRef({ tracks, mode, duration, volume, storage, session, random });
  latest.current = { tracks, mode, duration, volume, storage, session, random };

  const currentTrack = (): BgmTrack | null => latest.current.tracks[indexRef.current] ?? null;

  const setStatus = (state: PlayerStatus, text: string) => setStatusLine({ state, text });

  const setPlayingBoth = (value: boolean) => {
    playingRef.current = value;
    setPlaying(value);
  };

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
      setPlayingBoth(false);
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
      setPlayingBoth(true);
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
    setPlayingBoth(false);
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
    indexRef.current = chosen;
    setIndexState(chosen);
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
    indexRef.current = chosen;
    setIndexState(chosen);
  }, [tracks]);

  useEffect(() => {
    if (!catalogPending) releaseRemembered();
  }, [catalogPending]);

  // The track change: at creation and whenever the current track's id or source changes.
  useEffect(() => {
    const current = currentTrack();
    const key = trackKey(current);
    if (appliedTrack.current !== undefined && appliedTrack.current === key) return;
    appliedTrack.current = key;

    persist({ trackId: current?.id ?? null });
    const audio = audioRef.current;
    if (!current || !audio) {
      setPlayingBoth(false);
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

  const onLoadedMetadata = media((audio) => {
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
  });

  const onTimeUpdate = media((audio) => {
    const time = finiteOrZero(audio.currentTime);
    setPosition(time);
    // Until a pending resume is applied the stored position is the one to resume from.
    if (!resumePendingFor(currentTrack()) && Math.abs(time - record.current.position) >= 1) persist({ position: time });
    updatePositionState();
  });

  const onPause = media((audio) => {
    setPlayingBoth(false);
    setStatus('ready', PLAYER_TEXTS.paused);
    if (!resumePendingFor(currentTrack())) persist({ position: finiteOrZero(audio.currentTime) });
  });

  const onError = media((audio) => {
    setPlayingBoth(false);
    setStatus('error', audio.error?.code === MEDIA_ERR_NETWORK ? PLAYER_TEXTS.network : PLAYER_TEXTS.loadFailed);
  });

  // A closed panel is not displayed, and nothing undisplayed moves.
  const spin = useSteppedMotion<HTMLSpanElement>(SPIN, { active: playing && visible });
  const twinkle = useSteppedMotion<HTMLSpanElement>(LOADING_TWINKLE, { active: status.state === 'loading' && visible });

  const isFavorite = (id: string) => favorites.includes(id);
  const currentFavorite = track !== null && isFavorite(track.id);
  const modeLabel = PLAYBACK_MODE_LABELS[mode];
  const shown = tracks.map((entry, order) => ({ entry, order })).filter(({ entry }) => !favoriteOnly || isFavorite(entry.id));

  return (
    <section
      className={`pixel-panel playlist-panel${visible ? '' : ' is-hidden'}`}
      aria-label="BGM 플레이리스트"
      aria-hidden={visible ? undefined : true}
    >
      <header className="panel-header">
        <h2>♫ BGM PLAYLIST</h2>
        <button type="button" className="playlist-close" aria-label="BGM 창 닫기" onClick={onClose}>
          ×
        </button>
      </header>

      <div className="now-playing">
        <span ref={spin} className={`record${playing ? ' spinning' : ''}`} aria-hidden="true">
          ♪
        </span>
        <div className="now-playing__text">
          <small>NOW PLAYING</small>
          <strong>{track ? track.name : PLAYER_TEXTS.noTrack}</strong>
        </div>
        <button
          type="button"
          className="current-favorite"
          aria-label={currentFavorite ? '현재 곡 즐겨찾기 해제' : '현재 곡 즐겨찾기'}
          aria-pressed={currentFavorite}
          data-active={currentFavorite}
          disabled={!track}
          onClick={() => track && toggleFavorite(track.id)}
        >
          {currentFavorite ? '★' : '☆'}
        </button>
      </div>

      <div className="player-status" data-state={status.state} role="status" aria-live="polite">
        <span ref={twinkle}>{status.text}</span>
        {status.state === 'error' && (
          <button type="button" onClick={retry}>
            재시도
          </button>
        )}
      </div>

      <div className="player-controls">
        <label className="compact-volume">
          <span>VOL</span>
          <input
            type="range"
            min={0}
            max={1}
            step={0.05}
            value={volume}
            aria-label="BGM 볼륨"
            onChange={(event: ChangeEvent<HTMLInputElement>) => onVolume(Number(event.target.value))}
          />
        </label>
        <button type="button" className="track-skip" aria-label="이전 곡" disabled={!track} onClick={previous}>
          ◀
        </button>
        <button type="button" className="play" aria-label={playing ? '일시정지' : '재생'} disabled={!track} onClick={togglePlay}>
          {playing ? 'Ⅱ' : '▶'}
        </button>
        <button type="button" className="track-skip" aria-label="다음 곡" disabled={!track} onClick={() => next(false)}>
          ▶
        </button>
        <button
          type="button"
          className="playback-mode"
          data-mode={mode}
          aria-label={`재생 모드 ${modeLabel}. 눌러서 변경`}
          title="전체 → 한 곡 반복 → 랜덤"
          disabled={!track}
          onClick={() => setMode((current) => nextPlaybackMode(current))}
        >
          {modeLabel}
        </button>
      </div>

      <div className="progress-bar">
        <span>{formatPlayTime(position)}</span>
        <input
          type="range"
          min={0}
          max={duration}
          step={0.1}
          value={Math.min(position, duration)}
          aria-label="노래 재생 구간"
          disabled={!track || duration === 0}
          onChange={(event: ChangeEvent<HTMLInputElement>) => seekTo(Number(event.target.value))}
        />
        <span>{formatPlayTime(duration)}</span>
      </div>

      {track && (
        <audio
          ref={attachAudio}
          preload="metadata"
          onLoadStart={() => setStatus('loading', PLAYER_TEXTS.loading)}
          onLoadedMetadata={onLoadedMetadata}
          onDurationChange={media((audio) => setDuration(Number.isFinite(audio.duration) ? audio.duration : 0))}
          onCanPlay={() => {
            if (!playingRef.current) setStatus('ready', PLAYER_TEXTS.ready);
          }}
          onPlay={() => setPlayingBoth(true)}
          onPlaying={() => setStatus('ready', PLAYER_TEXTS.playing)}
          onWaiting={() => setStatus('loading', PLAYER_TEXTS.buffering)}
          onStalled={() => setStatus('loading', PLAYER_TEXTS.stalled)}
          onTimeUpdate={onTimeUpdate}
          onPause={onPause}
          onEnded={() => next(true)}
          onError={onError}
        />
      )}

      <div className="playlist-tools">
        <button
          type="button"
          aria-pressed={favoriteOnly}
          data-active={favoriteOnly}
          onClick={() => setFavoriteOnly((current) => !current)}
        >
          ★ 즐겨찾기만
        </button>
        <span>{favorites.length}곡</span>
      </div>

      <ol className="track-list">
        {shown.map(({ entry, order }) => {
          const favorite = isFavorite(entry.id);
          return (
            <li key={entry.id} data-active={order === index}>
              <button type="button" className="track-select" onClick={() => selectTrack(order)}>
                <span className="track-number">{String(order + 1).padStart(2, '0')}</span>
                <span className="track-name">{entry.name}</span>
              </button>
              <button
                type="button"
                className="favorite-toggle"
                aria-label={`${entry.name} ${favorite ? '즐겨찾기 해제' : '즐겨찾기'}`}
                aria-pressed={favorite}
                data-active={favorite}
                onClick={() => toggleFavorite(entry.id)}
              >
                {favorite ? '★' : '☆'}
              </button>
            </li>
          );
        })}
      </ol>
      {favoriteOnly && shown.length === 0 && <p className="playlist-empty">{PLAYER_TEXTS.noFavorites}</p>}
    </section>
  );
}
