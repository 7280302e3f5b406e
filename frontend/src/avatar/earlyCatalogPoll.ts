// Asking the catalogue poller for an early run when the character wears something neither
// the built-in art nor the loaded catalogue knows: once per equipment for the page's life.
import { useEffect, useRef } from 'react';
import { hasUnknownAvatarItem } from './catalog';
import { equipmentKey } from './equipment';
import type { AvatarAsset, AvatarEquipment, AvatarPalette } from './types';

export class EarlyCatalogPollGate {
  private readonly requested = new Set<string>();

  /**
   * Asks for an early run when an item is unknown and this equipment has not had one yet.
   * Only an accepted request counts: a refused one is asked again at the next change.
   */
  check(
    equipment: AvatarEquipment,
    assets: readonly AvatarAsset[],
    palettes: readonly AvatarPalette[],
    requestImmediate: () => boolean,
  ): boolean {
    if (!hasUnknownAvatarItem(equipment, assets, palettes)) return false;
    const key = equipmentKey(equipment);
    if (this.requested.has(key)) return false;
    if (!requestImmediate()) return false;
    this.requested.add(key);
    return true;
  }
}

/** Runs the gate whenever the equipment, its key or the catalogue lists change. */
export function useEarlyCatalogPoll(
  equipment: AvatarEquipment,
  assets: readonly AvatarAsset[],
  palettes: readonly AvatarPalette[],
  requestImmediate: () => boolean,
): void {
  const gate = useRef(new EarlyCatalogPollGate());
  const request = useRef(requestImmediate);
  useEffect(() => {
    request.current = requestImmediate;
  });
  const key = equipmentKey(equipment);
  useEffect(() => {
    gate.current.check(equipment, assets, palettes, () => request.current());
  }, [equipment, key, assets, palettes]);
}
