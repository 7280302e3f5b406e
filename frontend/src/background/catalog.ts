// The room-background catalogue: validation of what the service sends (all or nothing),
// the copy kept in page storage and the built-in catalogue used until a valid one arrives.
import type { BackgroundCatalog, BackgroundEntry, BackgroundSources } from '../service/wire';
import { pageStorage, readStoredJson, writeStoredText, type StorageLike } from '../storage/pageStorage';
import { BACKGROUND_CATALOG_STORAGE_KEY } from '../storage/storageKeys';
import { isRecord } from '../util/records';

export type { BackgroundCatalog, BackgroundEntry, BackgroundSources };

const REVISION = /^[a-zA-Z0-9._-]{1,1024}$/;
const BACKGROUND_ID = /^[a-z0-9]+(?:-[a-z0-9]+)*$/;
const IMAGE_PATH = /^\/plumoki\/(?:rooms|backgrounds)\/[a-zA-Z0-9/_-]+\.(?:png|webp)$/;
const MAX_ID_LENGTH = 64;
const MAX_PATH_LENGTH = 240;
const MAX_ENTRIES = 200;
const PHASES = ['morning', 'sunset', 'night'] as const;

export function isBackgroundImagePath(value: unknown): value is string {
  return (
    typeof value === 'string' &&
    value.length <= MAX_PATH_LENGTH &&
    IMAGE_PATH.test(value) &&
    !value.includes('..') &&
    !value.includes('//')
  );
}

/** The catalogue with only its known fields, or null when any part of it is invalid. */
export function validateBackgroundCatalog(value: unknown): BackgroundCatalog | null {
  if (!isRecord(value)) return null;
  const { revision, backgrounds } = value;
  if (typeof revision !== 'string' || !REVISION.test(revision)) return null;
  if (!Array.isArray(backgrounds) || backgrounds.length < 1 || backgrounds.length > MAX_ENTRIES) return null;

  const seen = new Set<string>();
  const entries: BackgroundEntry[] = [];
  for (const entry of backgrounds) {
    if (!isRecord(entry)) return null;
    const { id, sources } = entry;
    if (typeof id !== 'string' || id.length > MAX_ID_LENGTH || !BACKGROUND_ID.test(id) || seen.has(id)) return null;
    if (!isRecord(sources)) return null;
    if (!PHASES.every((phase) => isBackgroundImagePath(sources[phase]))) return null;
    seen.add(id);
    entries.push({
      id,
      sources: { morning: sources.morning as string, sunset: sources.sunset as string, night: sources.night as string },
    });
  }
  if (!seen.has('room')) return null;
  return { revision, backgrounds: entries };
}

const FOLDER_A = 'bg-20260906153204233-9f0d08ed-279e-4461-9657-69517d68d1e8';
const FOLDER_B = 'bg-20260906153548818-ea54f777-704b-4273-a976-9d7013813cf1';
const IN_FOLDER_B = new Set([
  'street',
  'dessert-shop',
  'neighborhood-bakery',
  'spaceship',
  'bus-stop',
  'basketball-court',
  'hamburger-shop',
]);

const BUILT_IN_IDS = [
  'room',
  'street',
  'ballroom',
  'forest',
  'sea',
  'flower-field',
  'classroom',
  'tennis-court',
  'palace-garden',
  'dessert-shop',
  'lake',
  'building',
  'convenience-store',
  'retro-arcade',
  'concert-stage',
  'matsuri',
  'amusement-park',
  'airport',
  'subway',
  'cherry-blossom-road',
  'playground',
  'coin-karaoke',
  'central-park',
  'aquarium',
  'skyline-observatory',
  'shooting-studio',
  'rainy-neon-alley',
  'hanok-courtyard',
  'candy-dessert-hill',
  'trumpet-creeper-wall',
  'school-yard',
  'subway-station',
  'palace-corridor',
  'princess-chamber',
  'japanese-country-veranda',
  'underwater',
  'broadcast-studio',
  'romantic-fantasy-dress-shop',
  'y2k-clothing-store',
  'y2k-neon-street',
  'coin-laundry',
  'neighborhood-bakery',
  'pc-bang',
  'school-corridor',
  'monochrome-chessboard',
  'spaceship',
  'bus-stop',
  'basketball-court',
  'hamburger-shop',
];

function builtInEntry(id: string): BackgroundEntry {
  if (id === 'room') {
    return {
      id,
      sources: {
        morning: '/plumoki/rooms/room-morning.png',
        sunset: '/plumoki/rooms/room-sunset.png',
        night: '/plumoki/rooms/room-night.png',
      },
    };
  }
  const base = `/plumoki/backgrounds/r2/${IN_FOLDER_B.has(id) ? FOLDER_B : FOLDER_A}/${id}`;
  return { id, sources: { morning: `${base}/morning.webp`, sunset: `${base}/sunset.webp`, night: `${base}/night.webp` } };
}

export const BUILT_IN_BACKGROUND_CATALOG: BackgroundCatalog = Object.freeze({
  revision: `desktop-fallback-${FOLDER_A}`,
  backgrounds: BUILT_IN_IDS.map(builtInEntry),
});

/** The stored catalogue when it is still valid, else the built-in one. */
export function loadBackgroundCatalog(storage: StorageLike | null = pageStorage()): BackgroundCatalog {
  return validateBackgroundCatalog(readStoredJson(storage, BACKGROUND_CATALOG_STORAGE_KEY)) ?? BUILT_IN_BACKGROUND_CATALOG;
}

/** A full or refused storage only costs the copy for the next start. */
export function saveBackgroundCatalog(catalog: BackgroundCatalog, storage: StorageLike | null = pageStorage()): void {
  const record = {
    revision: catalog.revision,
    backgrounds: catalog.backgrounds.map(({ id, sources }) => ({
      id,
      sources: { morning: sources.morning, sunset: sources.sunset, night: sources.night },
    })),
  };
  writeStoredText(storage, BACKGROUND_CATALOG_STORAGE_KEY, JSON.stringify(record));
}

export function isKnownBackground(id: unknown, catalog: BackgroundCatalog = BUILT_IN_BACKGROUND_CATALOG): boolean {
  return typeof id === 'string' && catalog.backgrounds.some((entry) => entry.id === id);
}
