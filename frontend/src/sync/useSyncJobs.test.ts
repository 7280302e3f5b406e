import { renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { BUILT_IN_BACKGROUND_CATALOG } from '../background/catalog';
import { createDefaultSettings } from '../settings/desktopSettings';
import { createRuntimeStateStore } from './runtimeState';
import type { SyncServices, SyncView } from './syncTasks';
import { deferred, FakeScheduler, flushPromises } from '../util/testing/fakeScheduler';
import { useSyncJobs } from './useSyncJobs';

function setup() {
  const clock = new FakeScheduler(Date.UTC(2026, 4, 20));
  const calls: string[] = [];
  const snapshot = deferred<unknown>();
  const services: SyncServices = {
    fetchAvatarCatalog: async () => {
      calls.push('catalogue');
      return { assets: [], palettes: [], age14Assets: [] };
    },
    syncCommunity: async () => {
      calls.push('community');
      throw new Error('offline');
    },
    fetchBackgroundCatalog: async () => null,
    fetchDesktopSnapshot: () => {
      calls.push('snapshot');
      return snapshot.promise;
    },
    lookUpOpenRoom: async () => null,
    checkReply: async (code) => {
      calls.push(`reply ${code}`);
      return { state: 'waiting', expiresAt: 0 };
    },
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
  const context = {
    services,
    runtime: createRuntimeStateStore(null),
    alerts: { alerts: [], emitAlert: vi.fn(), removeAlerts: vi.fn(), markAlertsRead: vi.fn(), clearActiveAlertIf: vi.fn() },
    view,
    getSettings: createDefaultSettings,
    getBackgroundCatalog: () => BUILT_IN_BACKGROUND_CATALOG,
    expectedVideoChannelId: 'UCkello',
    now: clock.now,
  };
  const options = {
    scheduler: clock,
    now: clock.now,
    wake: { window: new EventTarget() as unknown as Window, document, bridge: null },
  };
  return { clock, calls, snapshot, view, context, options };
}

describe('useSyncJobs', () => {
  it('runs the four pollers once at mount in order, the mailbox only with six digits', async () => {
    const { clock, calls, context, options } = setup();
    const { rerender, unmount } = renderHook(({ code }) => useSyncJobs(context, code, options), {
      initialProps: { code: '12345' },
    });
    clock.advance(0);
    await flushPromises();
    expect(calls).toEqual(['catalogue', 'community', 'snapshot']);
    rerender({ code: '123456' });
    clock.advance(0);
    await flushPromises();
    expect(calls.at(-1)).toBe('reply 123456');
    unmount();
    expect(clock.pendingCount).toBe(0);
  });

  it('drops a snapshot that arrives after unmount', async () => {
    const { clock, snapshot, view, context, options } = setup();
    const { unmount } = renderHook(() => useSyncJobs(context, '', options));
    clock.advance(0);
    await flushPromises();
    unmount();
    snapshot.resolve({
      lastSuccessfulSync: 5,
      onAir: { games: {} },
      desktopAlert: {},
      youtube: { channelId: 'x', live: { isLive: false } },
    });
    await flushPromises();
    expect(view.setLastSyncAt).not.toHaveBeenCalled();
  });
});
