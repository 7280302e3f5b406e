// The worn items: normalisation of what the service sends, and the key that tells two
// equipments apart.
import type { AvatarEquipment } from './types';

const DEFAULT_EQUIPMENT = {
  skin: 'base_skin',
  blush: 'blush4',
  hairStyle: 'long-wave',
  hairColor: 'cocoa',
  outfit: 'basic-clo',
  lens: 'plum',
} as const;

/** What the character wears before the first sync that reports its items. */
export function defaultEquipment(): AvatarEquipment {
  return normalizeEquipment(undefined);
}

export const BUBBLE_GUM_SPECIAL = 'ending-28';
const SPECIALS_WORN_AS_ACCESSORY = ['ending-23', 'ending-28'];
const MAX_SPECIALS = 3;
const SPECIAL_ID = /^[a-z0-9]+(?:-[a-z0-9]+)*$/;

function field(record: Record<string, unknown>, key: string, fallback: string): string {
  const value = record[key];
  return typeof value === 'string' ? value : fallback;
}

export function normalizeEquipment(value: unknown): AvatarEquipment {
  const record: Record<string, unknown> = value !== null && typeof value === 'object' ? (value as Record<string, unknown>) : {};

  const accessory = field(record, 'hairAccessory', 'none');
  const movedAccessory = SPECIALS_WORN_AS_ACCESSORY.includes(accessory) ? accessory : null;

  const wanted: string[] = [];
  if (Array.isArray(record.special)) {
    for (const id of record.special) {
      if (typeof id === 'string' && SPECIAL_ID.test(id)) wanted.push(id);
    }
  }
  if (record.bubbleGum === BUBBLE_GUM_SPECIAL) wanted.push(BUBBLE_GUM_SPECIAL);
  if (movedAccessory) wanted.push(movedAccessory);
  const special = [...new Set(wanted)].slice(0, MAX_SPECIALS);

  return {
    skin: field(record, 'skin', DEFAULT_EQUIPMENT.skin),
    blush: field(record, 'blush', DEFAULT_EQUIPMENT.blush),
    hairStyle: field(record, 'hairStyle', DEFAULT_EQUIPMENT.hairStyle),
    hairColor: field(record, 'hairColor', DEFAULT_EQUIPMENT.hairColor),
    hairAccessory: movedAccessory ? 'none' : accessory,
    special,
    bubbleGum: special.includes(BUBBLE_GUM_SPECIAL) ? BUBBLE_GUM_SPECIAL : 'none',
    outfit: field(record, 'outfit', DEFAULT_EQUIPMENT.outfit),
    lens: field(record, 'lens', DEFAULT_EQUIPMENT.lens),
  };
}

/**
 * One string per equipment. The values are free text from the service, so joining them
 * with separator characters could let two different equipments share a key; JSON text of
 * the nine values cannot collide.
 */
export function equipmentKey(equipment: AvatarEquipment): string {
  return JSON.stringify([
    equipment.skin,
    equipment.outfit,
    equipment.hairStyle,
    equipment.hairColor,
    equipment.hairAccessory,
    equipment.special,
    equipment.bubbleGum,
    equipment.lens,
    equipment.blush,
  ]);
}
