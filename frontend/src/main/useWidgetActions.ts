// The user's actions in the main view that go through the shell: launch at login, always on top,
// the notification switch, hiding and resizing the window, and the game launch. Answers that
// arrive after the view is gone change nothing.

import type { PointerEvent, RefObject } from 'react';
import { permissionBubbleMessage, requestNotificationsOn } from '../alerts/notificationDelivery';
import type { BubbleController } from '../bubble/bubbleController';
import { serviceOrigin } from '../service/origin';
import type { DesktopSettings } from '../settings/desktopSettings';
import type { ShellBridge } from '../shell/bridge';
import { windowFlagWasApplied } from '../shell/layoutSaveErrors';
import { isWindows } from '../shell/platform';
import { hideCurrentWindow, setAutostartEnabled, setCurrentWindowAlwaysOnTop, startResizeDragging } from '../shell/windowOps';

export const AUTOSTART_ON_TEXT = '다음 로그인에도 내가 먼저 기다릴게!';
export const AUTOSTART_OFF_TEXT = '자동 실행을 꼐어. 필요할 때 불러줘!';

const ignore = () => undefined;

export interface WidgetActionsOptions {
  /** Null in the browser preview: only the settings change, windows become pop-ups. */
  bridge: ShellBridge | null;
  mounted: RefObject<boolean>;
  bubble: BubbleController;
  updateSettings: (patch: Partial<DesktopSettings>) => void;
  setPermissionGranted: (granted: boolean) => void;
}

function launchGame(bridge: ShellBridge | null): void {
  const url = `${serviceOrigin}/plumoki`;
  if (!bridge) {
    window.open(url, 'plumoki-game', 'popup,width=1180,height=820');
    return;
  }
  const opened = isWindows() ? bridge.invoke('open_external_url', { url }) : bridge.invoke('open_game_window');
  opened.catch(ignore);
}

export function useWidgetActions({ bridge, mounted, bubble, updateSettings, setPermissionGranted }: WidgetActionsOptions) {
  const setAutostart = async (enabled: boolean) => {
    if (bridge) {
      try {
        await setAutostartEnabled(bridge, enabled);
      } catch {
        return;
      }
      if (!mounted.current) return;
    }
    updateSettings({ autostart: enabled });
    if (!bridge) return;
    bubble.showBubbleMessage({
      id: `autostart-${enabled}`,
      text: enabled ? AUTOSTART_ON_TEXT : AUTOSTART_OFF_TEXT,
      tone: 'mint',
    });
  };

  const setAlwaysOnTop = async (enabled: boolean) => {
    if (bridge) {
      try {
        await setCurrentWindowAlwaysOnTop(bridge, enabled);
      } catch (error) {
        // Only the layout save failed: the window already carries the new flag.
        if (!windowFlagWasApplied(error)) return;
      }
      if (!mounted.current) return;
    }
    updateSettings({ alwaysOnTop: enabled });
  };

  const setNotificationsEnabled = async (enabled: boolean) => {
    if (!enabled) {
      updateSettings({ notifications: false });
      return;
    }
    const granted = await requestNotificationsOn(bridge);
    if (!mounted.current) return;
    setPermissionGranted(granted);
    updateSettings({ notifications: granted });
    bubble.showBubbleMessage(permissionBubbleMessage(granted));
  };

  const hideWindow = () => {
    if (bridge) hideCurrentWindow(bridge).catch(ignore);
  };

  const startWindowResize = (event: PointerEvent) => {
    if (event.button !== 0 || !bridge) return;
    startResizeDragging(bridge).catch(ignore);
  };

  return {
    setAutostart,
    setAlwaysOnTop,
    setNotificationsEnabled,
    hideWindow,
    startWindowResize,
    launchGame: () => launchGame(bridge),
  };
}
