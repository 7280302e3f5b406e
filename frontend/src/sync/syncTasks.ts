// The pollers' tasks: fetch, apply the rules, remember what was seen, raise the alerts and hand
// the main view what it shows. A rejected task is a failed run; the poller backs off.
import type { Alert } from '../alerts/alertModel';
import type { AvatarCatalog, AvatarEquipment, GrowthClock } from '../avatar/types';
import { saveBackgroundCatalog, type BackgroundCatalog } from '../background/catalog';
import {
  checkReply,
  fetchAvatarCatalog,
  fetchBackgroundCatalog,
  fetchDesktopSnapshot,
  syncCommunity,
} from '../service/endpoints';
import type { ServiceBridge } from '../service/transport';
import { lookUpOpenRoom } from '../service/webGames';
import type { ReplyCheckResult } from '../service/wire';
import type { DesktopSettings, NotificationCategory } from '../settings/desktopSettings';
import type { RuntimeStateStore } from './runtimeState';
import type { AlertNotification } from '../alerts/alertCenter';
import type { RaisedAlert } from './alertTable';
import { communityRules } from './communityRules';
import { replyRule } from './replyRule';
import { shopRule } from './shopRule';
import {
  announcementRule,
  gameRoomRule,
  isOutdatedSchedule,
  lastSuccessfulSync,
  liveRule,
  planRoomLookups,
  snapshotGames,
  snapshotTime,
  videoRule,
  youtubeView,
} from './snapshotRules';

export const SAD_EXPRESSION_MS = 3000;

/** The service calls the tasks make; `serviceClient` binds the real ones to a bridge. */
export interface SyncServices {
  fetchAvatarCatalog(): Promise<AvatarCatalog>;
  syncCommunity(): Promise<unknown>;
  fetchBackgroundCatalog(): Promise<unknown>;
  fetchDesktopSnapshot(): Promise<unknown>;
  lookUpOpenRoom(gameId: string): Promise<string | null>;
  checkReply(accessCode: string): Promise<ReplyCheckResult>;
}

export function serviceClient(bridge: ServiceBridge): SyncServices {
  return {
    fetchAvatarCatalog: () => fetchAvatarCatalog(bridge),
    syncCommunity: () => syncCommunity(bridge),
    fetchBackgroundCatalog: () => fetchBackgroundCatalog(bridge),
    fetchDesktopSnapshot: () => fetchDesktopSnapshot(bridge),
    lookUpOpenRoom: (gameId) => lookUpOpenRoom(bridge, gameId),
    checkReply: (accessCode) => checkReply(bridge, accessCode),
  };
}

/** The alert operations the rules use; the main view's `AlertCenter` provides them. */
export interface AlertSink {
  readonly alerts: readonly Alert[];
  emitAlert(alert: Alert, category: NotificationCategory, notification?: AlertNotification): unknown;
  removeAlerts(matches: (alert: Alert) => boolean): void;
  markAlertsRead(matches: (alert: Alert) => boolean): void;
  clearActiveAlertIf(matches: (alert: Alert) => boolean): void;
}

/** What the tasks hand the main view. */
export interface SyncView {
  /** Sets `assets`, `age14Assets`, `palettes` and `avatarCatalogLoaded`. */
  setAvatarCatalog(catalog: AvatarCatalog): void;
  setEquipped(equipped: AvatarEquipment): void;
  setGrowthClock(clock: GrowthClock): void;
  setBackgroundCatalog(catalog: BackgroundCatalog): void;
  setBackgroundId(id: string): void;
  /** The service's clock now, and server time minus local time. */
  setServerClock(serverNow: number, serverClockOffsetMs: number): void;
  setLastSyncAt(time: number): void;
  setExpression(name: 'sad', durationMs: number): void;
}

export interface SyncContext {
  services: SyncServices;
  runtime: RuntimeStateStore;
  alerts: AlertSink;
  view: SyncView;
  getSettings(): DesktopSettings;
  /** The last valid background catalogue (the stored or built-in one until a sync brings another). */
  getBackgroundCatalog(): BackgroundCatalog;
  storeBackgroundCatalog?(catalog: BackgroundCatalog): void;
  /** The video channel whose videos count; a build setting. */
  expectedVideoChannelId: string;
  now?(): number;
  origin?: string;
  /** False once the main view is gone: a run that completes later changes nothing. */
  isActive?(): boolean;
}

