// The anonymous-statistics record in page storage: a random install id and what was last
// reported, with the rule of when the next heartbeat is due.

import { TELEMETRY_STORAGE_KEY } from '../storage/storageKeys';
import { pageStorage, readStoredJson, writeStoredText, type StorageLike } from '../storage/pageStorage';
import { isRecord, isTime } from '../util/records';

export const TELEMETRY_INTERVAL_MS = 24 * 60 * 60 * 1000;
export const INSTALL_ID_RANDOM_ERROR = '익명 ID를 만들 난수 길이가 부족해요.';

export interface TelemetryState {
  installId: string;
  lastReportedAt?: number;
  lastReportedVersion?: string;
  optedOutAt?: number;
}

const INSTALL_ID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;
const VERSION_TEXT = /^[0-9]+\.[0-9]+\.[0-9]+(?:-[A-Za-z0-9.-]+)?$/;

export function isInstallId(value: unknown): value is string {
  return typeof value === 'string' && INSTALL_ID.test(value);
}

export function isVersionText(value: unknown): value is string {
  return typeof value === 'string' && VERSION_TEXT.test(value);
}

/** The record as stored, or null when it is missing or its install id is not a version-4 UUID. */
export function normalizeTelemetryState(value: unknown): TelemetryState | null {
  if (!isRecord(value) || !isInstallId(value.installId)) return null;
  const state: TelemetryState = { installId: value.installId };
  if (isTime(value.lastReportedAt)) state.lastReportedAt = value.lastReportedAt;
  if (isVersionText(value.lastReportedVersion)) state.lastReportedVersion = value.lastReportedVersion;
  if (isTime(value.optedOutAt)) state.optedOutAt = value.optedOutAt;
  return state;
}

export function readTelemetryState(storage: StorageLike | null = pageStorage()): TelemetryState | null {
  return normalizeTelemetryState(readStoredJson(storage, TELEMETRY_STORAGE_KEY));
}

export function writeTelemetryState(state: TelemetryState, storage: StorageLike | null = pageStorage()): boolean {
  const record: TelemetryState = { installId: state.installId };
  if (state.lastReportedAt !== undefined) record.lastReportedAt = state.lastReportedAt;
  if (state.lastReportedVersion !== undefined) record.lastReportedVersion = state.lastReportedVersion;
  if (state.optedOutAt !== undefined) record.optedOutAt = state.optedOutAt;
  return writeStoredText(storage, TELEMETRY_STORAGE_KEY, JSON.stringify(record));
}

/** A version-4 UUID in lower case from the first 16 of the given random bytes. */
export function createInstallId(randomBytes: ArrayLike<number>): string {
  if (randomBytes.length < 16) throw new Error(INSTALL_ID_RANDOM_ERROR);
  const bytes = Array.from({ length: 16 }, (_, i) => randomBytes[i] & 0xff);
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = bytes.map((byte) => byte.toString(16).padStart(2, '0')).join('');
  return [hex.slice(0, 8), hex.slice(8, 12), hex.slice(12, 16), hex.slice(16, 20), hex.slice(20)].join('-');
}

export type RandomBytes = (length: number) => Uint8Array;

/** The platform's cryptographic random source; throws where there is none. */
export const cryptoRandomBytes: RandomBytes = (length) => {
  const webCrypto = (globalThis as { crypto?: Crypto }).crypto;
  if (typeof webCrypto?.getRandomValues !== 'function') throw new Error(INSTALL_ID_RANDOM_ERROR);
  return webCrypto.getRandomValues(new Uint8Array(length));
};

/** The stored record, or a new one with a fresh install id, stored at once. */
export function ensureTelemetryState(
  storage: StorageLike | null = pageStorage(),
  randomBytes: RandomBytes = cryptoRandomBytes,
): TelemetryState {
  const stored = readTelemetryState(storage);
  if (stored) return stored;
  const created: TelemetryState = { installId: createInstallId(randomBytes(16)) };
  writeTelemetryState(created, storage);
  return created;
}

export function isTelemetryDue(state: TelemetryState, now: number, version: string): boolean {
  if (state.optedOutAt !== undefined) return true;
  if (state.lastReportedAt === undefined) return true;
  if (version !== state.lastReportedVersion) return true;
  return now - state.lastReportedAt >= TELEMETRY_INTERVAL_MS;
}
