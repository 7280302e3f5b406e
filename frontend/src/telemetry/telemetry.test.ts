import { describe, expect, it } from 'vitest';
import { fakeShell } from '../shell/testing/fakeShell';
import { TELEMETRY_STORAGE_KEY } from '../storage/storageKeys';
import { memoryStorage } from '../storage/testing/memoryStorage';
import { runTelemetryCheck } from './telemetryCheck';
import {
  createInstallId,
  ensureTelemetryState,
  INSTALL_ID_RANDOM_ERROR,
  isTelemetryDue,
  readTelemetryState,
  TELEMETRY_INTERVAL_MS,
  type TelemetryState,
} from './telemetryState';

const ID = '0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d';
const LINUX_AGENT = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)';
const DAY = TELEMETRY_INTERVAL_MS;

const stored = (record: unknown) => memoryStorage({ [TELEMETRY_STORAGE_KEY]: JSON.stringify(record) });

describe('telemetry record', () => {
  it.each([
    ['an upper-case id', { installId: ID.toUpperCase() }, { installId: ID.toUpperCase() }],
    ['a third group starting with 1', { installId: '0a1b2c3d-4e5f-1a6b-8c7d-8e9f0a1b2c3d' }, null],
    ['a fourth group starting with c', { installId: '0a1b2c3d-4e5f-4a6b-cc7d-8e9f0a1b2c3d' }, null],
    ['no id', { lastReportedAt: 5 }, null],
    [
      'bad optional fields',
      { installId: ID, lastReportedAt: -1, lastReportedVersion: '0.7', optedOutAt: '5' },
      { installId: ID },
    ],
    [
      'good optional fields',
      { installId: ID, lastReportedAt: 0, lastReportedVersion: '1.2.3-beta.1', optedOutAt: 7 },
      { installId: ID, lastReportedAt: 0, lastReportedVersion: '1.2.3-beta.1', optedOutAt: 7 },
    ],
    ['a list', [ID], null],
  ])('reads %s', (_case, record, expected) => {
    expect(readTelemetryState(stored(record))).toEqual(expected);
  });

  it('counts text that is not JSON as missing', () => {
    expect(readTelemetryState(memoryStorage({ [TELEMETRY_STORAGE_KEY]: '{' }))).toBeNull();
  });

  it('makes a version-4 id from the first 16 random bytes, and needs all 16', () => {
    expect(createInstallId(Array.from({ length: 20 }, (_, i) => i))).toBe('00010203-0405-4607-8809-0a0b0c0d0e0f');
    expect(createInstallId(new Uint8Array(16).fill(0xff))).toBe('ffffffff-ffff-4fff-bfff-ffffffffffff');
    expect(() => createInstallId(new Uint8Array(15))).toThrow(INSTALL_ID_RANDOM_ERROR);
  });

  it('replaces a record it cannot read by a new id, stored at once', () => {
    const storage = stored({ installId: '0a1b2c3d-4e5f-1a6b-8c7d-8e9f0a1b2c3d', lastReportedAt: 5 });
    const state = ensureTelemetryState(storage, () => new Uint8Array(16));
    expect(state).toEqual({ installId: '00000000-0000-4000-8000-000000000000' });
    expect(readTelemetryState(storage)).toEqual(state);
  });
});

describe('isTelemetryDue', () => {
  const last: TelemetryState = { installId: ID, lastReportedAt: 1_000, lastReportedVersion: '0.7.31' };
  it.each([
    ['never reported', { installId: ID }, 1_000, '0.7.31', true],
    ['reported a moment ago', last, 1_000 + DAY - 1, '0.7.31', false],
    ['reported a day ago', last, 1_000 + DAY, '0.7.31', true],
    ['reported by another version', last, 2_000, '0.7.32', true],
    ['opted out since', { ...last, optedOutAt: 1_500 }, 2_000, '0.7.31', true],
  ])('%s: %s', (_case, state, now, version, due) => {
    expect(isTelemetryDue(state as TelemetryState, now, version)).toBe(due);
  });
});

function telemetryShell(answer: unknown = { recordedAt: 42_000 }, status = 200) {
  return fakeShell({
    'app.version': '0.7.31',
    http_request: () => ({ status, body: JSON.stringify(answer), contentType: 'application/json', finalUrl: '' }),
  });
}

