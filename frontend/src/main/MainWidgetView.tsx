// The widget itself: the page state the features share, the fixed frame they are mounted into
// (title bar, bubble, scene, dock, panels) and every poller, timer and listener of the main
// window. Timers and listeners set up once read current values through the mirrors below.

import { useCallback, useEffect, useRef, useState, type PointerEvent } from 'react';
import { countUnreadAlerts } from '../alerts/alertModel';
import { NotificationCenter } from '../alerts/NotificationCenter';
import {
  isNotificationAllowed,
  onNotificationClicked,
  permissionBubbleMessage,
  requestNotificationsOn,
  sendAlertNotification,
  watchNotificationAvailability,
} from '../alerts/notificationDelivery';
import { completeTodoFromAlert } from '../alerts/todoAction';
import { useAlertCenter, useBubbleController, useBubbleMessage } from '../alerts/useAlertCenter';
import { openLink, openReplyWindow } from '../alerts/windowOpeners';
import { AvatarView } from '../avatar/AvatarView';
import { defaultEquipment } from '../avatar/equipment';
import { useEarlyCatalogPoll } from '../avatar/earlyCatalogPoll';
import { showTapExpression, useAvatarExpression } from '../avatar/expressionState';
import { growthStage } from '../avatar/growth';
import type { AvatarCatalog, AvatarEquipment, Expression, GrowthClock } from '../avatar/types';
import { loadBackgroundCatalog, type BackgroundCatalog } from '../background/catalog';
import { RoomBackground } from '../background/RoomBackground';
import { SpeechBubble } from '../bubble/SpeechBubble';
import { BUILT_IN_LINES, idleLinesFromDialogue } from '../bubble/speechLines';
import { MemoPanel } from '../memos/MemoPanel';
import { createMemoReloader } from '../memos/memoReload';
import { loadMemos, saveMemos, type Memo } from '../memos/memoStore';
import { openSticky } from '../memos/openSticky';
import { windowFlagWasApplied } from '../memos/StickyNoteView';
import { ReducedMotionContext } from '../motion/useSteppedMotion';
import { fetchDialogue } from '../service/endpoints';
import { serviceOrigin } from '../service/origin';
import { buildJoinUrl, lookUpOpenRoom, lookUpRoomWithRetry } from '../service/webGames';
import type { DesktopSettings } from '../settings/desktopSettings';
import { createRuntimeStateStore } from '../settings/runtimeState';
import { SettingsPanel, type BackupImportMode } from '../settings/SettingsPanel';
import { createSettingsStore } from '../settings/settingsStore';
import { MEMOS_STORAGE_KEY } from '../settings/storageKeys';
import type { ShellBridge } from '../shell/bridge';
import { isWindows } from '../shell/platform';
import { DRAG_REGION_ATTRIBUTE } from '../shell/shellGestures';
import {
  hideCurrentWindow,
  isAutostartEnabled,
  listenCloseRequested,
  setAutostartEnabled,
  setCurrentWindowAlwaysOnTop,
  setWindowOpacity,
  startResizeDragging,
} from '../shell/windowOps';
import type { PollerHostOptions } from '../sync/pollerJobs';
import { serviceClient } from '../sync/syncTasks';
import { useSyncJobs } from '../sync/useSyncJobs';
import { expectedVideoChannelId } from '../sync/videoChannel';
import { startTodoDueCheck } from '../todos/dueCheck';
import { TodoPanel } from '../todos/TodoPanel';
import { loadTodos, saveTodos, type Todo } from '../todos/todoStore';
import { PixelIcon, type PixelIconName } from '../ui/PixelIcon';
import { exportBackup, importBackup } from './backupActions';
import type { MainFeatures } from './featureSeams';
import { ReplyButton } from './ReplyButton';
import { SceneSparkles } from './SceneSparkles';
import { scheduleUpdateCheck, UPDATE_PENDING_LABEL } from './updateSchedule';

export type PanelId = 'memo' | 'todo' | 'settings' | 'alerts' | 'playlist';

export const MAX_BADGE_COUNT = 99;
export const AUTOSTART_ON_TEXT = '다음 로그인에도 내가 먼저 기다릴게!';
export const AUTOSTART_OFF_TEXT = '자동 실행을 꼐어. 필요할 때 불러줘!';
export const IMPORT_UNAVAILABLE_TEXT = '백업을 가져오지 못했어요.';

export interface MainWidgetViewProps {
  /** Null in the browser preview: window operations are skipped, windows become pop-ups. */
  bridge: ShellBridge | null;
  features?: MainFeatures;
  /** The pollers' timers and wake sources; tests hand in their own. */
  pollerOptions?: PollerHostOptions;
}

