import { describe, expect, it } from 'vitest';
import { builtInBlushFolder, hairColorFolder, lensFolder } from './builtins';
import { classifySpecial } from './specials';
import { growthStage } from './growth';

describe('colour folders', () => {
  it.each([
    ['lens', lensFolder, 'gray', 'light-brown'],
    ['lens', lensFolder, 'violet', 'purple'],
    ['lens', lensFolder, 'aqua', 'sky'],
    ['lens', lensFolder, 'custom-deep-sea', 'custom-deep-sea'],
    ['lens', lensFolder, 'custom-', 'purple'],
    ['lens', lensFolder, 'teal', 'purple'],
    ['lens', lensFolder, 'constructor', 'purple'],
    ['hair', hairColorFolder, 'mint', 'peach-coral'],
    ['hair', hairColorFolder, 'custom-night-sky', 'custom-night-sky'],
    ['hair', hairColorFolder, 'custom-Night', 'cocoa-brown'],
    ['hair', hairColorFolder, 'teal', 'cocoa-brown'],
  ])('%s %s', (_kind, folder, id, expected) => {
    expect(folder(id)).toBe(expected);
  });

  it('maps the blush "stripe" to "shy2" and knows no other blush', () => {
    expect(builtInBlushFolder('stripe')).toBe('shy2');
    expect(builtInBlushFolder('blush8')).toBe('blush8');
    expect(builtInBlushFolder('blush9')).toBeUndefined();
    expect(builtInBlushFolder('toString')).toBeUndefined();
  });
});

describe('classifySpecial', () => {
  it.each([
    ['wing-spac', 'wing'],
    ['wing2-spac', 'wing'],
    ['wing_2-spac', 'wing'],
    ['wing-02-spac', 'wing'],
    ['wings-spac', 'plain'],
    ['angel-wing-spac', 'plain'],
    ['12-spac', 'plain'],
    ['wing', 'plain'],
    ['phone-pink', 'phone'],
    ['phone', 'plain'],
    ['ending-28', 'plain'],
  ])('%s is %s', (id, expected) => {
    expect(classifySpecial(id)).toBe(expected);
  });
});

describe('growthStage', () => {
  const week = 604_800_000;
  it.each([
    ['1 ms short of 7 days', week - 1, 0, '14'],
    ['exactly 7 days', week, 0, '18'],
    ['7 days reached through the clock offset', week - 500, 500, '18'],
    ['a cycle start ahead of the estimate', -5_000, 0, '14'],
  ])('%s', (_name, elapsed, offset, expected) => {
    const start = 1_800_000_000_000;
    expect(growthStage({ cycleStartedAt: start, clockOffsetMs: offset }, start + elapsed)).toBe(expected);
  });
});
