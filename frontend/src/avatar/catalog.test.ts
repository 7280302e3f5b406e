import { describe, expect, it } from 'vitest';
import { hasUnknownAvatarItem } from './catalog';
import { defaultEquipment } from './equipment';
import type { AvatarAsset, AvatarPalette } from './types';

const base = defaultEquipment();

describe('hasUnknownAvatarItem', () => {
  const assets: AvatarAsset[] = [
    { category: 'hairStyle', id: 'shop-hair', layers: {} },
    { category: 'hairAccessory', id: 'shop-clip', layers: {} },
    { category: 'special', id: 'shop-wing-spac', layers: {} },
  ];
  const palettes: AvatarPalette[] = [
    { kind: 'hair', id: 'custom-x', files: {} },
    { kind: 'lens', id: 'custom-y', files: {} },
  ];

  it.each([
    ['the defaults', {}, [], [], false],
    ['a hair colour without its palette', { hairColor: 'custom-x' }, [], [], true],
    ['a hair colour with its palette', { hairColor: 'custom-x' }, [], palettes, false],
    ['a lens palette does not stand for a hair colour', { hairColor: 'custom-y' }, [], palettes, true],
    ['a catalogue hair style', { hairStyle: 'shop-hair' }, assets, [], false],
    ['an unknown outfit', { outfit: 'shop-dress' }, assets, [], true],
    ['a special found as accessory item', { special: ['shop-clip'] }, assets, [], false],
    ['a special found as special item', { special: ['shop-wing-spac'] }, assets, [], false],
    ['a special nobody knows', { special: ['ending-23'] }, assets, [], true],
    ['an accessory item is not a hair style', { hairStyle: 'shop-clip' }, assets, [], true],
  ])('%s', (_name, patch, list, paletteList, expected) => {
    expect(hasUnknownAvatarItem({ ...base, ...patch }, list as AvatarAsset[], paletteList as AvatarPalette[])).toBe(expected);
  });
});
