// Start-up reads of the main view: whether notifications are available (rechecked a few times
// while the desktop settles), then, inside the shell, whether launch at login is on; and close
// requests of the window hide it instead.

import { useEffect, useState, type RefObject } from 'react';
import { watchNotificationAvailability } from '../alerts/notificationDelivery';
import type { DesktopSettings } from '../settings/desktopSettings';
import type { ShellBridge } from '../shell/bridge';
import { hideCurrentWindow, isAutostartEnabled, listenCloseRequested } from '../shell/windowOps';

const ignore = () => undefined;

export function useStartupReads(
  bridge: ShellBridge | null,
  mounted: RefObject<boolean>,
  updateSettings: (patch: Partial<DesktopSettings>) => void,
) {
  const [permissionGranted, setPermissionGranted] = useState(false);
  useEffect(() => {
    const stopWatching = watchNotificationAvailability(bridge, (available) => {
      if (mounted.current) setPermissionGranted(available);
    });
    if (!bridge) return stopWatching;
    let current = true;
    isAutostartEnabled(bridge).then((enabled) => {
      if (current) updateSettings({ autostart: enabled });
    }, ignore);
    const stopListening = listenCloseRequested(bridge, () => {
      hideCurrentWindow(bridge).catch(ignore);
    });
    return () => {
      current = false;
      stopWatching();
      stopListening();
    };
  }, [bridge, mounted, updateSettings]);
  return { permissionGranted, setPermissionGranted };
}
