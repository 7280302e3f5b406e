// Image URLs of the avatar. Every image is loaded from the companion web service over https:
// an image that a catalogue places anywhere else is left out (never loaded), so a bad or hostile
// catalogue cannot make the widget fetch from other hosts or over plain http.
import { resolveServiceUrl, serviceOrigin } from '../service/origin';
import {
  DEFAULT_HAIR_COLOR_RENDER_VERSION,
  DEFAULT_PALETTE_HAIR_RENDER_VERSION,
  DEFAULT_PALETTE_SOURCE_REVISION,
  SPECIAL_RENDER_VERSION,
} from './builtins';
import { textField } from './catalog';
import type { AvatarAsset, AvatarPalette } from './types';

const serviceHttpsOrigin = (() => {
  try {
    const url = new URL(serviceOrigin);
    return url.protocol === 'https:' ? url.origin : null;
  } catch {
    return null;
  }
})();

/** Whether a URL may be loaded: https on the service origin. */
export function isServiceImageUrl(url: string): boolean {
  if (serviceHttpsOrigin === null) return false;
  try {
    const parsed = new URL(url);
    return parsed.protocol === 'https:' && parsed.origin === serviceHttpsOrigin;
  } catch {
    return false;
  }
}

/** The absolute URL of an image path, or undefined when it is empty or not on the service. */
export function resolveImage(path: string | undefined): string | undefined {
  if (!path) return undefined;
  const url = resolveServiceUrl(path);
  return url && isServiceImageUrl(url) ? url : undefined;
}

/** Sets query keys in order, replacing keys of the same name. */
export function withQuery(url: string, entries: ReadonlyArray<readonly [string, string]>): string {
  const parsed = new URL(url);
  for (const [key, value] of entries) parsed.searchParams.set(key, value);
  return parsed.toString();
}

function queryOnImage(path: string | undefined, entries: ReadonlyArray<readonly [string, string]>): string | undefined {
  const url = resolveImage(path);
  return url === undefined ? undefined : withQuery(url, entries);
}

export function specialLayerUrl(path: string | undefined): string | undefined {
  return queryOnImage(path, [['specialRenderVersion', SPECIAL_RENDER_VERSION]]);
}

export function hairColorUrl(
  path: string | undefined,
  colourFolder: string,
  hairItem: AvatarAsset | undefined,
): string | undefined {
  return queryOnImage(path, [
    ['hairColor', colourFolder],
    ['hairRenderVersion', textField(hairItem, 'hairColorRenderVersion') ?? DEFAULT_HAIR_COLOR_RENDER_VERSION],
  ]);
}

export function paletteFileUrl(
  palette: AvatarPalette,
  styleFolder: string,
  slot: string,
  hairItem?: AvatarAsset,
): string | undefined {
  const kind = textField(palette, 'kind') ?? '';
  const query: Array<[string, string]> = [
    ['kind', kind],
    ['id', textField(palette, 'id') ?? ''],
    ['styleId', styleFolder],
    ['slot', slot],
    ['revision', textField(palette, 'revision') ?? ''],
  ];
  if (kind === 'hair') {
    query.push(['renderVersion', textField(palette, 'hairRenderVersion') ?? DEFAULT_PALETTE_HAIR_RENDER_VERSION]);
    query.push(['sourceRevision', textField(hairItem, 'revision') ?? DEFAULT_PALETTE_SOURCE_REVISION]);
  }
  return resolveImage(`/api/plumoki/avatar-palettes/file?${new URLSearchParams(query).toString()}`);
}

const AGE14_DEFAULT_PALETTE_REVISION = 'catalog-v1';
const AGE14_DEFAULT_COLOR_VERSION = '4';

/** A stage-14 image recoloured by the palette of this kind and colour id. */
export function age14PaletteUrl(
  path: string | undefined,
  kind: 'hair' | 'lens',
  colourId: string,
  palette: AvatarPalette | undefined,
): string | undefined {
  return queryOnImage(path, [
    ['paletteKind', kind],
    ['paletteId', colourId],
    ['paletteRevision', textField(palette, 'revision') ?? AGE14_DEFAULT_PALETTE_REVISION],
    ['age14ColorVersion', textField(palette, 'age14ColorVersion') ?? AGE14_DEFAULT_COLOR_VERSION],
  ]);
}
