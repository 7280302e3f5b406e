// The record of what the sync rules have already seen and announced. Loaded once by the main
// view; every change is a patch that merges into the in-memory copy and stores the whole copy.

import { readStoredJson, writeStoredJson, type StorageLike, pageStorage } from '../storage/pageStorage';
import { RUNTIME_STATE_STORAGE_KEY } from '../storage/storageKeys';
import { isRecord } from '../util/records';

export interface RuntimeState {
  seenShopUpdateIds?: string[];
  lastExpeditionId?: string;
  hungerWarningActive?: boolean;
  onAirRooms?: Record<string, number>;
  /** At most 24 codes per game. */
  onAirSeenRoomCodes?: Record<string, string[]>;
  lastAnnouncementId?: string;
  lastYoutubeVideoId?: string;
  lastYoutubeVideoChannelId?: string;
  lastYoutubeLiveVideoId?: string;
  lastYoutubeLiveChannelId?: string;
  lastReplyEventId?: string;
  lastReplyArrivedAt?: number;
}

/** A field given as undefined or null is removed from the record. */
export type RuntimeStatePatch = { [K in keyof RuntimeState]?: RuntimeState[K] | null };

export const MAX_SEEN_ROOM_CODES = 24;

const TEXT_FIELDS = [
  'lastExpeditionId',
  'lastAnnouncementId',
  'lastYoutubeVideoId',
  'lastYoutubeVideoChannelId',
  'lastYoutubeLiveVideoId',
  'lastYoutubeLiveChannelId',
  'lastReplyEventId',
] as const;

function textList(value: unknown): string[] | undefined {
  return Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === 'string') : undefined;
}

/**
 * Keeps each field only when it has its type; a list keeps its text entries. A stored record
 * that is not an object gives the empty record.
 */
export function normalizeRuntimeState(value: unknown): RuntimeState {
  if (!isRecord(value)) return {};
  const state: RuntimeState = {};
  const seen = textList(value.seenShopUpdateIds);
  if (seen) state.seenShopUpdateIds = seen;
  for (const field of TEXT_FIELDS) {
    const text = value[field];
    if (typeof text === 'string') state[field] = text;
  }
  if (typeof value.hungerWarningActive === 'boolean') state.hungerWarningActive = value.hungerWarningActive;
  if (typeof value.lastReplyArrivedAt === 'number' && Number.isFinite(value.lastReplyArrivedAt)) {
    state.lastReplyArrivedAt = value.lastReplyArrivedAt;
  }
  if (isRecord(value.onAirRooms)) {
    const rooms: Record<string, number> = {};
    for (const [game, count] of Object.entries(value.onAirRooms)) {
      if (game === '__proto__') continue;
      if (typeof count === 'number' && Number.isFinite(count)) rooms[game] = count;
    }
    state.onAirRooms = rooms;
  }
  if (isRecord(value.onAirSeenRoomCodes)) {
    const codes: Record<string, string[]> = {};
    for (const [game, list] of Object.entries(value.onAirSeenRoomCodes)) {
      if (game === '__proto__') continue;
      const entries = textList(list);
      // The newest codes are at the end.
      if (entries) codes[game] = entries.slice(-MAX_SEEN_ROOM_CODES);
    }
    state.onAirSeenRoomCodes = codes;
  }
  return state;
}

export function loadRuntimeState(storage: StorageLike | null = pageStorage()): RuntimeState {
  return normalizeRuntimeState(readStoredJson(storage, RUNTIME_STATE_STORAGE_KEY));
}

export function saveRuntimeState(record: RuntimeState, storage: StorageLike | null = pageStorage()): boolean {
  return writeStoredJson(storage, RUNTIME_STATE_STORAGE_KEY, record);
}

/** Merges the patch into a copy of the record; fields patched to no value are removed. */
export function mergeRuntimeState(record: RuntimeState, patch: RuntimeStatePatch): RuntimeState {
  const next: Record<string, unknown> = { ...record };
  for (const [field, value] of Object.entries(patch)) {
    if (value === undefined || value === null) delete next[field];
    else next[field] = value;
  }
  return next as RuntimeState;
}

export interface RuntimeStateStore {
  /** The in-memory copy; the truth from the first load on. */
  readonly state: RuntimeState;
  patchRuntimeState(patch: RuntimeStatePatch): RuntimeState;
}

/** Loads the record once; a failed write keeps the in-memory copy current all the same. */
export function createRuntimeStateStore(storage: StorageLike | null = pageStorage()): RuntimeStateStore {
  let state = loadRuntimeState(storage);
  return {
    get state() {
      return state;
    },
    patchRuntimeState(patch: RuntimeStatePatch): RuntimeState {
      state = mergeRuntimeState(state, patch);
      saveRuntimeState(state, storage);
      return state;
    },
  };
}
