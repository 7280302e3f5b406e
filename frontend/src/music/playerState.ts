// The music player's stored record and the small rules of playback: the mode cycle, the next
// track, the time text.

import { jsonValueToNumber } from '../settings/desktopSettings';
import { BGM_PLAYER_STORAGE_KEY } from '../storage/storageKeys';
import { pageStorage, readStoredJson, writeStoredText, type StorageLike } from '../storage/pageStorage';
import { isOneOf, isRecord } from '../util/records';

export const PLAYBACK_MODES = ['sequential', 'repeat-one', 'random'] as const;
export type PlaybackMode = (typeof PLAYBACK_MODES)[number];

export const PLAYBACK_MODE_LABELS: Record<PlaybackMode, string> = {
  sequential: '전체',
  'repeat-one': '한곡',
  random: '랜덤',
};

export const DEFAULT_BGM_VOLUME = 0.45;
export const MAX_FAVORITE_TRACKS = 500;

export interface BgmPlayerState {
  trackId: string | null;
  position: number;
  volume: number;
  mode: PlaybackMode;
  favoriteOnly: boolean;
  favoriteTrackIds: string[];
}

export function isPlaybackMode(value: unknown): value is PlaybackMode {
  return isOneOf(PLAYBACK_MODES, value);
}

function clampVolume(value: number): number {
  return Math.min(1, Math.max(0, value));
}

function favoriteIds(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const ids: string[] = [];
  const seen = new Set<string>();
  for (const entry of value) {
    if (typeof entry !== 'string' || entry === '' || seen.has(entry)) continue;
    seen.add(entry);
    ids.push(entry);
    if (ids.length === MAX_FAVORITE_TRACKS) break;
  }
  return ids;
}

export function normalizeBgmPlayerState(
  value: unknown,
  defaultMode: PlaybackMode = 'sequential',
  defaultVolume: number = DEFAULT_BGM_VOLUME,
): BgmPlayerState {
  const record = isRecord(value) ? value : {};
  const position = jsonValueToNumber(record.position);
  const volume = jsonValueToNumber(record.volume);
  const fallbackVolume = Number.isFinite(defaultVolume) ? clampVolume(defaultVolume) : DEFAULT_BGM_VOLUME;
  return {
    trackId: typeof record.trackId === 'string' && record.trackId !== '' ? record.trackId : null,
    position: position !== undefined && position >= 0 ? position : 0,
    volume: volume !== undefined ? clampVolume(volume) : fallbackVolume,
    mode: isPlaybackMode(record.mode) ? record.mode : defaultMode,
    favoriteOnly: record.favoriteOnly === true,
    favoriteTrackIds: favoriteIds(record.favoriteTrackIds),
  };
}

export function loadBgmPlayerState(
  defaultMode: PlaybackMode = 'sequential',
  defaultVolume: number = DEFAULT_BGM_VOLUME,
  storage: StorageLike | null = pageStorage(),
): BgmPlayerState {
  const stored = readStoredJson(storage, BGM_PLAYER_STORAGE_KEY);
  // A missing key reads like an empty record; unreadable text gives the same defaults.
  return normalizeBgmPlayerState(stored ?? {}, defaultMode, defaultVolume);
}

/** Writes the normalised record (fields in their fixed order) and returns it. */
export function saveBgmPlayerState(state: BgmPlayerState, storage: StorageLike | null = pageStorage()): BgmPlayerState {
  const normalized = normalizeBgmPlayerState(state, isPlaybackMode(state.mode) ? state.mode : 'sequential', state.volume);
  const ordered: BgmPlayerState = {
    trackId: normalized.trackId,
    position: normalized.position,
    volume: normalized.volume,
    mode: normalized.mode,
    favoriteOnly: normalized.favoriteOnly,
    favoriteTrackIds: normalized.favoriteTrackIds,
  };
  writeStoredText(storage, BGM_PLAYER_STORAGE_KEY, JSON.stringify(ordered));
  return ordered;
}

export function nextPlaybackMode(mode: unknown): PlaybackMode {
  if (mode === 'sequential') return 'repeat-one';
  if (mode === 'repeat-one') return 'random';
  return 'sequential';
}

const RANDOM_CEILING = 0.999999;

/**
 * The index that follows `current` among `count` tracks, or -1 without tracks. A random step is
 * 1 to count - 1 places ahead, so the same track never comes twice in a row.
 */
export function nextTrackIndex(mode: PlaybackMode, current: number, count: number, random: () => number = Math.random): number {
  if (!(count > 0)) return -1;
  const n = Math.floor(count);
  const base = Number.isFinite(current) ? Math.trunc(current) : 0;
  const index = ((base % n) + n) % n;
  if (mode === 'repeat-one' || n === 1) return index;
  if (mode === 'sequential') return (index + 1) % n;
  const drawn = random();
  const r = Number.isFinite(drawn) ? Math.min(RANDOM_CEILING, Math.max(0, drawn)) : 0;
  const step = 1 + Math.floor(r * (n - 1));
  return (index + step) % n;
}

export function formatPlayTime(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds < 0) return '0:00';
  const whole = Math.floor(seconds);
  const minutes = Math.floor(whole / 60);
  return `${minutes}:${String(whole % 60).padStart(2, '0')}`;
}