const reports = (shell: ReturnType<typeof fakeShell>) =>
  shell.argsOf('http_request').map((args) => (args?.request as { body: unknown }).body);

describe('runTelemetryCheck', () => {
  const deps = (storage: ReturnType<typeof memoryStorage>, now = 50_000) => ({
    storage,
    now: () => now,
    randomBytes: () => new Uint8Array(16),
    userAgent: LINUX_AGENT,
  });

  it('sends a first heartbeat as linux and stores the time the service recorded', async () => {
    const shell = telemetryShell();
    const storage = memoryStorage();
    await runTelemetryCheck(shell.bridge, true, deps(storage));
    const installId = '00000000-0000-4000-8000-000000000000';
    expect(reports(shell)).toEqual([{ event: 'heartbeat', installId, platform: 'linux', version: '0.7.31' }]);
    expect(readTelemetryState(storage)).toEqual({ installId, lastReportedAt: 42_000, lastReportedVersion: '0.7.31' });

    await runTelemetryCheck(shell.bridge, true, deps(storage, 42_000 + DAY - 1));
    expect(reports(shell)).toHaveLength(1);
  });

  it('takes its own clock when the answer carries no usable time', async () => {
    const storage = memoryStorage();
    await runTelemetryCheck(telemetryShell({ recordedAt: 'soon' }).bridge, true, deps(storage, 77_000));
    expect(readTelemetryState(storage)?.lastReportedAt).toBe(77_000);
  });

  it('sends nothing when switched off before any heartbeat was accepted', async () => {
    const shell = telemetryShell();
    const storage = stored({ installId: ID });
    await runTelemetryCheck(shell.bridge, false, deps(storage));
    expect(reports(shell)).toEqual([]);
    expect(storage.entries.get(TELEMETRY_STORAGE_KEY)).toBe(JSON.stringify({ installId: ID }));
  });

  it('sends one opt-out for two switches off, and a heartbeat at once when switched on again', async () => {
    const shell = telemetryShell();
    const storage = stored({ installId: ID, lastReportedAt: 10_000, lastReportedVersion: '0.7.31' });
    await runTelemetryCheck(shell.bridge, false, deps(storage, 20_000));
    await runTelemetryCheck(shell.bridge, false, deps(storage, 30_000));
    expect(reports(shell)).toEqual([{ event: 'opt_out', installId: ID, platform: 'linux', version: '0.7.31' }]);
    expect(readTelemetryState(storage)).toMatchObject({ lastReportedAt: 10_000, optedOutAt: 20_000 });

    await runTelemetryCheck(shell.bridge, true, deps(storage, 31_000));
    expect(reports(shell).at(-1)).toMatchObject({ event: 'heartbeat', installId: ID });
    expect(readTelemetryState(storage)).toEqual({ installId: ID, lastReportedAt: 42_000, lastReportedVersion: '0.7.31' });
  });

  it.each([
    ['a refused report', () => telemetryShell({ error: '통계 형식이 올바르지 않아요.' }, 400).bridge],
    ['a failed request', () => fakeShell({ 'app.version': '0.7.31', http_request: new Error('x') }).bridge],
    ['no version from the shell', () => fakeShell({ 'app.version': new Error('x') }).bridge],
  ])('stores nothing after %s', async (_case, bridge) => {
    const storage = stored({ installId: ID, lastReportedAt: 10_000, lastReportedVersion: '0.7.30' });
    const before = storage.entries.get(TELEMETRY_STORAGE_KEY);
    await expect(runTelemetryCheck(bridge(), true, deps(storage))).resolves.toBeUndefined();
    await runTelemetryCheck(bridge(), false, deps(storage));
    expect(storage.entries.get(TELEMETRY_STORAGE_KEY)).toBe(before);
  });

  it('drops an answer that arrives after the setting changed again, and does nothing outside the shell', async () => {
    const shell = telemetryShell();
    const storage = stored({ installId: ID });
    await runTelemetryCheck(shell.bridge, true, { ...deps(storage), isCurrent: () => false });
    expect(reports(shell)).toHaveLength(1);
    expect(readTelemetryState(storage)).toEqual({ installId: ID });

    const untouched = memoryStorage();
    await runTelemetryCheck(null, true, deps(untouched));
    expect(untouched.entries.size).toBe(0);
  });
});
