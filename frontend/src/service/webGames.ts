// The maker's six web games: their pages, their open-room lookups and the room codes that join them.

import { resolveServiceUrl, serviceOrigin } from './origin';
import { sendServiceRequest, type ServiceBridge } from './transport';
import { isOneOf, isRecord } from '../util/records';

export const WEB_GAME_IDS = ['quillet', 'octopull', 'button', 'brickle', 'spy', 'freeze'] as const;

export type WebGameId = (typeof WEB_GAME_IDS)[number];

export interface WebGame {
  title: string;
  href: string;
  /** Empty when the game has no lookup. */
  roomLookupPath: string;
}

export const webGames: Readonly<Record<WebGameId, Readonly<WebGame>>> = Object.freeze({
  quillet: { title: '퀼렛?', href: '/quillet', roomLookupPath: '/api/game?view=overlay' },
  octopull: { title: '옥토풀', href: '/16', roomLookupPath: '/api/octopull-relay?path=%2Foctopull%2Foverlay' },
  button: { title: '프레스토', href: '/button', roomLookupPath: '/api/tamborix?view=overlay' },
  brickle: { title: '브리클', href: '/brickle', roomLookupPath: '/api/fendrel?view=overlay' },
  spy: { title: '러클', href: '/spy', roomLookupPath: '/api/spy?view=overlay' },
  freeze: { title: '스타투아!', href: '/dance', roomLookupPath: '/api/freeze?view=overlay' },
});

export const fallbackWebGame: Readonly<WebGame> = Object.freeze({ title: '토르베나', href: '/', roomLookupPath: '' });

export const offlineRoomLookupIntervalMs = 300_000;

export const ROOM_LOOKUP_ERROR = '열린 게임방 정보를 불러오지 못했어요.';

export function isWebGameId(value: unknown): value is WebGameId {
  return isOneOf(WEB_GAME_IDS, value);
}

export function getWebGame(id: unknown): Readonly<WebGame> {
  return isWebGameId(id) ? webGames[id] : fallbackWebGame;
}

/** Six characters of A-Z and 0-9 after trimming and upper-casing; anything else is no code. */
export function normalizeRoomCode(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const code = value.trim().toUpperCase();
  return /^[A-Z0-9]{6}$/.test(code) ? code : null;
}

/** The code of a lookup answer: `roomCode`, else `room.code`, else null. */
export function extractRoomCode(answer: unknown): string | null {
  if (!isRecord(answer)) return null;
  const direct = normalizeRoomCode(answer.roomCode);
  if (direct) return direct;
  return isRecord(answer.room) ? normalizeRoomCode(answer.room.code) : null;
}

/** Online games are always looked up; an offline octopull every five minutes. */
export function shouldLookUpRoom(gameId: string, online: boolean, now: number, lastOfflineLookupAt: number): boolean {
  if (online === true) return true;
  return gameId === 'octopull' && now - lastOfflineLookupAt >= offlineRoomLookupIntervalMs;
}

export function buildJoinUrl(gameId: unknown, code: unknown, origin: string = serviceOrigin): string {
  const url = new URL(getWebGame(gameId).href, `${origin}/`);
  const roomCode = normalizeRoomCode(code);
  if (roomCode) url.searchParams.set('room', roomCode);
  return url.toString();
}

/** The open room of a game, or null (no lookup, 404, or no usable code in the answer). */
export async function lookUpOpenRoom(bridge: ServiceBridge, gameId: unknown): Promise<string | null> {
  const path = getWebGame(gameId).roomLookupPath;
  if (!path) return null;
  const response = await sendServiceRequest(bridge, resolveServiceUrl(path), 'GET');
  if (response.status === 404) return null;
  if (response.status < 200 || response.status >= 300) throw new Error(ROOM_LOOKUP_ERROR);
  try {
    return extractRoomCode(JSON.parse(response.body));
  } catch {
    return null;
  }
}

export type Sleep = (ms: number) => Promise<void>;

export const realSleep: Sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const MAX_ROOM_LOOKUP_ATTEMPTS = 6;
const FIRST_RETRY_WAIT_MS = 300;

/**
 * Repeats a room lookup until it finds a room: a room just opened may not be visible yet.
 * Waits 300 x 2^i ms after attempt i, none after the last; a failed lookup counts as no room.
 */
export async function lookUpRoomWithRetry(
  gameId: string,
  lookup: (gameId: string) => Promise<string | null>,
  attempts = 4,
  wait: Sleep = realSleep,
): Promise<string | null> {
  const requested = Number.isNaN(attempts) ? 4 : Math.floor(attempts);
  const count = Math.min(MAX_ROOM_LOOKUP_ATTEMPTS, Math.max(1, requested));
  for (let attempt = 0; attempt < count; attempt += 1) {
    let found: string | null;
    try {
      found = await lookup(gameId);
    } catch {
      found = null;
    }
    if (found) return found;
    if (attempt < count - 1) await wait(FIRST_RETRY_WAIT_MS * 2 ** attempt);
  }
  return null;
}
