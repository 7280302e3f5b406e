// The stage-14 layer list: the worn stage-18 items matched to their younger versions, and
// expressions shown by choosing other eyes and mouth items inside the list.
import { findItem, isRecord, itemsOfCategory, layerPath, listOf, textField, findPalette } from './catalog';
import { LayerList } from './layers';
import { splitSpecials } from './specials';
import { age14PaletteUrl, resolveImage } from './urls';
import type { Age14Asset, AvatarAsset, AvatarEquipment, AvatarLayer, AvatarPalette, ExpressionOverlay } from './types';
import { ownEntry } from '../util/records';

export const AGE14_PAINT_ORDER = [
  'specialBack',
  'accessoryBack',
  'hairBack',
  'baseSkin',
  'eyes',
  'mouth',
  'blush',
  'hairFront',
  'outfitBackmost',
  'specialMiddle',
  'outfitBack',
  'outfitBody',
  'outfitHead',
  'accessoryFront',
  'specialTop',
] as const;

const SLOTS_AFTER_BACK = AGE14_PAINT_ORDER.filter((slot) => slot !== 'specialBack');

const ALIASES: Readonly<Record<string, Readonly<Record<string, string>>>> = {
  skin: { 'base-skin-white': '14-base-skin-white', 'base-skin-tan': '14-base-skin-tan' },
  outfit: { 'lavender-casual': 'basic-clo', 'onepiece01-coral': '14-clo-coral-onepiece' },
  hairStyle: { '0827-05-hair': '0827-05-front-hair' },
};

export const AGE14_EYES = {
  basic: '14-basic-eyes',
  smile: '14-eyes-smile',
  closed: '14-eyes-close',
  sad: '14-eyes-sad',
} as const;

export const AGE14_MOUTHS = { smile: '14-mouse-smile', oh: '14-mouse-oh', sad: '14-mouse-sad' } as const;

const FALLBACK_HAIR_STYLE = 'long-wave';
const FALLBACK_OUTFIT = 'basic-clo';
export const AGE14_DEFAULT_SKIN = '/plumoki/avatar-age14/basic-skin.png';

type EyesFace = 'default' | 'smile' | 'closed' | 'sad';
type MouthFace = 'default' | 'smile' | 'oh' | 'sad';

export interface Age14Result {
  layers: AvatarLayer[];
  closedEyesSrc: string | undefined;
  idleBlink: boolean;
}

function normaliseName(value: unknown): string {
  return typeof value === 'string' ? value.trim().replace(/\s+/g, ' ') : '';
}

function publishedAt(item: Age14Asset): number {
  return typeof item.publishedAt === 'number' && !Number.isNaN(item.publishedAt) ? item.publishedAt : -Infinity;
}

function standsFor(item: Age14Asset, field: string, id: string): boolean {
  if (item.sourceAge18Id === id) return true;
  if (!isRecord(item.sourceEquipment)) return false;
  const source = item.sourceEquipment[field];
  return source === id || (Array.isArray(source) && source.includes(id));
}

/** The stage-14 item that stands for the worn stage-18 item `id` of equipment field `field`. */
export function matchAge14Item(
  field: string,
  id: string,
  age14Assets: readonly Age14Asset[],
  assets: readonly AvatarAsset[],
): Age14Asset | undefined {
  const target = ownEntry(ALIASES[field], id) ?? id;
  const candidates = itemsOfCategory(age14Assets, field);
  const referenceName = normaliseName(findItem(assets, field, id)?.name);

  if (referenceName !== '') {
    const named = candidates.filter((item) => normaliseName(item.name) === referenceName);
    if (named.length > 0) {
      const exact = named.find((item) => item.id === target || item.id === id);
      if (exact) return exact;
      const source = named.find((item) => standsFor(item, field, id));
      if (source) return source;
      // Several items share the name: the newest one wins, the earlier in the list on a tie.
      return named.reduce((best, item) => (publishedAt(item) > publishedAt(best) ? item : best));
    }
  }
  return (
    candidates.find((item) => item.id === target) ??
    candidates.find((item) => item.id === id) ??
    candidates.find((item) => standsFor(item, field, id))
  );
}

function facesOf(expression: string, overlay: ExpressionOverlay | null | undefined) {
  if (overlay) {
    const eyes = overlay.eyes ?? '';
    const mouth = overlay.mouth ?? '';
    const eyesFace: EyesFace = eyes.includes('sad_eyes')
      ? 'sad'
      : eyes.includes('smile_eyes')
        ? 'smile'
        : eyes.includes('close_eyes')
          ? 'closed'
          : 'default';
    const mouthFace: MouthFace = mouth.includes('sad_mouse')
      ? 'sad'
      : mouth.includes('oh_mouse')
        ? 'oh'
        : mouth.includes('smile.png')
          ? 'smile'
          : 'default';
    return { eyes: eyesFace, mouth: mouthFace, idleBlink: false };
  }
  switch (expression) {
    case 'happy':
      return { eyes: 'smile' as EyesFace, mouth: 'default' as MouthFace, idleBlink: false };
    case 'closed':
      return { eyes: 'closed' as EyesFace, mouth: 'default' as MouthFace, idleBlink: false };
    case 'sad':
      return { eyes: 'sad' as EyesFace, mouth: 'sad' as MouthFace, idleBlink: false };
    case 'talk':
      return { eyes: 'default' as EyesFace, mouth: 'oh' as MouthFace, idleBlink: false };
    default:
      return { eyes: 'default' as EyesFace, mouth: 'default' as MouthFace, idleBlink: true };
  }
}

const EYES_BY_FACE: Record<EyesFace, string> = {
  default: AGE14_EYES.basic,
  smile: AGE14_EYES.smile,
  closed: AGE14_EYES.closed,
  sad: AGE14_EYES.sad,
};

