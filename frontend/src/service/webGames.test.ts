import { describe, expect, it } from 'vitest';
import type { ShellBridge } from '../shell/bridge';
import { serviceOrigin } from './origin';
import {
  buildJoinUrl,
  extractRoomCode,
  getWebGame,
  isWebGameId,
  lookUpOpenRoom,
  lookUpRoomWithRetry,
  normalizeRoomCode,
  ROOM_LOOKUP_ERROR,
  shouldLookUpRoom,
} from './webGames';

function bridgeAnswering(status: number, body: string) {
  const urls: string[] = [];
  const bridge: ShellBridge = {
    async invoke<T>(_command: string, args?: Record<string, unknown>) {
      urls.push((args?.request as { url: string }).url);
      return { status, body, contentType: '', finalUrl: '' } as T;
    },
    async listen() {
      return () => undefined;
    },
  };
  return { bridge, urls };
}

describe('room codes', () => {
  it.each([
    ['  ab12cd ', 'AB12CD'],
    ['ZZ9999', 'ZZ9999'],
    ['AB12CDE', null],
    ['AB-2CD', null],
    ['AB12C', null],
    ['ÄB12CD', null],
    [123456, null],
    [null, null],
  ])('normalizeRoomCode(%j) -> %j', (value, expected) => {
    expect(normalizeRoomCode(value)).toBe(expected);
  });

  it.each([
    [{ roomCode: ' abc123 ' }, 'ABC123'],
    [{ roomCode: 'ABC1234', room: { code: 'xyz789' } }, 'XYZ789'],
    [{ roomCode: 'AB-123', room: { code: 'nope' } }, null],
    [{ room: 'ABC123' }, null],
    [['ABC123'], null],
    [null, null],
  ])('extractRoomCode(%j) -> %j', (answer, expected) => {
    expect(extractRoomCode(answer)).toBe(expected);
  });
});

describe('web game catalogue', () => {
  it('knows only the six ids', () => {
    expect(isWebGameId('octopull')).toBe(true);
    expect(isWebGameId('Octopull')).toBe(false);
    expect(isWebGameId('toString')).toBe(false);
    expect(getWebGame('constructor')).toEqual({ title: '토르베나', href: '/', roomLookupPath: '' });
  });

  it.each([
    ['octopull', 'not-a-code', `${serviceOrigin}/16`],
    ['octopull', ' ab12cd', `${serviceOrigin}/16?room=AB12CD`],
    ['freeze', 'QQ1234', `${serviceOrigin}/dance?room=QQ1234`],
    ['nope', 'QQ1234', `${serviceOrigin}/?room=QQ1234`],
    ['nope', null, `${serviceOrigin}/`],
  ])('buildJoinUrl(%s, %j)', (game, code, expected) => {
    expect(buildJoinUrl(game, code)).toBe(expected);
  });

  it.each([
    ['spy', true, 0, 0, true],
    ['spy', false, 10_000_000, 0, false],
    ['octopull', false, 299_999, 0, false],
    ['octopull', false, 300_000, 0, true],
  ])('shouldLookUpRoom(%s, online %s, now %i, last %i)', (game, online, now, last, expected) => {
    expect(shouldLookUpRoom(game, online, now, last)).toBe(expected);
  });
});

describe('lookUpOpenRoom', () => {
  it('asks the game lookup path and reads the code', async () => {
    const { bridge, urls } = bridgeAnswering(200, '{"roomCode":"ab12cd"}');
    await expect(lookUpOpenRoom(bridge, 'octopull')).resolves.toBe('AB12CD');
    expect(urls).toEqual([`${serviceOrigin}/api/octopull-relay?path=%2Foctopull%2Foverlay`]);
  });

  it.each([
    [404, '{"error":"none"}', null],
    [200, '<html>', null],
    [200, '{"room":{"code":"QW12ER"}}', 'QW12ER'],
    [200, '{}', null],
  ])('status %i body %s -> %j', async (status, body, expected) => {
    await expect(lookUpOpenRoom(bridgeAnswering(status, body).bridge, 'spy')).resolves.toBe(expected);
  });

  it('rejects other failures', async () => {
    await expect(lookUpOpenRoom(bridgeAnswering(503, '{}').bridge, 'spy')).rejects.toThrow(ROOM_LOOKUP_ERROR);
  });

  it('makes no request for an unknown game', async () => {
    const { bridge, urls } = bridgeAnswering(200, '{"roomCode":"ABC123"}');
    await expect(lookUpOpenRoom(bridge, 'nope')).resolves.toBeNull();
    expect(urls).toEqual([]);
  });
});

describe('lookUpRoomWithRetry', () => {
  // A clock that only moves when the code under test waits.
  function fakeClock() {
    let now = 0;
    const lookupTimes: number[] = [];
    const waits: number[] = [];
    const wait = async (ms: number) => {
      waits.push(ms);
      now += ms;
    };
    const lookupAnswering = (answers: (string | null | Error)[]) => async () => {
      lookupTimes.push(now);
      const next = answers.shift() ?? null;
      if (next instanceof Error) throw next;
      return next;
    };
    return { wait, waits, lookupTimes, lookupAnswering };
  }

  it('waits 300, 600 and 1200 ms between four attempts by default', async () => {
    const clock = fakeClock();
    await expect(lookUpRoomWithRetry('spy', clock.lookupAnswering([]), undefined, clock.wait)).resolves.toBeNull();
    expect(clock.lookupTimes).toEqual([0, 300, 900, 2100]);
    expect(clock.waits).toEqual([300, 600, 1200]);
  });

  it('returns the first code at once; a failed lookup counts as no room', async () => {
    const clock = fakeClock();
    const lookup = clock.lookupAnswering([new Error('down'), null, 'AB12CD', 'ZZ9999']);
    await expect(lookUpRoomWithRetry('spy', lookup, 4, clock.wait)).resolves.toBe('AB12CD');
    expect(clock.lookupTimes).toEqual([0, 300, 900]);
  });

  it.each([
    [0, 1],
    [-3, 1],
    [2.9, 2],
    [10, 6],
    [Number.NaN, 4],
  ])('attempts %d -> %d lookups', async (attempts, expected) => {
    const clock = fakeClock();
    await lookUpRoomWithRetry('spy', clock.lookupAnswering([]), attempts, clock.wait);
    expect(clock.lookupTimes).toHaveLength(expected);
    expect(clock.waits).toHaveLength(expected - 1);
  });
});
