// The window's alpha and always-on-top flag follow the settings, inside the shell only; a failure
// leaves the window as it is.

import { useEffect } from 'react';
import type { ShellBridge } from '../shell/bridge';
import { setCurrentWindowAlwaysOnTop, setWindowOpacity } from '../shell/windowOps';

const ignore = () => undefined;

export function useWindowFlags(bridge: ShellBridge | null, opacity: number, alwaysOnTop: boolean): void {
  useEffect(() => {
    if (bridge) setWindowOpacity(bridge, opacity).catch(ignore);
  }, [bridge, opacity]);
  useEffect(() => {
    if (bridge) setCurrentWindowAlwaysOnTop(bridge, alwaysOnTop).catch(ignore);
  }, [bridge, alwaysOnTop]);
}
