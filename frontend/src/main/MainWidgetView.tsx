// The widget itself: the page state the features share, the fixed frame they are mounted into
// (title bar, bubble, scene, dock, panels) and every poller, timer and listener of the main
// window. The hooks below are called in the order their effects must be set up at mount.

import { countUnreadAlerts } from '../alerts/alertModel';
import { NotificationCenter } from '../alerts/NotificationCenter';
import { useBubbleController } from '../alerts/useAlertCenter';
import { AvatarView } from '../avatar/AvatarView';
import { showTapExpression, useAvatarExpression } from '../avatar/expressionState';
import { growthStage } from '../avatar/growth';
import type { BackupImportMode } from '../backup/importMode';
import { MemoPanel } from '../memos/MemoPanel';
import { ReducedMotionContext } from '../motion/useSteppedMotion';
import { openSticky } from '../memos/openSticky';
import { useServerClock, useServerTime } from '../service/useServerClock';
import { SettingsPanel } from '../settings/SettingsPanel';
import type { ShellBridge } from '../shell/bridge';
import type { PollerHostOptions } from '../sync/pollerJobs';
import { TodoPanel } from '../todos/TodoPanel';
import { useMountedRef } from '../util/useMountedRef';
import { exportBackup, importBackup } from './backupActions';
import type { MainFeatures } from './featureSeams';
import { useIdleLines } from './useIdleLines';
import { useEscapeClosesPanel, usePanels } from './usePanels';
import { useStartupReads } from './useStartupReads';
import { useStoredLists } from './useStoredLists';
import { useTelemetryStep } from './useTelemetryStep';
import { useTodoDueCheck } from './useTodoDueCheck';
import { useUpdateLabel } from './useUpdateLabel';
import { useWidgetActions } from './useWidgetActions';
import { useWidgetAlerts } from './useWidgetAlerts';
import { useWidgetSettings } from './useWidgetSettings';
import { useWidgetSync } from './useWidgetSync';
import { useWindowFlags } from './useWindowFlags';
import { BubbleSpace, CharacterStage, PixelDock, ResizeGrip, TitleBar } from './WidgetFrame';

export const IMPORT_UNAVAILABLE_TEXT = '백업을 가져오지 못했어요.';

export interface MainWidgetViewProps {
  /** Null in the browser preview: window operations are skipped, windows become pop-ups. */
  bridge: ShellBridge | null;
  features?: MainFeatures;
  /** The pollers' timers and wake sources; tests hand in their own. */
  pollerOptions?: PollerHostOptions;
}

const NO_FEATURES: MainFeatures = {};

export function MainWidgetView({ bridge, features = NO_FEATURES, pollerOptions }: MainWidgetViewProps) {
  const { MusicPanel, backup, runTelemetryCheck, runSelfUpdate } = features;
  const expression = useAvatarExpression();
  const bubble = useBubbleController();
  const mounted = useMountedRef();
  const { settings, settingsRef, updateSettings } = useWidgetSettings(bridge);
  useTelemetryStep(bridge, runTelemetryCheck, settings.anonymousTelemetry);
  const { memos, memosRef, changeMemos, todos, todosRef, setTodos } = useStoredLists();
  const { openPanel, setOpenPanel, closePanel, togglePanel } = usePanels();
  const { center, alerts } = useWidgetAlerts({
    bridge,
    bubble,
    settingsRef,
    todosRef,
    setTodos,
    setExpression: expression.setExpression,
    setOpenPanel,
    closePanel,
  });
  useWindowFlags(bridge, settings.opacity, settings.alwaysOnTop);
  const { serverClock, setServerClock } = useServerClock();
  useEscapeClosesPanel(closePanel);
  const { permissionGranted, setPermissionGranted } = useStartupReads(bridge, mounted, updateSettings);
  const idleLines = useIdleLines(bridge);
  const { equipped, backgroundId, backgroundCatalog, lastSyncAt, avatarCatalog, growthClock } = useWidgetSync({
    bridge,
    center,
    settingsRef,
    accessCode: settings.messageAccessCode,
    setServerClock,
    setExpression: expression.setExpression,
    pollerOptions,
  });
  useTodoDueCheck(todos, todosRef, setTodos, settingsRef, center);
  const updateLabel = useUpdateLabel(bridge, runSelfUpdate);
  const actions = useWidgetActions({ bridge, mounted, bubble, updateSettings, setPermissionGranted });

  const stage = useServerTime(serverClock, (serverNow) => (growthClock === null ? null : growthStage(growthClock, serverNow)));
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

  return (
    <ReducedMotionContext.Provider value={settings.reducedMotion}>
      <main
        className="desktop-widget"
        data-background={backgroundId}
        data-reduced-motion={String(settings.reducedMotion)}
        data-ui-scale={String(settings.uiScale)}
      >
        <TitleBar
          opacity={settings.opacity}
          alwaysOnTop={settings.alwaysOnTop}
          onOpacity={(opacity) => updateSettings({ opacity })}
          onAlwaysOnTop={(enabled) => void actions.setAlwaysOnTop(enabled)}
          onHide={actions.hideWindow}
        />

        <BubbleSpace bubble={bubble} onActivate={(message) => void center.activateBubbleMessage(message)} />

        <CharacterStage
          backgroundId={backgroundId}
          backgroundCatalog={backgroundCatalog}
          serverClock={serverClock}
          unreadCount={countUnreadAlerts(alerts)}
          hasUnreadReply={alerts.some((alert) => alert.kind === 'reply' && alert.readAt === null)}
          openPanel={openPanel}
          hasMusic={MusicPanel !== undefined}
          onTogglePanel={togglePanel}
          onOpenReply={() => void center.openOldestUnreadReply()}
        >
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
        </CharacterStage>

        {openPanel !== null && <button type="button" className="panel-scrim" aria-label="열린 창 닫기" onClick={closePanel} />}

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
            onAutostart={(enabled) => void actions.setAutostart(enabled)}
            onAlwaysOnTop={(enabled) => void actions.setAlwaysOnTop(enabled)}
            onNotifications={(enabled) => void actions.setNotificationsEnabled(enabled)}
            onRequestPermission={() => actions.setNotificationsEnabled(true)}
            onClose={closePanel}
            onExportData={onExportData}
            onImportData={onImportData}
          />
        )}

        <PixelDock openPanel={openPanel} onTogglePanel={togglePanel} onLaunch={actions.launchGame} />
        <ResizeGrip onPointerDown={actions.startWindowResize} />
      </main>
    </ReducedMotionContext.Provider>
  );
}
