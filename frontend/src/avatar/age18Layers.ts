// The stage-18 layer list: catalogue items where the service has them, the built-in art
// otherwise, recoloured hair and lenses through the palette service.
import {
  AGE18_BASE,
  BUILT_IN_OUTFITS,
  builtInAccessoryFolder,
  builtInBlushFolder,
  builtInHairStyleFolder,
  hairColorFolder,
  lensFolder,
} from './builtins';
import { findItem, findPalette, layerPath, paletteHasFile } from './catalog';
import { LayerList } from './layers';
import { splitSpecials } from './specials';
import { hairColorUrl, paletteFileUrl, resolveImage, specialLayerUrl } from './urls';
import type { AvatarAsset, AvatarEquipment, AvatarLayer, AvatarPalette } from './types';

const EARS_WITH_BACK_PART = ['bunny-ears', 'cat-ears', 'bear-ears'];

export function buildAge18Layers(
  equipment: AvatarEquipment,
  assets: readonly AvatarAsset[],
  palettes: readonly AvatarPalette[],
): AvatarLayer[] {
  const found: Array<{ id: string; item: AvatarAsset }> = [];
  for (const id of equipment.special) {
    const item = findItem(assets, 'special', id) ?? findItem(assets, 'hairAccessory', id);
    if (item) found.push({ id, item });
  }
  const { wings, phones, plain } = splitSpecials(found, (entry) => entry.id);

  const hair = findItem(assets, 'hairStyle', equipment.hairStyle);
  const skin = findItem(assets, 'skin', equipment.skin);
  const blush = findItem(assets, 'blush', equipment.blush);
  const outfit = findItem(assets, 'outfit', equipment.outfit);
  const accessory = findItem(assets, 'hairAccessory', equipment.hairAccessory);

  const builtInStyle = builtInHairStyleFolder(equipment.hairStyle);
  const styleFolder = hair && !builtInStyle ? equipment.hairStyle : (builtInStyle ?? 'long-wave');
  const hairBuiltInBacked = hair !== undefined && builtInStyle !== undefined;
  const colourFolder = hairColorFolder(equipment.hairColor);
  const blushFolder = blush ? equipment.blush : (builtInBlushFolder(equipment.blush) ?? 'none');
  const outfitFolder = outfit || BUILT_IN_OUTFITS.includes(equipment.outfit) ? equipment.outfit : 'basic-clo';
  const builtInAccessory = builtInAccessoryFolder(equipment.hairAccessory);
  const accessoryFolder = accessory && !builtInAccessory ? equipment.hairAccessory : (builtInAccessory ?? 'none');
  const hairPalette = findPalette(palettes, 'hair', equipment.hairColor);
  const lensPalette = findPalette(palettes, 'lens', equipment.lens);

  const list = new LayerList();
  const special = (slot: string, item: AvatarAsset, from: string) => list.add(slot, specialLayerUrl(layerPath(item, from)));

  const hairLayer = (slot: 'hairBack' | 'hairFront', file: string) => {
    const own = layerPath(hair, slot);
    let src: string | undefined;
    if (hairPalette && (paletteHasFile(hairPalette, styleFolder, slot) || own)) {
      src = paletteFileUrl(hairPalette, styleFolder, slot, hair);
    } else if (own) {
      src = hairColorUrl(own, colourFolder, hair);
    } else if ((!hair || hairBuiltInBacked) && !hairPalette) {
      src = resolveImage(`${AGE18_BASE}/hair/${styleFolder}/${colourFolder}/${file}`);
    }
    list.add(slot, src, resolveImage(own));
  };

  for (const { item } of found) special('specialBack', item, 'specialBack');
  for (const { item } of wings) {
    special('accessoryBack', item, 'accessoryBack');
    special('specialMiddle', item, 'specialMiddle');
    special('specialFront', item, 'accessoryFront');
    special('specialTop', item, 'specialTop');
  }
  for (const { item } of plain) special('accessoryBack', item, 'accessoryBack');

  const accessoryBack = layerPath(accessory, 'accessoryBack');
  if (accessoryBack) list.add('accessoryBack', resolveImage(accessoryBack));
  else if (EARS_WITH_BACK_PART.includes(accessoryFolder)) {
    list.add('accessoryBack', resolveImage(`${AGE18_BASE}/accessories/${accessoryFolder}/accessory_back.png`));
  }

  hairLayer('hairBack', 'hair_back.png');

  for (const { item } of phones) {
    for (const slot of ['accessoryBack', 'specialMiddle', 'accessoryFront', 'specialTop']) special('accessoryBack', item, slot);
  }

  list.add('baseSkin', resolveImage(layerPath(skin, 'baseSkin') ?? `${AGE18_BASE}/base_skin.png`));

  const lensFallback = lensPalette ? resolveImage(`${AGE18_BASE}/eyes/default/purple/eyes.png`) : undefined;
  if (lensPalette && paletteHasFile(lensPalette, 'default', 'eyes')) {
    list.add('eyes', paletteFileUrl(lensPalette, 'default', 'eyes'), lensFallback);
  } else {
    list.add('eyes', resolveImage(`${AGE18_BASE}/eyes/default/${lensFolder(equipment.lens)}/eyes.png`), lensFallback);
  }

  const blushImage = layerPath(blush, 'blush');
  if (blushImage) list.add('blush', resolveImage(blushImage));
  else if (blushFolder !== 'none') list.add('blush', resolveImage(`${AGE18_BASE}/blush/${blushFolder}/blush.png`));

  hairLayer('hairFront', 'hair_front.png');

  list.add('outfitBackmost', resolveImage(layerPath(outfit, 'outfitBackmost')));
  for (const { item } of plain) special('specialMiddle', item, 'specialMiddle');
  list.add('outfitBack', resolveImage(layerPath(outfit, 'outfitBack')));
  list.add(
    'outfitBody',
    resolveImage(layerPath(outfit, 'outfitBody') ?? `${AGE18_BASE}/outfits/${outfitFolder}/outfit_body.png`),
  );
  list.add('outfitHead', resolveImage(layerPath(outfit, 'outfitHead')));
  for (const { item } of plain) special('specialFront', item, 'accessoryFront');

  const accessoryFront = layerPath(accessory, 'accessoryFront');
  if (accessoryFront) list.add('accessoryFront', resolveImage(accessoryFront));
  else if ((!accessory || builtInAccessory !== undefined) && accessoryFolder !== 'none') {
    list.add('accessoryFront', resolveImage(`${AGE18_BASE}/accessories/${accessoryFolder}/accessory_front.png`));
  }

  for (const { item } of plain) special('specialTop', item, 'specialTop');
  return list.layers;
}