export interface SyncTasks {
  runAvatarCatalogPoll(): Promise<void>;
  runCommunityPoll(): Promise<void>;
  runSnapshotPoll(): Promise<void>;
  runReplyPoll(accessCode: string): Promise<void>;
}

export function createSyncTasks(context: SyncContext): SyncTasks {
  const now = context.now ?? (() => Date.now());
  const isActive = context.isActive ?? (() => true);
  const storeBackground = context.storeBackgroundCatalog ?? ((catalog) => saveBackgroundCatalog(catalog));
  const { services, runtime, alerts, view } = context;
  // Kept across snapshot runs, for the life of the view.
  let lastOfflineLookupAt = 0;

  // Every rule records the event before raising it, so an event of a category that is off is
  // consumed and never announced later.
  const apply = (outcome: { patch: object; alerts: RaisedAlert[] }) => {
    if (Object.keys(outcome.patch).length > 0) runtime.patchRuntimeState(outcome.patch);
    for (const raised of outcome.alerts) alerts.emitAlert(raised.alert, raised.category, raised.notification);
  };

  return {
    async runAvatarCatalogPoll() {
      const catalog = await services.fetchAvatarCatalog();
      if (!isActive()) return;
      view.setAvatarCatalog(catalog);
      apply(shopRule(catalog, runtime.state, context.getSettings(), context.origin));
    },

    async runCommunityPoll() {
      const background = services.fetchBackgroundCatalog().catch(() => null);
      const answer = await services.syncCommunity();
      const backgroundAnswer = await background;
      if (!isActive()) return;
      const outcome = communityRules(
        answer,
        backgroundAnswer,
        runtime.state,
        context.getBackgroundCatalog(),
        now(),
        context.origin,
      );
      if (outcome.equipped) view.setEquipped(outcome.equipped);
      view.setGrowthClock(outcome.growthClock);
      if (outcome.backgroundCatalog) {
        view.setBackgroundCatalog(outcome.backgroundCatalog);
        storeBackground(outcome.backgroundCatalog);
      }
      if (outcome.backgroundId !== undefined) view.setBackgroundId(outcome.backgroundId);
      view.setServerClock(outcome.serverNow, outcome.serverClockOffsetMs);
      if (outcome.sad) view.setExpression('sad', SAD_EXPRESSION_MS);
      apply(outcome);
    },

    async runSnapshotPoll() {
      const snapshot = await services.fetchDesktopSnapshot();
      if (!isActive()) return;
      const syncedAt = lastSuccessfulSync(snapshot);
      if (syncedAt !== null) view.setLastSyncAt(syncedAt);

      const games = snapshotGames(snapshot);
      const plan = planRoomLookups(games, runtime.state.onAirRooms, now(), lastOfflineLookupAt);
      lastOfflineLookupAt = plan.lastOfflineLookupAt;
      const found = await Promise.all(plan.lookups.map((gameId) => services.lookUpOpenRoom(gameId).catch(() => null)));
      if (!isActive()) return;
      const codes = new Map(plan.lookups.map((gameId, index) => [gameId, found[index] || null] as const));
      apply(
        gameRoomRule({
          games,
          counts: plan.counts,
          codes,
          snapshotTime: snapshotTime(snapshot, now()),
          runtime: runtime.state,
          now: now(),
        }),
      );

      const announcement = announcementRule(snapshot, runtime.state, now());
      alerts.removeAlerts(isOutdatedSchedule(announcement.keepScheduleId));
      apply(announcement);

      const channel = context.expectedVideoChannelId;
      const youtube = youtubeView(snapshot, channel);
      apply(videoRule(youtube, runtime.state, channel, now()));
      const live = liveRule(youtube, runtime.state, channel, now());
      apply(live);
      if (live.ended) {
        alerts.markAlertsRead((alert) => alert.kind === 'live');
        alerts.clearActiveAlertIf((alert) => alert.kind === 'live');
      }
    },

    async runReplyPoll(accessCode: string) {
      const result = await services.checkReply(accessCode);
      if (!isActive()) return;
      apply(replyRule(result, runtime.state, now()));
    },
  };
}