interface AvatarCatalogState extends AvatarCatalog {
  loaded: boolean;
}

// Glyph, label, title and the panel it toggles (none: launch the game).
const DOCK_ENTRIES: readonly (readonly [PixelIconName, string, string, PanelId | null])[] = [
  ['launch', '실행', '플루모키 실행', null],
  ['memo', '메모', '메모', 'memo'],
  ['todo', '할 일', '할 일', 'todo'],
  ['settings', '설정', '설정', 'settings'],
];

const EMPTY_AVATAR_CATALOG: AvatarCatalogState = { assets: [], palettes: [], age14Assets: [], loaded: false };
const NO_FEATURES: MainFeatures = {};
const ignore = () => undefined;

function sameList<T>(a: readonly T[], b: readonly T[]): boolean {
  return a.length === b.length && a.every((entry, index) => entry === b[index]);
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

export function MainWidgetView({ bridge, features = NO_FEATURES, pollerOptions }: MainWidgetViewProps) {
  const alive = useRef(true);

  // --- state, with the mirrors that long-lived work reads ---
  const [settingsStore] = useState(() => createSettingsStore({ bridge }));
  const [settings, setSettingsState] = useState<DesktopSettings>(() => settingsStore.loadSettings());
  const settingsRef = useRef(settings);
  const [permissionGranted, setPermissionGranted] = useState(false);
  const [equipped, setEquipped] = useState<AvatarEquipment>(defaultEquipment);
  const [backgroundId, setBackgroundId] = useState('room');
  const [backgroundCatalog, setBackgroundCatalogState] = useState<BackgroundCatalog>(() => loadBackgroundCatalog());
  const backgroundCatalogRef = useRef(backgroundCatalog);
  const [serverNow, setServerNow] = useState(() => Date.now());
  const serverClockOffsetMs = useRef(0);
  const [lastSyncAt, setLastSyncAt] = useState<number | null>(null);
  const [updateLabel, setUpdateLabel] = useState(UPDATE_PENDING_LABEL);
  const [avatarCatalog, setAvatarCatalog] = useState<AvatarCatalogState>(EMPTY_AVATAR_CATALOG);
  const [growthClock, setGrowthClock] = useState<GrowthClock | null>(null);
  const [openPanel, setOpenPanel] = useState<PanelId | null>(null);
  const [memos, setMemosState] = useState<Memo[]>(() => loadMemos());
  const memosRef = useRef(memos);
  // Lists taken in after another window wrote the memo key. The save effect skips them: the
  // reload already wrote back what had to be, and by the time the effect runs that window may
  // have written again, so an echo would put the older list over its newer text.
  const reloadedMemoLists = useRef(new WeakSet<Memo[]>());
  const [memoReloader] = useState(() => createMemoReloader());
  const [todos, setTodosState] = useState<Todo[]>(() => loadTodos());
  const todosRef = useRef(todos);
  const expression = useAvatarExpression();
  const bubble = useBubbleController();
  const bubbleMessage = useBubbleMessage(bubble);
  const [idleLines, setIdleLines] = useState<readonly string[]>(BUILT_IN_LINES);
  const [runtime] = useState(() => createRuntimeStateStore());

  const updateSettings = useCallback((patch: Partial<DesktopSettings>) => {
    const next = { ...settingsRef.current, ...patch };
    settingsRef.current = next;
    setSettingsState(next);
  }, []);
  const setMemos = useCallback((next: Memo[]) => {
    memosRef.current = next;
    setMemosState(next);
  }, []);
  // This window's own memo changes (panel, undo, import), as opposed to lists read back.
  const changeMemos = useCallback(
    (next: Memo[]) => {
      memoReloader.changed(memosRef.current, next);
      setMemos(next);
    },
    [memoReloader, setMemos],
  );
  const setTodos = useCallback((next: Todo[]) => {
    todosRef.current = next;
    setTodosState(next);
  }, []);
  const closePanel = useCallback(() => setOpenPanel(null), []);
  const togglePanel = (panel: PanelId) => setOpenPanel((current) => (current === panel ? null : panel));

  const { center, alerts } = useAlertCenter(
    {
      getSettings: () => settingsRef.current,
      sendNotification: (title, body, allowed, alertId) => sendAlertNotification(bridge, title, body, allowed, alertId),
      isNotificationAllowed,
      setExpression: (name, durationMs) => expression.setExpression(name as Expression, durationMs),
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

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  // 1. Settings: mirror and save (at mount this writes the normalised record back).
  useEffect(() => {
    settingsRef.current = settings;
    settingsStore.saveSettings(settings);
  }, [settingsStore, settings]);

  // The access code arrives from secure storage after the first render.
  useEffect(() => {
    let current = true;
    void settingsStore.loadAccessCode().then((code) => {
      if (current && code !== settingsRef.current.messageAccessCode) updateSettings({ messageAccessCode: code });
    });
    return () => {
      current = false;
    };
  }, [settingsStore, updateSettings]);

  // 2. Anonymous statistics, inside the shell only.
  const { runTelemetryCheck } = features;
  const anonymousTelemetry = settings.anonymousTelemetry;
  useEffect(() => {
    if (!bridge || !runTelemetryCheck) return undefined;
    let current = true;
    runTelemetryCheck({ bridge, enabled: anonymousTelemetry, isCurrent: () => current }).catch(ignore);
    return () => {
      current = false;
    };
  }, [bridge, runTelemetryCheck, anonymousTelemetry]);

  // 3, 4 and 15 (alert mirrors, history save, active alert) live in the alert center.

  // 5. Memos: a save merged with another window's edits hands back what it wrote.
  useEffect(() => {
    memosRef.current = memos;
    if (reloadedMemoLists.current.has(memos)) return;
    const written = saveMemos(memos);
    if (!sameList(written, memos)) setMemos(written);
  }, [memos, setMemos]);

  // 6. To-dos.
  useEffect(() => {
    todosRef.current = todos;
    saveTodos(todos);
  }, [todos]);

  // 7. Sticky-note windows edit the stored memo list; their changes arrive as storage events.
  // Such a window may have written before this window's latest save reached it, so its list
  // is merged with ours rather than taken as it is.
  useEffect(() => {
    const onStorage = (event: StorageEvent) => {
      if (event.key !== MEMOS_STORAGE_KEY && event.key !== null) return;
      // A null key means the whole storage was cleared: nothing to merge with.
      const reloaded = event.key === null ? loadMemos() : memoReloader.reload(memosRef.current);
      reloadedMemoLists.current.add(reloaded);
      setMemos(reloaded);
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, [memoReloader, setMemos]);

  // 8. Clicks on system notifications.
  useEffect(() => {
    let stopped = false;
    let unsubscribe: (() => void) | null = null;
    onNotificationClicked(bridge, (alertId) => center.handleNotificationClick(alertId)).then(
      (stop) => {
        if (stopped) stop();
        else unsubscribe = stop;
      },
      ignore,
    );
    return () => {
      stopped = true;
      unsubscribe?.();
    };
  }, [bridge, center]);

  // 9 and 10. The window's alpha and always-on-top flag follow the settings.
  const { opacity, alwaysOnTop } = settings;
  useEffect(() => {
    if (bridge) setWindowOpacity(bridge, opacity).catch(ignore);
  }, [bridge, opacity]);
  useEffect(() => {
    if (bridge) setCurrentWindowAlwaysOnTop(bridge, alwaysOnTop).catch(ignore);
  }, [bridge, alwaysOnTop]);

  // 11. The service's clock, estimated once a second (the bubble's clock ticks on its own).
  useEffect(() => {
    const tick = setInterval(() => setServerNow(Date.now() + serverClockOffsetMs.current), 1000);
    return () => clearInterval(tick);
  }, []);

  // 13. Escape closes the open panel.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setOpenPanel(null);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  // 14. Start-up reads: notification availability, launch at login, close requests.
  useEffect(() => {
    const stopWatching = watchNotificationAvailability(bridge, (available) => {
      if (alive.current) setPermissionGranted(available);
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
  }, [bridge, updateSettings]);

  // 16. The service's extra speech lines, once.
  useEffect(() => {
    let current = true;
    fetchDialogue(bridge).then((answer) => {
      if (current) setIdleLines(idleLinesFromDialogue(answer?.entries));
    }, ignore);
    return () => {
      current = false;
    };
  }, [bridge]);

  // 17, 20, 21 and 23. The pollers.
  const { avatarCatalogPoller } = useSyncJobs(
    {
      services: serviceClient(bridge),
      runtime,
      alerts: center,
      view: {
        setAvatarCatalog: (catalog) => setAvatarCatalog({ ...catalog, loaded: true }),
        setEquipped,
        setGrowthClock,
        setBackgroundCatalog: (catalog) => {
          backgroundCatalogRef.current = catalog;
          setBackgroundCatalogState(catalog);
        },
        setBackgroundId,
        setServerClock: (now, offsetMs) => {
          serverClockOffsetMs.current = offsetMs;
          setServerNow(now);
        },
        setLastSyncAt,
        setExpression: (name, durationMs) => expression.setExpression(name, durationMs),
      },
      getSettings: () => settingsRef.current,
      getBackgroundCatalog: () => backgroundCatalogRef.current,
      expectedVideoChannelId,
    },
    settings.messageAccessCode,
    pollerOptions,
  );

  // 18. An item nobody knows yet asks the catalogue poller for an early run.
  useEarlyCatalogPoll(
    equipped,
    avatarCatalog.assets,
    avatarCatalog.palettes,
    () => avatarCatalogPoller.current?.requestImmediate() ?? false,
  );

  // 19. The music panel fetches its own catalogue when it mounts with the view.

  // 22. The to-do reminder: every second, and at once whenever the list changes.
  useEffect(
    () =>
      startTodoDueCheck({
        getTodos: () => todosRef.current,
        setTodos,
        isTodoCategoryOn: () => settingsRef.current.notificationCategories.todo,
        getAlerts: () => center.alerts,
        emitAlert: (alert, category, notification) => {
          center.emitAlert(alert, category, notification);
        },
      }),
    [todos, setTodos, center],
  );

  // 24. The update check.
  const { runSelfUpdate } = features;
  useEffect(
    () => scheduleUpdateCheck({ bridge, runSelfUpdate, setLabel: setUpdateLabel }),
    [bridge, runSelfUpdate],
  );

  // --- handlers ---

  const setAutostart = async (enabled: boolean) => {
    if (bridge) {
      try {
        await setAutostartEnabled(bridge, enabled);
      } catch {
        return;
      }
      if (!alive.current) return;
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
      if (!alive.current) return;
    }
    updateSettings({ alwaysOnTop: enabled });
  };

  const setNotificationsEnabled = async (enabled: boolean) => {
    if (!enabled) {
      updateSettings({ notifications: false });
      return;
    }
    const granted = await requestNotificationsOn(bridge);
    if (!alive.current) return;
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

  const stage = growthClock === null ? null : growthStage(growthClock, serverNow);

  const tapAvatar = () => {
    const shown = showTapExpression(
      stage,
      avatarCatalog.assets,
      avatarCatalog.age14Assets,
      Math.random,
      expression.showExpressionOverlay,
    );
    if (shown) bubble.showTapLine(idleLines);
  };

  const { backup } = features;
  const onExportData = () => {
    if (backup) exportBackup(backup, { memos: memosRef.current, todos: todosRef.current }, Date.now());
  };
  const onImportData = async (file: File, mode: BackupImportMode) => {
    if (!backup) throw new Error(IMPORT_UNAVAILABLE_TEXT);
    return importBackup(backup, file, mode, {
      current: () => ({ memos: memosRef.current, todos: todosRef.current }),
      replace: (lists) => {
        changeMemos(lists.memos);
        setTodos(lists.todos);
      },
    });
  };

  // --- layout ---

  const unreadCount = countUnreadAlerts(alerts);
  const hasUnreadReply = alerts.some((alert) => alert.kind === 'reply' && alert.readAt === null);
  const active = (panel: PanelId) => (openPanel === panel ? 'true' : undefined);
  const { MusicPanel } = features;

  return (
    <ReducedMotionContext.Provider value={settings.reducedMotion}>
      <main
        className="desktop-widget"
        data-background={backgroundId}
        data-reduced-motion={String(settings.reducedMotion)}
        data-ui-scale={String(settings.uiScale)}
      >
        <header className="drag-handle" {...{ [DRAG_REGION_ATTRIBUTE]: 'true' }}>
          <span className="window-caption">PLUMOKI.exe</span>
          <div className="window-controls">
            <label className="opacity-control" title="앱 투명도">
              OP
              <input
                type="range"
                aria-label="앱 투명도"
                min="0.35"
                max="1"
                step="0.05"
                value={settings.opacity}
                onChange={(event) => updateSettings({ opacity: Number(event.target.value) })}
              />
            </label>
            <button
              type="button"
              className="window-pin"
              title={settings.alwaysOnTop ? '항상 위 끄기' : '항상 위 켜기'}
              aria-label={settings.alwaysOnTop ? '항상 위 끄기' : '항상 위 켜기'}
              data-active={String(settings.alwaysOnTop)}
              onClick={() => void setAlwaysOnTop(!settings.alwaysOnTop)}
            >
              <PixelIcon name="pin" />
            </button>
            <button type="button" className="window-hide" title="창 숨기기" aria-label="창 숨기기" onClick={hideWindow}>
              <PixelIcon name="close" />
            </button>
          </div>
        </header>

        <div className="bubble-space">
          <SpeechBubble message={bubbleMessage} onActivate={(message) => void center.activateBubbleMessage(message)} />
        </div>

        <section className="character-stage">
          <RoomBackground backgroundId={backgroundId} catalog={backgroundCatalog} serverNow={serverNow} />
          <button
            type="button"
            className="floating-alerts"
            title="알림 보관함"
            aria-label={unreadCount > 0 ? `알림 보관함, 안 읽음 ${unreadCount}개` : '알림 보관함'}
            data-active={active('alerts')}
            onClick={() => togglePanel('alerts')}
          >
            <PixelIcon name="alert" />
            {unreadCount > 0 && (
              <span className="floating-badge" aria-hidden="true">
                {Math.min(unreadCount, MAX_BADGE_COUNT)}
              </span>
            )}
          </button>
          {MusicPanel && (
            <button
              type="button"
              className="floating-music"
              title="BGM 플레이리스트"
              aria-label="BGM 플레이리스트"
              data-active={active('playlist')}
              onClick={() => togglePanel('playlist')}
            >
              <PixelIcon name="music" />
            </button>
          )}
          {hasUnreadReply && <ReplyButton onClick={() => void center.openOldestUnreadReply()} />}
          <SceneSparkles />
          {avatarCatalog.loaded && stage !== null && (
            <AvatarView
              equipped={equipped}
              assets={avatarCatalog.assets}
              age14Assets={avatarCatalog.age14Assets}
              palettes={avatarCatalog.palettes}
              age={stage}
              expression={expression.expression}
              expressionOverlay={expression.expressionOverlay}
              onClick={tapAvatar}
            />
          )}
        </section>

        {openPanel !== null && (
          <button type="button" className="panel-scrim" aria-label="열린 창 닫기" onClick={closePanel} />
        )}

        {MusicPanel && (
          <MusicPanel
            bridge={bridge}
            volume={settings.volume}
            visible={openPanel === 'playlist'}
            onVolume={(volume) => updateSettings({ volume })}
            onClose={closePanel}
          />
        )}
        {openPanel === 'memo' && (
          <MemoPanel
            notes={memos}
            onChange={changeMemos}
            onOpenSticky={(memo) =>
              void openSticky(memo, { bridge, showBubbleMessage: (message) => bubble.showBubbleMessage(message) })
            }
            onClose={closePanel}
          />
        )}
        {openPanel === 'todo' && <TodoPanel items={todos} onChange={setTodos} onClose={closePanel} />}
        {openPanel === 'alerts' && (
          <NotificationCenter
            alerts={alerts}
            onAlertClick={(alert) => void center.followAlert(alert)}
            onMarkAllRead={() => center.markGeneralAlertsRead()}
            onDeleteAlert={(alert) => center.deleteAlert(alert)}
            onDeleteAll={() => center.deleteAllAlerts()}
            onClose={closePanel}
          />
        )}
        {openPanel === 'settings' && (
          <SettingsPanel
            settings={settings}
            permissionGranted={permissionGranted}
            lastSyncAt={lastSyncAt}
            updateLabel={updateLabel}
            onChange={updateSettings}
            onAutostart={(enabled) => void setAutostart(enabled)}
            onAlwaysOnTop={(enabled) => void setAlwaysOnTop(enabled)}
            onNotifications={(enabled) => void setNotificationsEnabled(enabled)}
            onRequestPermission={() => setNotificationsEnabled(true)}
            onClose={closePanel}
            onExportData={onExportData}
            onImportData={onImportData}
          />
        )}

        <nav className="pixel-dock" aria-label="플루모키 메뉴">
          {DOCK_ENTRIES.map(([icon, label, title, panel]) => (
            <button
              key={icon}
              type="button"
              title={title}
              data-active={panel && active(panel)}
              onClick={() => (panel ? togglePanel(panel) : launchGame(bridge))}
            >
              <PixelIcon name={icon} />
              <span className="dock-label">{label}</span>
            </button>
          ))}
        </nav>

        <button
          type="button"
          className="resize-grip"
          title="창 크기 조절"
          aria-label="창 크기 조절"
          onPointerDown={startWindowResize}
        >
          <span />
          <span />
          <span />
        </button>
      </main>
    </ReducedMotionContext.Provider>
  );
}
