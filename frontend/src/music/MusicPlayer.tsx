// The music panel as the main view mounts it: it asks the service for the catalogue once and
// plays the built-in list until (or unless) a usable one arrives.

import type { ShellBridge } from '../shell/bridge';
import { MusicPanel, type MusicPanelProps } from './MusicPanel';
import { useBgmCatalog } from './useBgmCatalog';

export interface MusicPlayerProps extends Omit<MusicPanelProps, 'catalog' | 'catalogPending'> {
  bridge: ShellBridge | null;
}

export function MusicPlayer({ bridge, ...panel }: MusicPlayerProps) {
  const { catalog, pending } = useBgmCatalog(bridge);
  return <MusicPanel {...panel} catalog={catalog} catalogPending={pending} />;
}
