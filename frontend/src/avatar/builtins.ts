// The built-in art of the avatar: item ids it covers, the id-to-folder tables and the
// fixed expression images, all under one origin-relative base.

import { ownEntry } from '../util/records';

export const AGE18_BASE = '/plumoki/avatar-v2/age18';

export const EXPRESSION_IMAGES = {
  smileEyes: `${AGE18_BASE}/expressions/smile_eyes.png`,
  closedEyes: `${AGE18_BASE}/expressions/close_eyes.png`,
  sadEyes: `${AGE18_BASE}/expressions/sad_eyes.png`,
  sadLensMask: `${AGE18_BASE}/expressions/sad_lens_mask.png`,
  smileMouth: `${AGE18_BASE}/expressions/smile.png`,
  openMouth: `${AGE18_BASE}/expressions/oh_mouse.png`,
  sadMouth: `${AGE18_BASE}/expressions/sad_mouse.png`,
} as const;

export const SPECIAL_RENDER_VERSION = '2';
export const DEFAULT_HAIR_COLOR_RENDER_VERSION = '3';
export const DEFAULT_PALETTE_HAIR_RENDER_VERSION = '7';
export const DEFAULT_PALETTE_SOURCE_REVISION = 'static';
export const AGE14_SPAN_MS = 604_800_000;

export const BUILT_IN_HAIR_STYLES: readonly string[] = [
  'long-wave',
  'twin-tail',
  'straight',
  'bob',
  'half-up',
  'braids',
  'bob-short',
  'cute-half-up',
  'low-twin-tail',
  'pony-tail',
  'high-twin-tail',
  'pixie',
];

export const BUILT_IN_OUTFITS: readonly string[] = [
  'basic-clo',
  'pink-y2k',
  'sky-onepiece',
  'navy-sailor',
  'maid',
  'lolita-rose',
  'lolita-lavender',
  'lolita-midnight',
  'alice',
  'cream-academy',
  'moonlight-nightdress',
  'pink-ballet',
  'black-pink-punk',
  'rose-flower-dress',
  'lavender-mini',
  'monochic',
  'strawberry-cafe',
  'sky-tennis',
];

export const HAIR_COLOR_FOLDERS: Readonly<Record<string, string>> = {
  cocoa: 'cocoa-brown',
  black: 'soft-black',
  white: 'pearl-white',
  blonde: 'peach-blonde',
  pink: 'rose-pink',
  lavender: 'lilac-purple',
  silver: 'moonlight-silver',
  'red-brown': 'berry-wine',
  blue: 'midnight-navy',
  mint: 'peach-coral',
};

export const LENS_FOLDERS: Readonly<Record<string, string>> = {
  plum: 'purple',
  black: 'black',
  amber: 'amber',
  blue: 'blue',
  green: 'green',
  gray: 'light-brown',
  pink: 'pink',
  violet: 'purple',
  red: 'red',
  aqua: 'sky',
};

export const BLUSH_FOLDERS: Readonly<Record<string, string>> = {
  none: 'none',
  soft: 'soft-pink',
  stripe: 'shy2',
  blush1: 'blush1',
  blush2: 'blush2',
  blush3: 'blush3',
  blush4: 'blush4',
  blush5: 'blush5',
  blush6: 'blush6',
  blush7: 'blush7',
  blush8: 'blush8',
};

export const ACCESSORY_FOLDERS: Readonly<Record<string, string>> = {
  none: 'none',
  'pink-oval': 'pink-oval',
  star: 'gold-star',
  heart: 'pink-heart',
  bow: 'lavender-bow',
  butterfly: 'blue-butterfly',
  daisy: 'daisy',
  pearl: 'pearl-barrette',
  moon: 'crescent-moon',
  'rabbit-ears': 'bunny-ears',
  'cat-ears': 'cat-ears',
  'bear-ears': 'bear-ears',
  bonnet: 'pink-bonnet',
  headdress: 'lavender-headdress',
  'maid-lace': 'maid-lace',
  'flower-wreath': 'flower-wreath',
};

/** The ids the built-in art covers, per equipment field (specials have none). */
export const BUILT_IN_IDS = {
  skin: ['base_skin'],
  hairStyle: BUILT_IN_HAIR_STYLES,
  hairColor: Object.keys(HAIR_COLOR_FOLDERS),
  lens: Object.keys(LENS_FOLDERS),
  blush: Object.keys(BLUSH_FOLDERS),
  hairAccessory: Object.keys(ACCESSORY_FOLDERS),
  outfit: BUILT_IN_OUTFITS,
} as const satisfies Record<string, readonly string[]>;

const CUSTOM_COLOR = /^custom-[a-z0-9]+(?:-[a-z0-9]+)*$/;

export function builtInHairStyleFolder(id: string): string | undefined {
  return BUILT_IN_HAIR_STYLES.includes(id) ? id : undefined;
}

export function builtInBlushFolder(id: string): string | undefined {
  return ownEntry(BLUSH_FOLDERS, id);
}

export function builtInAccessoryFolder(id: string): string | undefined {
  return ownEntry(ACCESSORY_FOLDERS, id);
}

export function hairColorFolder(id: string): string {
  return ownEntry(HAIR_COLOR_FOLDERS, id) ?? (CUSTOM_COLOR.test(id) ? id : 'cocoa-brown');
}

export function lensFolder(id: string): string {
  return ownEntry(LENS_FOLDERS, id) ?? (CUSTOM_COLOR.test(id) ? id : 'purple');
}
