// The main view's alert center, wired to the shell, the settings and the to-do list, and the
// clicks on its system notifications.

import { useEffect, type RefObject } from 'react';
import { isNotificationAllowed, onNotificationClicked, sendAlertNotification } from '../alerts/notificationDelivery';
import { completeTodoFromAlert } from '../alerts/todoAction';
import { useAlertCenter } from '../alerts/useAlertCenter';
import { openLink, openReplyWindow } from '../alerts/windowOpeners';
import type { Expression } from '../avatar/types';
import type { BubbleController } from '../bubble/bubbleController';
import { buildJoinUrl, lookUpOpenRoom, lookUpRoomWithRetry } from '../service/webGames';
import type { DesktopSettings } from '../settings/desktopSettings';
import { stopWhenSettled, type ShellBridge } from '../shell/bridge';
import type { Todo } from '../todos/todoStore';
import type { PanelId } from './usePanels';

export interface WidgetAlertsOptions {
  bridge: ShellBridge | null;
  bubble: BubbleController;
  settingsRef: RefObject<DesktopSettings>;
  todosRef: RefObject<Todo[]>;
  setTodos: (todos: Todo[]) => void;
  setExpression: (name: Expression, durationMs?: number) => void;
  setOpenPanel: (panel: PanelId | null) => void;
  closePanel: () => void;
}

/** The center is built once: every callback reads current values through the mirrors. */
export function useWidgetAlerts(options: WidgetAlertsOptions) {
  const { bridge, bubble, settingsRef, todosRef, setTodos, setExpression, setOpenPanel, closePanel } = options;
  const alertCenter = useAlertCenter(
    {
      getSettings: () => settingsRef.current,
      sendNotification: (title, body, allowed, alertId) => sendAlertNotification(bridge, title, body, allowed, alertId),
      isNotificationAllowed,
      setExpression: (name, durationMs) => setExpression(name as Expression, durationMs),
      actions: {
        openLink: (url) => openLink(url, { bridge }),
        openReplyWindow: () =>
          openReplyWindow({
            bridge,
            accessCode: settingsRef.current.messageAccessCode,
            openSettings: () => setOpenPanel('settings'),
          }),
        lookUpRoomCode: (gameId) => lookUpRoomWithRetry(gameId, (id) => lookUpOpenRoom(bridge, id)),
        joinUrl: (gameId, code) => buildJoinUrl(gameId, code),
        completeTodo: (action, now) => {
          const next = completeTodoFromAlert(todosRef.current, action, now);
          if (next !== todosRef.current) setTodos(next);
        },
        closePanel,
      },
    },
    bubble,
  );

  const { center } = alertCenter;
  useEffect(
    () => stopWhenSettled(onNotificationClicked(bridge, (alertId) => center.handleNotificationClick(alertId))),
    [bridge, center],
  );
  return alertCenter;
}
