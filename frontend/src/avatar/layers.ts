// Building a layer list: each layer keeps its fallback only when it differs from the image.
import type { AvatarLayer } from './types';

export class LayerList {
  readonly layers: AvatarLayer[] = [];

  /** Adds nothing when the image is absent; the fallback is kept only when it differs. */
  add(slot: string, src: string | undefined, fallbackSrc?: string): void {
    if (!src) return;
    const layer: AvatarLayer = { slot, src };
    if (fallbackSrc && fallbackSrc !== src) layer.fallbackSrc = fallbackSrc;
    this.layers.push(layer);
  }
}
