// A main view in miniature for scenario tests of the sync rules: real runtime record, real alert
// center and bubble, scripted service answers, and a log of patches, alerts and notifications.
import { vi } from 'vitest';
import { AlertCenter } from '../../alerts/alertCenter';
import type { Alert } from '../../alerts/alertModel';
import { isNotificationAllowed } from '../../alerts/notificationDelivery';
import { BUILT_IN_BACKGROUND_CATALOG } from '../../background/catalog';
import { BubbleController } from '../../bubble/bubbleController';
import type { AvatarCatalog } from '../../avatar/types';
import type { ReplyCheckResult } from '../../service/wire';
import { createDefaultSettings } from '../../settings/desktopSettings';
import { createRuntimeStateStore, type RuntimeStatePatch, type RuntimeStateStore } from '../runtimeState';
import { createSyncTasks, type SyncServices, type SyncView } from '../syncTasks';
import { FakeScheduler } from '../../util/testing/fakeScheduler';

export const CHANNEL = 'UCkello';
export const ORIGIN = 'https://plumoki.example';

export interface Sent {
  title: string;
  body: string;
  allowed: boolean;
  alertId: string;
}

export interface RunRecord {
  patch: RuntimeStatePatch;
  raised: Pick<Alert, 'id' | 'title' | 'body'>[];
  notifications: Sent[];
}

export function createSyncWorld(start: number) {
  const clock = new FakeScheduler(start);
  const values = new Map<string, string>();
  const storage = {
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => void values.set(key, value),
  };
  const store = createRuntimeStateStore(storage);
  let patches: RuntimeStatePatch[] = [];
  const runtime: RuntimeStateStore = {
    get state() {
      return store.state;
    },
    patchRuntimeState(patch) {
      patches.push(patch);
      return store.patchRuntimeState(patch);
    },
  };
  const settings = createDefaultSettings();
  const bubble = new BubbleController({ scheduler: clock, now: clock.now });
  let sent: Sent[] = [];
  const center = new AlertCenter({
    bubble,
    getSettings: () => settings,
    sendNotification: async (title, body, allowed, alertId) => {
      sent.push({ title, body, allowed, alertId });
      return true;
    },
    isNotificationAllowed,
    actions: {
      openLink: async () => undefined,
      openReplyWindow: async () => true,
      lookUpRoomCode: async () => null,
      joinUrl: () => ORIGIN,
      completeTodo: () => undefined,
      closePanel: () => undefined,
    },
    storage: null,
    now: clock.now,
    initialAlerts: [],
  });

  const answers = {
    catalog: null as AvatarCatalog | null,
    community: null as unknown,
    background: null as unknown,
    snapshot: null as unknown,
    rooms: {} as Record<string, string | null | Error>,
    reply: null as ReplyCheckResult | null,
  };
  const services: SyncServices = {
    fetchAvatarCatalog: async () => answers.catalog as AvatarCatalog,
    syncCommunity: async () => answers.community,
    fetchBackgroundCatalog: async () => {
      if (answers.background === null) throw new Error('no catalogue');
      return answers.background;
    },
    fetchDesktopSnapshot: async () => answers.snapshot,
    lookUpOpenRoom: vi.fn(async (gameId: string) => {
      const found = answers.rooms[gameId];
      if (found instanceof Error) throw found;
      return found ?? null;
    }),
    checkReply: async () => answers.reply as ReplyCheckResult,
  };
  const view: SyncView = {
    setAvatarCatalog: vi.fn(),
    setEquipped: vi.fn(),
    setGrowthClock: vi.fn(),
    setBackgroundCatalog: vi.fn(),
    setBackgroundId: vi.fn(),
    setServerClock: vi.fn(),
    setLastSyncAt: vi.fn(),
    setExpression: vi.fn(),
  };
  let active = true;
  const tasks = createSyncTasks({
    services,
    runtime,
    alerts: center,
    view,
    getSettings: () => settings,
    getBackgroundCatalog: () => BUILT_IN_BACKGROUND_CATALOG,
    storeBackgroundCatalog: () => undefined,
    expectedVideoChannelId: CHANNEL,
    now: clock.now,
    origin: ORIGIN,
    isActive: () => active,
  });

  /** Runs one task and reports what it changed; a failed run rejects. */
  async function run(task: () => Promise<void>): Promise<RunRecord> {
    patches = [];
    sent = [];
    const before = new Set(center.alerts.map((alert) => alert.id));
    await task();
    await Promise.resolve();
    return {
      patch: Object.assign({}, ...patches),
      raised: center.alerts.filter((alert) => !before.has(alert.id)).map(({ id, title, body }) => ({ id, title, body })),
      notifications: sent,
    };
  }

  return {
    clock,
    settings,
    runtime,
    center,
    bubble,
    answers,
    services,
    view,
    tasks,
    run,
    unmount: () => {
      active = false;
    },
  };
}