const MOUTH_BY_FACE: Record<MouthFace, string | null> = {
  default: null,
  smile: AGE14_MOUTHS.smile,
  oh: AGE14_MOUTHS.oh,
  sad: AGE14_MOUTHS.sad,
};

/** Eyes items whose image is recoloured with the lens palette. */
const LENS_TINTED_EYES: readonly unknown[] = [AGE14_EYES.basic, AGE14_EYES.sad];

type BackPartSlot = 'specialBack' | 'accessoryBack' | null;

function backPartSlot(item: Age14Asset, assets: readonly AvatarAsset[]): BackPartSlot {
  if (item.category !== 'special') return null;
  if (layerPath(item, 'specialBack')) return 'specialBack';
  const sourceId = textField(item, 'sourceAge18Id');
  if (layerPath(item, 'accessoryBack') && sourceId) {
    const source = findItem(assets, 'special', sourceId);
    if (layerPath(source, 'specialBack') && !layerPath(source, 'accessoryBack')) return 'accessoryBack';
  }
  return null;
}

export function buildAge14Layers(
  equipment: AvatarEquipment,
  age14Assets: readonly Age14Asset[],
  palettes: readonly AvatarPalette[],
  expression: string = 'idle',
  overlay: ExpressionOverlay | null | undefined,
  assets: readonly AvatarAsset[],
): Age14Result {
  const age14 = listOf(age14Assets);
  const faces = facesOf(expression, overlay);
  const match = (field: string, id: string) => matchAge14Item(field, id, age14, assets);

  const skin = equipment.skin === 'base_skin' ? undefined : match('skin', equipment.skin);
  const hair = match('hairStyle', equipment.hairStyle) ?? findItem(age14, 'hairStyle', FALLBACK_HAIR_STYLE);
  const outfit = match('outfit', equipment.outfit) ?? findItem(age14, 'outfit', FALLBACK_OUTFIT);
  const accessory = equipment.hairAccessory === 'none' ? undefined : match('hairAccessory', equipment.hairAccessory);
  const blush = equipment.blush === 'none' ? undefined : match('blush', equipment.blush);
  const specials: Array<{ id: string; item: Age14Asset }> = [];
  for (const id of equipment.special) {
    const item = match('special', id);
    if (item) specials.push({ id, item });
  }
  const { wings, phones, plain } = splitSpecials(specials, (entry) => entry.id);

  const eyesId = overlay && 'eyesAssetId' in overlay ? (overlay.eyesAssetId ?? AGE14_EYES.basic) : EYES_BY_FACE[faces.eyes];
  const eyes = findItem(age14, 'eyes', eyesId) ?? findItem(age14, 'eyes', AGE14_EYES.basic);
  let mouth: Age14Asset | undefined;
  if (overlay && 'mouthAssetId' in overlay) {
    mouth = overlay.mouthAssetId == null ? undefined : findItem(age14, 'mouth', overlay.mouthAssetId);
  } else {
    const mouthId = MOUTH_BY_FACE[faces.mouth];
    mouth = mouthId === null ? undefined : findItem(age14, 'mouth', mouthId);
  }

  const general = [blush, hair, accessory, ...plain.map((entry) => entry.item), outfit].filter(
    (item): item is Age14Asset => item !== undefined,
  );
  const backSlots = new Map<Age14Asset, BackPartSlot>();
  const backSlotOf = (item: Age14Asset) => {
    if (!backSlots.has(item)) backSlots.set(item, backPartSlot(item, assets));
    return backSlots.get(item) ?? null;
  };

  const hairPalette = findPalette(palettes, 'hair', equipment.hairColor);
  const lensPalette = findPalette(palettes, 'lens', equipment.lens);
  const list = new LayerList();

  for (const { item } of specials) {
    const slot = backSlotOf(item);
    if (slot) list.add('specialBack', resolveImage(layerPath(item, slot)));
  }

  for (const slot of SLOTS_AFTER_BACK) {
    for (const { item } of wings) {
      if (slot === 'accessoryBack' && backSlotOf(item) === 'accessoryBack') continue;
      list.add(slot, resolveImage(layerPath(item, slot)));
    }
  }

  for (const slot of SLOTS_AFTER_BACK) {
    if (slot === 'baseSkin') {
      list.add('baseSkin', resolveImage(layerPath(skin, 'baseSkin') ?? AGE14_DEFAULT_SKIN));
    } else if (slot === 'eyes') {
      const image = layerPath(eyes, 'eyes');
      if (image && LENS_TINTED_EYES.includes(eyes?.id)) {
        list.add('eyes', age14PaletteUrl(image, 'lens', equipment.lens, lensPalette), resolveImage(image));
      } else {
        list.add('eyes', resolveImage(image));
      }
    } else if (slot === 'mouth') {
      list.add('mouth', resolveImage(layerPath(mouth, 'mouth')));
    } else {
      for (const item of general) {
        if (slot === 'accessoryBack' && backSlotOf(item) === 'accessoryBack') continue;
        const image = layerPath(item, slot);
        if (!image) continue;
        if (item === hair) list.add(slot, age14PaletteUrl(image, 'hair', equipment.hairColor, hairPalette), resolveImage(image));
        else list.add(slot, resolveImage(image));
      }
      if (slot === 'hairBack') {
        for (const phoneSlot of SLOTS_AFTER_BACK) {
          for (const { item } of phones) list.add('accessoryBack', resolveImage(layerPath(item, phoneSlot)));
        }
      }
    }
  }

  return {
    layers: list.layers,
    closedEyesSrc: resolveImage(layerPath(findItem(age14, 'eyes', AGE14_EYES.closed), 'eyes')),
    idleBlink: faces.idleBlink,
  };
}
