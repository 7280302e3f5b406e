// The music catalogue: the built-in list the main view holds until the service answers, and
// the check a catalogue from the service passes before the player uses it.

import { resolveServiceUrl, serviceOrigin } from '../service/origin';
import type { BgmCatalog, BgmTrack } from '../service/wire';
import { isRecord } from '../util/records';

export type { BgmCatalog, BgmTrack };

export const FALLBACK_BGM_REVISION = 'desktop-fallback';

export const fallbackBgmCatalog: BgmCatalog = Object.freeze({
  playbackMode: 'random',
  revision: FALLBACK_BGM_REVISION,
  tracks: Object.freeze(
    [1, 2, 3, 4].map((i) =>
      Object.freeze({ id: `bgm-0${i}`, name: `BGM 0${i}`, src: `/plumoki/audio/bgm-0${i}.mp3`, sortOrder: i }),
    ),
  ) as BgmTrack[],
}) as BgmCatalog;

function originOf(url: string): string | null {
  try {
    return new URL(url).origin;
  } catch {
    return null;
  }
}

/**
 * The absolute address the audio element loads for a track source, or null when it would leave
 * the service: only https on the service origin is admitted.
 */
export function trackSourceUrl(src: string, origin: string = serviceOrigin): string | null {
  const resolved = resolveServiceUrl(src, origin);
  if (resolved === '') return null;
  let url: URL;
  try {
    url = new URL(resolved);
  } catch {
    return null;
  }
  if (url.protocol !== 'https:' || url.origin !== originOf(origin)) return null;
  return url.toString();
}

/**
 * The catalogue with only the fields the player reads, or null when it is not a list of tracks
 * with text `id`, `name` and `src`, when an id is empty or repeated (ids name the stored track
 * and the favourites), or when a source lies outside the service origin.
 */
export function acceptBgmCatalog(value: unknown, origin: string = serviceOrigin): BgmCatalog | null {
  if (!isRecord(value) || !Array.isArray(value.tracks)) return null;
  const tracks: BgmTrack[] = [];
  const ids = new Set<string>();
  for (const [index, entry] of value.tracks.entries()) {
    if (!isRecord(entry)) return null;
    const { id, name, src, sortOrder } = entry;
    if (typeof id !== 'string' || typeof name !== 'string' || typeof src !== 'string') return null;
    if (id === '' || ids.has(id) || trackSourceUrl(src, origin) === null) return null;
    ids.add(id);
    tracks.push({
      id,
      name,
      src,
      sortOrder: typeof sortOrder === 'number' && Number.isFinite(sortOrder) ? sortOrder : index + 1,
    });
  }
  return {
    playbackMode: typeof value.playbackMode === 'string' ? value.playbackMode : '',
    revision: typeof value.revision === 'string' ? value.revision : '',
    tracks,
  };
}
