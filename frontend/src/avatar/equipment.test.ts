import { describe, expect, it } from 'vitest';
import { defaultEquipment, equipmentKey, normalizeEquipment } from './equipment';

describe('normalizeEquipment', () => {
  it.each([
    ['a non-object', 'x', { special: [], hairAccessory: 'none', bubbleGum: 'none' }],
    [
      'an ending special worn as accessory moves to the specials',
      { hairAccessory: 'ending-23' },
      { special: ['ending-23'], hairAccessory: 'none', bubbleGum: 'none' },
    ],
    [
      'the moved accessory is cut when three specials are worn',
      { hairAccessory: 'ending-23', special: ['a', 'b', 'c'] },
      { special: ['a', 'b', 'c'], hairAccessory: 'none', bubbleGum: 'none' },
    ],
    [
      'bubble gum joins after two specials',
      { bubbleGum: 'ending-28', special: ['a', 'b'] },
      { special: ['a', 'b', 'ending-28'], bubbleGum: 'ending-28' },
    ],
    [
      'bubble gum is cut at three specials',
      { bubbleGum: 'ending-28', special: ['a', 'b', 'c'] },
      { special: ['a', 'b', 'c'], bubbleGum: 'none' },
    ],
    [
      'bubble gum worn as accessory and as bubble gum counts once',
      { bubbleGum: 'ending-28', hairAccessory: 'ending-28' },
      { special: ['ending-28'], bubbleGum: 'ending-28', hairAccessory: 'none' },
    ],
    ['another bubble-gum value is dropped', { bubbleGum: 'ending-23' }, { special: [], bubbleGum: 'none' }],
    [
      'capital letters, double hyphens and non-strings are dropped',
      { special: ['Wing-spac', 'wing--spac', 7, '-a', 'ok-1'] },
      { special: ['ok-1'] },
    ],
    ['a repeated id stays once, at its first place', { special: ['b', 'a', 'b', 'c', 'd'] }, { special: ['b', 'a', 'c'] }],
    ['a numeric skin takes the default', { skin: 3 }, { skin: 'base_skin' }],
    ['an empty hair style stays empty', { hairStyle: '' }, { hairStyle: '' }],
    ['an accessory of the wrong type is none', { hairAccessory: ['star'] }, { hairAccessory: 'none' }],
  ])('%s', (_name, input, expected) => {
    expect(normalizeEquipment(input)).toMatchObject(expected);
  });

  it('gives the defaults for missing fields', () => {
    expect(normalizeEquipment(null)).toEqual({
      skin: 'base_skin',
      blush: 'blush4',
      hairStyle: 'long-wave',
      hairColor: 'cocoa',
      hairAccessory: 'none',
      special: [],
      bubbleGum: 'none',
      outfit: 'basic-clo',
      lens: 'plum',
    });
  });
});

describe('equipmentKey', () => {
  it('is the same exactly when the nine values agree', () => {
    const a = normalizeEquipment({ special: ['a', 'b'], hairStyle: 'bob' });
    const b = normalizeEquipment({ special: ['a', 'b'], hairStyle: 'bob' });
    expect(equipmentKey(a)).toBe(equipmentKey(b));
    expect(equipmentKey(a)).not.toBe(equipmentKey({ ...a, special: ['b', 'a'] }));
    expect(equipmentKey(a)).not.toBe(equipmentKey({ ...a, lens: 'gray' }));
  });

  it('cannot be forged with separator characters inside the values', () => {
    const base = defaultEquipment();
    // Joined with U+001F these two would give the same text.
    const one = { ...base, skin: 'x\u001fbasic-clo', outfit: 'y' };
    const two = { ...base, skin: 'x', outfit: 'basic-clo\u001fy' };
    expect(equipmentKey(one)).not.toBe(equipmentKey(two));
    const three = { ...base, hairStyle: 'a\u001e', hairColor: 'b' };
    const four = { ...base, hairStyle: 'a', hairColor: '\u001eb' };
    expect(equipmentKey(three)).not.toBe(equipmentKey(four));
  });
});
