import { describe, expect, it } from 'vitest';
import {
  BUILT_IN_BACKGROUND_CATALOG,
  isBackgroundImagePath,
  isKnownBackground,
  loadBackgroundCatalog,
  saveBackgroundCatalog,
  validateBackgroundCatalog,
} from './catalog';

const KEY = 'plumoki:desktop:background-catalog:v1';

function entry(id: string, path = `/plumoki/backgrounds/${id}.png`) {
  return { id, sources: { morning: path, sunset: path, night: path } };
}

function catalog(...entries: unknown[]) {
  return { revision: 'r-1.0_a', backgrounds: entries };
}

describe('validateBackgroundCatalog', () => {
  it('accepts a valid catalogue, copying only the known fields', () => {
    const value = catalog({ ...entry('room'), extra: 1 }, entry('street'));
    (value as Record<string, unknown>).note = 'dropped';
    expect(validateBackgroundCatalog(value)).toEqual(catalog(entry('room'), entry('street')));
  });

  it.each([
    ['not an object', null],
    ['a list', [entry('room')]],
    ['an empty revision', { revision: '', backgrounds: [entry('room')] }],
    ['a revision with a space', { revision: 'a b', backgrounds: [entry('room')] }],
    ['a revision of 1,025 characters', { revision: 'a'.repeat(1025), backgrounds: [entry('room')] }],
    ['no backgrounds', catalog()],
    ['no entry "room"', catalog(entry('street'), entry('sea'))],
    ['a duplicate id', catalog(entry('room'), entry('sea'), entry('sea'))],
    ['201 entries', catalog(entry('room'), ...Array.from({ length: 200 }, (_, i) => entry(`bg-${i}`)))],
    ['an id with a capital letter', catalog(entry('room'), entry('Sea'))],
    ['an id of 65 characters', catalog(entry('room'), entry('a'.repeat(65)))],
    ['an entry that is not an object', catalog(entry('room'), 'sea')],
    ['sources missing a phase', catalog(entry('room'), { id: 'sea', sources: { morning: '/plumoki/rooms/a.png' } })],
    ['one bad path', catalog(entry('room'), entry('sea', '/plumoki/backgrounds//x.png'))],
  ])('rejects %s as a whole', (_name, value) => {
    expect(validateBackgroundCatalog(value)).toBeNull();
  });

  it('accepts 200 entries', () => {
    const value = catalog(entry('room'), ...Array.from({ length: 199 }, (_, i) => entry(`bg-${i}`)));
    expect(validateBackgroundCatalog(value)?.backgrounds).toHaveLength(200);
  });
});

describe('image path rule', () => {
  const prefix = '/plumoki/backgrounds/';
  it.each([
    ['/plumoki/rooms/a/b-c_d.webp', true],
    ['/plumoki/rooms/room-morning.png', true],
    [`${prefix}${'a'.repeat(240 - prefix.length - 4)}.png`, true],
    [`${prefix}${'a'.repeat(241 - prefix.length - 4)}.png`, false],
    ['/plumoki/backgrounds//x.png', false],
    ['/plumoki/backgrounds/../x.png', false],
    ['/plumoki/other/x.png', false],
    ['https://plumoki.example/plumoki/rooms/x.png', false],
    ['/plumoki/rooms/x.jpg', false],
    ['/plumoki/rooms/x y.png', false],
  ])('%s -> %s', (path, expected) => {
    expect(isBackgroundImagePath(path)).toBe(expected);
  });
});

describe('built-in catalogue', () => {
  it('holds 49 valid rooms, "room" first with its own images', () => {
    expect(validateBackgroundCatalog(BUILT_IN_BACKGROUND_CATALOG)).toEqual(BUILT_IN_BACKGROUND_CATALOG);
    expect(BUILT_IN_BACKGROUND_CATALOG.backgrounds).toHaveLength(49);
    expect(BUILT_IN_BACKGROUND_CATALOG.backgrounds[0]).toEqual({
      id: 'room',
      sources: {
        morning: '/plumoki/rooms/room-morning.png',
        sunset: '/plumoki/rooms/room-sunset.png',
        night: '/plumoki/rooms/room-night.png',
      },
    });
  });

  it('puts the seven newer rooms in their own folder', () => {
    const folder = (id: string) => BUILT_IN_BACKGROUND_CATALOG.backgrounds.find((e) => e.id === id)?.sources.night.split('/')[4];
    expect(folder('bus-stop')).toBe('bg-20260906153548818-ea54f777-704b-4273-a976-9d7013813cf1');
    expect(folder('sea')).toBe('bg-20260906153204233-9f0d08ed-279e-4461-9657-69517d68d1e8');
    expect(BUILT_IN_BACKGROUND_CATALOG.revision).toBe(
      'desktop-fallback-bg-20260906153204233-9f0d08ed-279e-4461-9657-69517d68d1e8',
    );
  });
});

describe('stored catalogue', () => {
  function memoryStorage(initial?: string) {
    const map = new Map<string, string>(initial === undefined ? [] : [[KEY, initial]]);
    return {
      map,
      getItem: (key: string) => map.get(key) ?? null,
      setItem: (key: string, value: string) => void map.set(key, value),
    };
  }

  it('round-trips a saved catalogue', () => {
    const storage = memoryStorage();
    const value = validateBackgroundCatalog(catalog(entry('room'), entry('sea')))!;
    saveBackgroundCatalog(value, storage);
    expect(JSON.parse(storage.map.get(KEY)!)).toEqual(value);
    expect(loadBackgroundCatalog(storage)).toEqual(value);
  });

  it.each([
    ['nothing stored', undefined],
    ['text that is not JSON', '{'],
    ['an invalid catalogue', JSON.stringify(catalog(entry('sea')))],
  ])('falls back to the built-in catalogue with %s, leaving the text alone', (_name, text) => {
    const storage = memoryStorage(text);
    expect(loadBackgroundCatalog(storage)).toBe(BUILT_IN_BACKGROUND_CATALOG);
    expect(storage.map.get(KEY)).toBe(text);
  });

  it('ignores a storage that refuses the write', () => {
    const storage = {
      getItem: () => null,
      setItem: () => {
        throw new Error('quota');
      },
    };
    expect(() => saveBackgroundCatalog(BUILT_IN_BACKGROUND_CATALOG, storage)).not.toThrow();
  });
});

describe('isKnownBackground', () => {
  it('looks the id up in the given catalogue, the built-in one by default', () => {
    expect(isKnownBackground('spaceship')).toBe(true);
    expect(isKnownBackground('moon-base')).toBe(false);
    expect(isKnownBackground(7)).toBe(false);
    const own = validateBackgroundCatalog(catalog(entry('room'), entry('moon-base')))!;
    expect(isKnownBackground('moon-base', own)).toBe(true);
    expect(isKnownBackground('spaceship', own)).toBe(false);
  });
});
