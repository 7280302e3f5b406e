// Loading every image of a composition before it is shown: hair and eyes first, then the
// rest; fallbacks for failed images; optional layers may be dropped, required ones may not.
import { extraImages, FIRST_LOAD_SLOTS, REQUIRED_SLOTS, type AvatarComposition } from './composition';
import type { ImageLoader } from './imageLoader';
import type { AvatarLayer } from './types';

export const MISSING_REQUIRED_LAYERS = '필수 아바타 레이어가 부족합니다.';

/** The layer as loaded (its fallback in place of a failed image), or null when dropped. */
export async function loadLayer(loader: ImageLoader, layer: AvatarLayer): Promise<AvatarLayer | null> {
  try {
    await loader.load(layer.src);
    return layer;
  } catch (error) {
    if (layer.fallbackSrc && layer.fallbackSrc !== layer.src) {
      try {
        await loader.load(layer.fallbackSrc);
        return { slot: layer.slot, src: layer.fallbackSrc };
      } catch {
        // fall through to the first error
      }
    }
    if (REQUIRED_SLOTS.includes(layer.slot)) throw error;
    return null;
  }
}

/** The loaded layers in their order; fails when a required layer cannot be loaded. */
export async function loadComposition(loader: ImageLoader, composition: AvatarComposition): Promise<AvatarLayer[]> {
  const loadedByIndex = new Map<number, AvatarLayer | null>();
  const loadGroup = async (firstLoad: boolean) => {
    const indexed = composition.layers
      .map((layer, index) => ({ layer, index }))
      .filter(({ layer }) => FIRST_LOAD_SLOTS.includes(layer.slot) === firstLoad);
    const results = await Promise.all(indexed.map(({ layer }) => loadLayer(loader, layer)));
    indexed.forEach(({ index }, position) => loadedByIndex.set(index, results[position]));
  };
  await loadGroup(true);
  await loadGroup(false);

  const layers = composition.layers
    .map((_, index) => loadedByIndex.get(index))
    .filter((layer): layer is AvatarLayer => Boolean(layer));
  await Promise.allSettled(extraImages(composition).map((url) => loader.load(url)));
  return layers;
}
