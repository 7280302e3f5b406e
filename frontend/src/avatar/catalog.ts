// Reading the avatar catalogues. The lists come from the service unchecked, so every field
// is read through these helpers, which treat a value of the wrong type as absent.
import { BUILT_IN_IDS } from './builtins';
import type { AvatarAsset, AvatarEquipment, AvatarPalette } from './types';
import { isRecord } from '../util/records';

type CatalogItem = { category?: unknown; id?: unknown; layers?: unknown };

/** The list itself, or an empty one when the service sent something else. */
export function listOf<T>(list: readonly T[] | undefined | null): readonly T[] {
  return Array.isArray(list) ? list : [];
}

/** The first entry of the list with this category and id. */
export function findItem<T extends CatalogItem>(list: readonly T[], category: string, id: string): T | undefined {
  return listOf(list).find((item) => isRecord(item) && item.category === category && item.id === id);
}

export function itemsOfCategory<T extends CatalogItem>(list: readonly T[], category: string): T[] {
  return listOf(list).filter((item) => isRecord(item) && item.category === category);
}

/** The image path of one slot, or undefined when the item has none (missing or empty). */
export function layerPath(item: CatalogItem | undefined, slot: string): string | undefined {
  if (!item || !isRecord(item.layers)) return undefined;
  const path = item.layers[slot];
  return typeof path === 'string' && path !== '' ? path : undefined;
}

/** Every image path an item holds, in the order of its layer map. */
export function allLayerPaths(item: CatalogItem): string[] {
  if (!isRecord(item) || !isRecord(item.layers)) return [];
  return Object.values(item.layers).filter((path): path is string => typeof path === 'string' && path !== '');
}

/** A text field, or undefined when it is missing or not text. */
export function textField(record: unknown, key: string): string | undefined {
  if (!isRecord(record)) return undefined;
  const value = record[key];
  return typeof value === 'string' ? value : undefined;
}

export function findPalette(palettes: readonly AvatarPalette[], kind: 'hair' | 'lens', id: string): AvatarPalette | undefined {
  return listOf(palettes).find((palette) => isRecord(palette) && palette.kind === kind && palette.id === id);
}

/** Whether the palette service can render this slot of this style folder. */
export function paletteHasFile(palette: AvatarPalette, styleFolder: string, slot: string): boolean {
  if (!isRecord(palette.files)) return false;
  const style = palette.files[styleFolder];
  return isRecord(style) && Boolean(style[slot]);
}

export { isRecord };

function builtIn(list: readonly string[], id: string): boolean {
  return list.includes(id);
}

/** True when some worn item is known neither to the built-in art nor to the catalogues. */
export function hasUnknownAvatarItem(
  equipment: AvatarEquipment,
  assets: readonly AvatarAsset[],
  palettes: readonly AvatarPalette[],
): boolean {
  const inAssets = (category: string, id: string) => findItem(assets, category, id) !== undefined;
  const itemFields = ['skin', 'hairStyle', 'blush', 'outfit', 'hairAccessory'] as const;
  for (const key of itemFields) {
    const id = equipment[key];
    if (!builtIn(BUILT_IN_IDS[key], id) && !inAssets(key, id)) return true;
  }
  if (!builtIn(BUILT_IN_IDS.hairColor, equipment.hairColor) && !findPalette(palettes, 'hair', equipment.hairColor)) {
    return true;
  }
  if (!builtIn(BUILT_IN_IDS.lens, equipment.lens) && !findPalette(palettes, 'lens', equipment.lens)) return true;
  return equipment.special.some((id) => !inAssets('special', id) && !inAssets('hairAccessory', id));
}
