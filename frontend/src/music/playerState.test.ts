import { describe, expect, it } from 'vitest';
import { memoryStorage } from '../storage/testing/memoryStorage';
import { BGM_PLAYER_STORAGE_KEY } from '../storage/storageKeys';
import {
  formatPlayTime,
  loadBgmPlayerState,
  nextPlaybackMode,
  nextTrackIndex,
  normalizeBgmPlayerState,
  saveBgmPlayerState,
} from './playerState';

describe('nextPlaybackMode', () => {
  it.each([
    ['sequential', 'repeat-one'],
    ['repeat-one', 'random'],
    ['random', 'sequential'],
    ['shuffle', 'sequential'],
    [undefined, 'sequential'],
  ])('%s is followed by %s', (mode, expected) => {
    expect(nextPlaybackMode(mode)).toBe(expected);
  });
});

describe('nextTrackIndex', () => {
  it.each([
    // mode, current, count, expected
    ['sequential', 3, 4, 0], // after the last comes the first
    ['sequential', 0, 4, 1],
    ['sequential', -1, 4, 0], // -1 is the last track, so its next is the first
    ['sequential', 9, 4, 2],
    ['repeat-one', 2, 4, 2],
    ['random', 0, 1, 0],
    ['sequential', 0, 0, -1],
    ['random', 0, 0, -1],
  ] as const)('%s from %i of %i gives %i', (mode, current, count, expected) => {
    expect(nextTrackIndex(mode, current, count, () => 0.5)).toBe(expected);
  });

  it('in random mode with two tracks always moves to the other one', () => {
    for (const r of [0, 0.3, 0.999999, 1, 5, -2, Number.NaN]) {
      expect(nextTrackIndex('random', 0, 2, () => r)).toBe(1);
      expect(nextTrackIndex('random', 1, 2, () => r)).toBe(0);
    }
  });

  it('in random mode never repeats the current track and reaches every other one', () => {
    const reached = new Set<number>();
    for (let step = 0; step < 100; step += 1) {
      const next = nextTrackIndex('random', 2, 5, () => step / 100);
      expect(next).not.toBe(2);
      reached.add(next);
    }
    expect([...reached].sort()).toEqual([0, 1, 3, 4]);
  });
});

describe('formatPlayTime', () => {
  it.each([
    [125.7, '2:05'],
    [59.9, '0:59'],
    [3600, '60:00'],
    [0, '0:00'],
    [-1, '0:00'],
    [Number.NaN, '0:00'],
    [Number.POSITIVE_INFINITY, '0:00'],
  ])('%d seconds read %s', (seconds, text) => {
    expect(formatPlayTime(seconds)).toBe(text);
  });
});

describe('stored player record', () => {
  it('normalises every field by its own rule', () => {
    const favorites = ['', 'a', 7, 'a', ...Array.from({ length: 600 }, (_, i) => `t${i}`)];
    const state = normalizeBgmPlayerState(
      { trackId: '', position: '12.5', volume: 3, mode: 'loop', favoriteOnly: 'true', favoriteTrackIds: favorites },
      'random',
      0.3,
    );
    expect(state.trackId).toBeNull();
    expect(state.position).toBe(12.5);
    expect(state.volume).toBe(1);
    expect(state.mode).toBe('random');
    expect(state.favoriteOnly).toBe(false);
    expect(state.favoriteTrackIds).toHaveLength(500);
    expect(state.favoriteTrackIds.slice(0, 3)).toEqual(['a', 't0', 't1']);
  });

  it.each([
    [-3, 0],
    ['x', 0],
    [null, 0],
    [true, 1],
  ])('a position of %j reads as %d', (position, expected) => {
    expect(normalizeBgmPlayerState({ position }).position).toBe(expected);
  });

  it('falls back to the defaults for anything that is not a record', () => {
    for (const stored of ['not json', '[1,2]', 'null']) {
      const storage = memoryStorage({ [BGM_PLAYER_STORAGE_KEY]: stored });
      expect(loadBgmPlayerState('random', 0.7, storage)).toEqual({
        trackId: null,
        position: 0,
        volume: 0.7,
        mode: 'random',
        favoriteOnly: false,
        favoriteTrackIds: [],
      });
    }
  });

  it('writes all six fields in their fixed order as compact JSON', () => {
    const storage = memoryStorage();
    saveBgmPlayerState(
      { favoriteTrackIds: ['b'], favoriteOnly: true, mode: 'repeat-one', volume: 0.2, position: 4, trackId: 'b' },
      storage,
    );
    expect(storage.entries.get(BGM_PLAYER_STORAGE_KEY)).toBe(
      '{"trackId":"b","position":4,"volume":0.2,"mode":"repeat-one","favoriteOnly":true,"favoriteTrackIds":["b"]}',
    );
  });
});
