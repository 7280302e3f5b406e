// Which root view a window's page mounts, read once from its address. Sticky-note windows load
// "index.html#sticky/<note id>"; the browser preview opens "/?view=sticky&noteId=<id>".

export type BootRoute =
  | { view: 'main' }
  | { view: 'sticky'; noteId: string }
  /** A sticky-note address whose id the shell would never have accepted. */
  | { view: 'invalid-sticky' };

const STICKY_HASH_PREFIX = '#sticky/';

/** The note ids the shell accepts: 1 to 64 ASCII letters (either case), digits or "-". */
const NOTE_ID = /^[A-Za-z0-9-]{1,64}$/;

export function isNoteId(text: string): boolean {
  return NOTE_ID.test(text);
}

/**
 * A sticky-note address never yields the main view, whatever its id: a second main view would
 * write over the first one's to-do list and alert history.
 */
export function bootRoute(address: Pick<Location, 'hash' | 'search'>): BootRoute {
  if (address.hash.startsWith(STICKY_HASH_PREFIX)) {
    const noteId = address.hash.slice(STICKY_HASH_PREFIX.length);
    return isNoteId(noteId) ? { view: 'sticky', noteId } : { view: 'invalid-sticky' };
  }
  const query = new URLSearchParams(address.search);
  if (query.get('view') !== 'sticky') return { view: 'main' };
  const noteId = query.get('noteId') ?? '';
  // Without a note id the preview address is the widget itself.
  if (noteId === '') return { view: 'main' };
  return isNoteId(noteId) ? { view: 'sticky', noteId } : { view: 'invalid-sticky' };
}
