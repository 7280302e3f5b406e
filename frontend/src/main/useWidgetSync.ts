// What the sync engine's pollers hand the main view: the avatar catalogue, the equipment, the
// growth clock, the room background and the time of the last snapshot. The community sync also
// sets the service's clock, which the view keeps itself.

import { useState, type RefObject } from 'react';
import type { AlertCenter } from '../alerts/alertCenter';
import { defaultEquipment } from '../avatar/equipment';
import { useEarlyCatalogPoll } from '../avatar/earlyCatalogPoll';
import type { AvatarCatalog, AvatarEquipment, GrowthClock } from '../avatar/types';
import { loadBackgroundCatalog, type BackgroundCatalog } from '../background/catalog';
import type { DesktopSettings } from '../settings/desktopSettings';
import { createRuntimeStateStore } from '../sync/runtimeState';
import type { ShellBridge } from '../shell/bridge';
import type { PollerHostOptions } from '../sync/pollerJobs';
import { serviceClient } from '../sync/syncTasks';
import { useSyncJobs } from '../sync/useSyncJobs';
import { expectedVideoChannelId } from '../sync/videoChannel';
import { useMirroredState } from '../util/useMirroredState';

export interface AvatarCatalogState extends AvatarCatalog {
  loaded: boolean;
}

const EMPTY_AVATAR_CATALOG: AvatarCatalogState = { assets: [], palettes: [], age14Assets: [], loaded: false };

export interface WidgetSyncOptions {
  bridge: ShellBridge | null;
  center: AlertCenter;
  settingsRef: RefObject<DesktopSettings>;
  /** The settings' access code: the mailbox is polled while it is complete. */
  accessCode: string;
  setServerClock: (now: number, offsetMs: number) => void;
  setExpression: (name: 'sad', durationMs: number) => void;
  /** The pollers' timers and wake sources; tests hand in their own. */
  pollerOptions?: PollerHostOptions;
}

export function useWidgetSync(options: WidgetSyncOptions) {
  const { bridge, center, settingsRef, accessCode, setServerClock, setExpression, pollerOptions } = options;
  const [equipped, setEquipped] = useState<AvatarEquipment>(defaultEquipment);
  const [backgroundId, setBackgroundId] = useState('room');
  const [backgroundCatalog, setBackgroundCatalog, backgroundCatalogRef] = useMirroredState<BackgroundCatalog>(() =>
    loadBackgroundCatalog(),
  );
  const [lastSyncAt, setLastSyncAt] = useState<number | null>(null);
  const [avatarCatalog, setAvatarCatalog] = useState<AvatarCatalogState>(EMPTY_AVATAR_CATALOG);
  const [growthClock, setGrowthClock] = useState<GrowthClock | null>(null);
  const [runtime] = useState(() => createRuntimeStateStore());

  // The pollers, and the mailbox while the access code is complete.
  const { avatarCatalogPoller } = useSyncJobs(
    {
      services: serviceClient(bridge),
      runtime,
      alerts: center,
      view: {
        setAvatarCatalog: (catalog) => setAvatarCatalog({ ...catalog, loaded: true }),
        setEquipped,
        setGrowthClock,
        setBackgroundCatalog,
        setBackgroundId,
        setServerClock,
        setLastSyncAt,
        setExpression,
      },
      getSettings: () => settingsRef.current,
      getBackgroundCatalog: () => backgroundCatalogRef.current,
      expectedVideoChannelId,
    },
    accessCode,
    pollerOptions,
  );

  // An item nobody knows yet asks the catalogue poller for an early run.
  useEarlyCatalogPoll(
    equipped,
    avatarCatalog.assets,
    avatarCatalog.palettes,
    () => avatarCatalogPoller.current?.requestImmediate() ?? false,
  );

  return { equipped, backgroundId, backgroundCatalog, lastSyncAt, avatarCatalog, growthClock };
}
