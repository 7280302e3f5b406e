import { describe, expect, it } from 'vitest';
import type { AvatarCatalog } from '../avatar/types';
import { youtubeView } from './snapshotRules';
import { CHANNEL, createSyncWorld, ORIGIN, type RunRecord } from './testing/syncWorld';

const NOW = Date.UTC(2026, 4, 20, 3, 0);
const MINUTE = 60_000;

type World = ReturnType<typeof createSyncWorld>;

/** Runs the steps in order; each step sets the answers and checks what the run changed. */
async function scenario<Step>(
  world: World,
  steps: Step[],
  runStep: (world: World, step: Step) => Promise<RunRecord>,
  check: (record: RunRecord, step: Step, index: number) => void,
) {
  for (const [index, step] of steps.entries()) {
    check(await runStep(world, step), step, index);
    world.clock.advance(MINUTE);
  }
}

// --- shop ---

function asset(category: string, id: string, name: string, publishedAt: number) {
  return { category, id, name, layers: {}, revision: '1', publishedAt };
}

function palette(kind: 'hair' | 'lens', id: string, name: string, publishedAt: number) {
  return { kind, id, name, revision: '1', files: {}, publishedAt };
}

const BASE_CATALOG: AvatarCatalog = {
  assets: [asset('skin', 'basic', '기본 피부', NOW - 9000), asset('outfit', 'o1', '교복', NOW - 8000)],
  palettes: [palette('lens', 'l1', '갈색', NOW - 7000)],
  age14Assets: [],
};

const NEW_CATALOG: AvatarCatalog = {
  ...BASE_CATALOG,
  assets: [
    ...BASE_CATALOG.assets,
    asset('outfit', 'o3', '줄무늬 셔츠', NOW - 3000),
    asset('outfit', 'o2', '후드티', NOW - 5000),
    asset('outfit', 'o4', '겨울 코트', NOW - 1000),
    asset('eyes', 'e9', '새 눈', NOW - 500),
  ],
  palettes: [...BASE_CATALOG.palettes, palette('lens', 'l2', '보라빛', NOW - 4000)],
};

describe('shop rule', () => {
  it('announces nothing on the first catalogue, then one alert per category of new items', async () => {
    const world = createSyncWorld(NOW);
    world.answers.catalog = BASE_CATALOG;
    const first = await world.run(world.tasks.runAvatarCatalogPoll);
    expect(first.patch).toEqual({ seenShopUpdateIds: ['outfit:o1', 'lens:l1'] });
    expect(first.raised).toEqual([]);
    expect(first.notifications).toEqual([]);
    expect(world.view.setAvatarCatalog).toHaveBeenCalledWith(BASE_CATALOG);

    world.answers.catalog = NEW_CATALOG;
    const second = await world.run(world.tasks.runAvatarCatalogPoll);
    expect(second.patch).toEqual({
      seenShopUpdateIds: ['outfit:o1', 'lens:l1', 'outfit:o2', 'lens:l2', 'outfit:o3', 'outfit:o4'],
    });
    expect(second.notifications).toEqual([
      {
        title: '신상 아이템(의상)이 업데이트 됐어요!',
        body: '겨울 코트 외 2개 · 플루모키 쇼핑에서 확인해 봐요.',
        allowed: true,
        alertId: 'shop-outfit:o4',
      },
      {
        title: '신상 아이템(렌즈 컬러)이 업데이트 됐어요!',
        body: '보라빛 · 플루모키 쇼핑에서 확인해 봐요.',
        allowed: true,
        alertId: 'shop-lens:l2',
      },
    ]);
    const outfit = world.center.alerts.find((alert) => alert.id === 'shop-outfit:o4');
    expect(outfit).toMatchObject({
      kind: 'shop_item',
      body: '겨울 코트 외 2개',
      createdAt: NOW - 1000,
      action: { type: 'open-url', url: `${ORIGIN}/plumoki` },
    });

    const third = await world.run(world.tasks.runAvatarCatalogPoll);
    expect(third).toEqual({ patch: {}, raised: [], notifications: [] });
  });

  it('consumes new items for good while the shop category is off, and labels unknown categories 특수', async () => {
    const world = createSyncWorld(NOW);
    world.answers.catalog = BASE_CATALOG;
    await world.run(world.tasks.runAvatarCatalogPoll);

    world.settings.notificationCategories.shop = false;
    world.answers.catalog = NEW_CATALOG;
    const off = await world.run(world.tasks.runAvatarCatalogPoll);
    expect(off.patch.seenShopUpdateIds).toContain('outfit:o4');
    expect(off.notifications).toEqual([]);

    world.settings.notificationCategories.shop = true;
    expect((await world.run(world.tasks.runAvatarCatalogPoll)).notifications).toEqual([]);

    world.answers.catalog = { ...NEW_CATALOG, assets: [...NEW_CATALOG.assets, asset('wings', 'w1', '천사 날개', NOW)] };
    const wings = await world.run(world.tasks.runAvatarCatalogPoll);
    expect(wings.raised).toEqual([{ id: 'shop-wings:w1', title: '신상 아이템(특수)이 업데이트 됐어요!', body: '천사 날개' }]);
  });

  it('fails the run when the catalogue request fails', async () => {
    const world = createSyncWorld(NOW);
    world.services.fetchAvatarCatalog = async () => {
      throw new Error('서버 요청을 처리하지 못했어요.');
    };
    await expect(world.run(world.tasks.runAvatarCatalogPoll)).rejects.toThrow();
    expect(world.view.setAvatarCatalog).not.toHaveBeenCalled();
  });
});

// --- community: pet and hunger ---

function community(gameState: Record<string, unknown>, serverNow: unknown = NOW) {
  return { serverNow, gameState: { cycleStartedAt: NOW - 86_400_000, clockOffsetMs: 0, backgroundId: 'room', ...gameState } };
}

describe('hunger rule', () => {
  it.each([
    [
      'fullness 15, 18, 30, 36, 10',
      [
        { fullness: 15, patch: { hungerWarningActive: true }, alert: true },
        { fullness: 18, patch: {}, alert: false },
        { fullness: 30, patch: {}, alert: false },
        { fullness: 36, patch: { hungerWarningActive: false }, alert: false },
        { fullness: 10, patch: { hungerWarningActive: true }, alert: true },
      ],
    ],
  ])('%s warns once per dip', async (_label, steps) => {
    const world = createSyncWorld(NOW);
    const ids: string[] = [];
    await scenario(
      world,
      steps,
      (w, step) => {
        w.answers.community = community({ fullness: step.fullness });
        return w.run(w.tasks.runCommunityPoll);
      },
      (record, step) => {
        expect(record.patch).toEqual(step.patch);
        expect(record.notifications.map((sent) => [sent.title, sent.body])).toEqual(
          step.alert ? [['플루모키가 배고파요', '포만감이 20 이하예요. 맛있는 걸 챙겨 주세요!']] : [],
        );
        ids.push(...record.raised.map((alert) => alert.id));
      },
    );
    expect(ids).toEqual([`hungry-${NOW}`, `hungry-${NOW + 4 * MINUTE}`]);
    expect(world.center.alerts[0]).toMatchObject({ title: '플루모키가 배고파요', body: '배가 꼬르륵… 포만감이 낮아졌어!' });
    expect(world.view.setExpression).toHaveBeenCalledTimes(2);
  });

  it('shows the sad face and consumes the dip while the hunger category is off', async () => {
    const world = createSyncWorld(NOW);
    world.settings.notificationCategories.hunger = false;
    world.answers.community = community({ fullness: 5 });
    const off = await world.run(world.tasks.runCommunityPoll);
    expect(off.patch).toEqual({ hungerWarningActive: true });
    expect(off.raised).toEqual([]);
    expect(world.view.setExpression).toHaveBeenCalledWith('sad', 3000);
    world.settings.notificationCategories.hunger = true;
    expect((await world.run(world.tasks.runCommunityPoll)).raised).toEqual([]);
  });
});

describe('pet rule', () => {
  const expedition = (overrides: Record<string, unknown> = {}) => ({
    pet: { name: '뭉치', expedition: { id: 'ex-7', claimedAt: null, endsAt: NOW - 1, ...overrides } },
  });

  it('announces a finished, unclaimed expedition once', async () => {
    const world = createSyncWorld(NOW);
    await scenario(
      world,
      [
        { state: expedition({ endsAt: NOW + 10 * MINUTE }), patch: {}, raised: [] as string[] },
        { state: expedition(), patch: { lastExpeditionId: 'ex-7' }, raised: ['pet-ex-7'] },
        { state: expedition(), patch: {}, raised: [] },
        { state: expedition({ id: 'ex-8', claimedAt: NOW }), patch: {}, raised: [] },
      ],
      (w, step) => {
        w.answers.community = community(step.state, NOW + MINUTE);
        return w.run(w.tasks.runCommunityPoll);
      },
      (record, step) => {
        expect(record.patch).toEqual(step.patch);
        expect(record.raised.map((alert) => alert.id)).toEqual(step.raised);
      },
    );
    expect(world.center.alerts[0]).toMatchObject({ title: '펫 탐사 완료!', body: '뭉치의 탐사가 끝났어!' });
  });

  it('calls a pet without a name 펫', async () => {
    const world = createSyncWorld(NOW);
    world.answers.community = community({ pet: { name: null, expedition: { id: 'x', claimedAt: null, endsAt: NOW } } });
    const record = await world.run(world.tasks.runCommunityPoll);
    expect(record.raised[0].body).toBe('펫의 탐사가 끝났어!');
    expect(record.notifications[0]).toMatchObject({ title: '펫 탐사 완료!', body: '플루모키에서 탐사 보상을 확인해 주세요.' });
  });
});

describe('community sync', () => {
  it('hands the view the worn items, the growth clock, the background and the clock estimate', async () => {
    const world = createSyncWorld(NOW);
    world.answers.community = community({ equipped: { outfit: 'o1' }, clockOffsetMs: 500 }, NOW + 90_000);
    await world.run(world.tasks.runCommunityPoll);
    expect(world.view.setEquipped).toHaveBeenCalledWith(expect.objectContaining({ outfit: 'o1' }));
    expect(world.view.setGrowthClock).toHaveBeenCalledWith({ cycleStartedAt: NOW - 86_400_000, clockOffsetMs: 500 });
    expect(world.view.setBackgroundId).toHaveBeenCalledWith('room');
    expect(world.view.setServerClock).toHaveBeenCalledWith(NOW + 90_000, 90_000);
  });

  it.each([
    ['without a game state', { serverNow: NOW }],
    ['without serverNow', { gameState: community({ fullness: 5 }).gameState }],
    ['with serverNow as text', { serverNow: String(NOW), gameState: community({ fullness: 5 }).gameState }],
    ['with a cycle start that is not finite', community({ cycleStartedAt: Number.NaN, fullness: 5 })],
    ['without a clock offset', community({ clockOffsetMs: undefined, fullness: 5 })],
  ])('fails the run %s and stores nothing', async (_label, answer) => {
    const world = createSyncWorld(NOW);
    world.answers.community = answer;
    await expect(world.run(world.tasks.runCommunityPoll)).rejects.toThrow('서버 응답 형식이 올바르지 않아요.');
    expect(world.view.setGrowthClock).not.toHaveBeenCalled();
    expect(world.view.setServerClock).not.toHaveBeenCalled();
    expect(world.runtime.state).toEqual({});
    expect(world.center.alerts).toEqual([]);
  });

  it('changes nothing when the answer arrives after the view is gone', async () => {
    const world = createSyncWorld(NOW);
    world.answers.community = community({ fullness: 5 });
    world.unmount();
    await world.run(world.tasks.runCommunityPoll);
    expect(world.view.setGrowthClock).not.toHaveBeenCalled();
    expect(world.runtime.state).toEqual({});
  });
});

// --- snapshot: game rooms, announcement, video and live ---

interface SnapshotParts {
  games?: Record<string, { roomCount: number; online: boolean }>;
  generatedAt?: string;
  announcement?: { id: string; title: string; url: string } | null;
  youtube?: Record<string, unknown>;
}

function snapshot(parts: SnapshotParts = {}) {
  return {
    lastSuccessfulSync: NOW - 5000,
    onAir: { generatedAt: parts.generatedAt ?? 'g', games: parts.games ?? {} },
    desktopAlert: { announcement: parts.announcement ?? null },
    youtube: parts.youtube ?? { channelId: CHANNEL, latestVideo: null, live: { isLive: false } },
  };
}

interface RoomStep {
  count: number;
  online?: boolean;
  code?: string | null;
  at: string;
  raised: string[];
  roomCode?: string;
  seen: string[];
}

async function runRoomSteps(gameId: string, steps: RoomStep[], world = createSyncWorld(NOW)) {
  await scenario(
    world,
    steps,
    (w, step) => {
      w.answers.snapshot = snapshot({
        generatedAt: step.at,
        games: { [gameId]: { roomCount: step.count, online: step.online ?? true } },
      });
      w.answers.rooms = { [gameId]: step.code ?? null };
      return w.run(w.tasks.runSnapshotPoll);
    },
    (record, step, index) => {
      expect([index, record.raised.map((alert) => alert.id)]).toEqual([index, step.raised]);
      expect([index, world.runtime.state.onAirSeenRoomCodes?.[gameId] ?? []]).toEqual([index, step.seen]);
      if (step.raised.length > 0) {
        const alert = world.center.alerts.find((candidate) => candidate.id === step.raised[0]);
        expect(alert?.action).toEqual(
          step.roomCode === undefined ? { type: 'join-game', gameId } : { type: 'join-game', gameId, roomCode: step.roomCode },
        );
      }
    },
  );
  return world;
}

describe('game-room rule', () => {
  it('announces a room by count, keeps its late code quiet, and clears the marker when it closes', async () => {
    const world = await runRoomSteps('spy', [
      { count: 0, at: 'g1', raised: [], seen: [] },
      { count: 1, at: 'g2', raised: ['room-spy-g2-1'], seen: ['count:1'] },
      { count: 1, code: 'ABC123', at: 'g3', raised: [], seen: ['ABC123'] },
      { count: 0, at: 'g4', raised: [], seen: ['ABC123'] },
      { count: 1, code: 'XYZ789', at: 'g5', raised: ['room-spy-XYZ789'], roomCode: 'XYZ789', seen: ['ABC123', 'XYZ789'] },
    ]);
    const room = world.center.alerts.find((alert) => alert.id === 'room-spy-g2-1');
    expect(room).toMatchObject({ title: '토르베나 새 게임방!', body: '러클 새 게임방이 열렸어!' });
    expect(world.runtime.state.onAirRooms).toEqual({ spy: 1 });
  });

  it('announces a new room with a new code after a count-only room closed before its code came', async () => {
    await runRoomSteps('quillet', [
      { count: 1, at: 'g1', raised: ['room-quillet-g1-1'], seen: ['count:1'] },
      { count: 0, at: 'g2', raised: [], seen: [] },
      { count: 1, code: 'NEW111', at: 'g3', raised: ['room-quillet-NEW111'], roomCode: 'NEW111', seen: ['NEW111'] },
    ]);
  });

  it('announces a code that shows up only one snapshot after the count', async () => {
    await runRoomSteps('spy', [
      { count: 1, at: 'g1', raised: ['room-spy-g1-1'], seen: ['count:1'] },
      { count: 1, at: 'g2', raised: [], seen: [] },
      { count: 1, code: 'LATE01', at: 'g3', raised: ['room-spy-LATE01'], roomCode: 'LATE01', seen: ['LATE01'] },
    ]);
  });

  it('announces a rising count with the known code, except for octopull while offline', async () => {
    await runRoomSteps('brickle', [
      { count: 1, code: 'KNOWN1', at: 'g1', raised: ['room-brickle-KNOWN1'], roomCode: 'KNOWN1', seen: ['KNOWN1'] },
      { count: 2, code: 'KNOWN1', at: 'g2', raised: ['room-brickle-g2-2'], roomCode: 'KNOWN1', seen: ['KNOWN1'] },
    ]);
    const world = createSyncWorld(NOW);
    await runRoomSteps(
      'octopull',
      [
        { count: 1, code: 'OCTO01', at: 'g1', raised: ['room-octopull-OCTO01'], roomCode: 'OCTO01', seen: ['OCTO01'] },
        // The first offline snapshot is looked up at once; the known code does not announce a rise.
        { count: 2, online: false, code: 'OCTO01', at: 'g2', raised: [], seen: ['OCTO01'] },
      ],
      world,
    );
  });

  it('looks an offline octopull up at most every 5 minutes and keeps its count between lookups', async () => {
    const world = createSyncWorld(NOW);
    const offline = (count: number) => snapshot({ games: { octopull: { roomCount: count, online: false } } });
    world.answers.snapshot = offline(3);
    await world.run(world.tasks.runSnapshotPoll);
    expect(world.services.lookUpOpenRoom).toHaveBeenCalledTimes(1);
    expect(world.runtime.state.onAirRooms).toEqual({ octopull: 3 });

    world.clock.advance(4 * MINUTE);
    world.answers.snapshot = offline(0);
    await world.run(world.tasks.runSnapshotPoll);
    expect(world.services.lookUpOpenRoom).toHaveBeenCalledTimes(1);
    expect(world.runtime.state.onAirRooms).toEqual({ octopull: 3 });

    world.clock.advance(MINUTE);
    await world.run(world.tasks.runSnapshotPoll);
    expect(world.services.lookUpOpenRoom).toHaveBeenCalledTimes(2);
    expect(world.runtime.state.onAirRooms).toEqual({ octopull: 0 });
  });

  it('keeps at most 24 codes per game, the newest last, and stores unknown games counts only', async () => {
    const world = createSyncWorld(NOW);
    for (let i = 0; i < 26; i += 1) {
      world.answers.snapshot = snapshot({
        games: { freeze: { roomCount: 1, online: true }, chess: { roomCount: 4, online: true } },
      });
      world.answers.rooms = { freeze: `CODE${String(i).padStart(2, '0')}` };
      await world.run(world.tasks.runSnapshotPoll);
    }
    const seen = world.runtime.state.onAirSeenRoomCodes?.freeze ?? [];
    expect(seen).toHaveLength(24);
    expect(seen[0]).toBe('CODE02');
    expect(seen[23]).toBe('CODE25');
    expect(world.runtime.state.onAirRooms).toEqual({ freeze: 1, chess: 4 });
    expect(world.services.lookUpOpenRoom).not.toHaveBeenCalledWith('chess');
  });

  it('counts a failed lookup as no code', async () => {
    const world = createSyncWorld(NOW);
    world.answers.snapshot = snapshot({ games: { button: { roomCount: 1, online: true } } });
    world.answers.rooms = { button: new Error('열린 게임방 정보를 불러오지 못했어요.') };
    const record = await world.run(world.tasks.runSnapshotPoll);
    expect(record.raised.map((alert) => alert.id)).toEqual(['room-button-g-1']);
  });
});

describe('announcement rule', () => {
  const plan = (id: string) => ({ id, title: `${id} 방송 계획`, url: `${ORIGIN}/schedule/${id}` });

  it('replaces older announcements, forgets a vanished one and announces it again when it returns', async () => {
    const world = createSyncWorld(NOW);
    await scenario(
      world,
      [
        { announcement: plan('w1'), patch: { lastAnnouncementId: 'w1' }, raised: ['w1'], history: ['w1'] },
        { announcement: plan('w2'), patch: { lastAnnouncementId: 'w2' }, raised: ['w2'], history: ['w2'] },
        { announcement: plan('w2'), patch: {}, raised: [], history: ['w2'] },
        { announcement: null, patch: { lastAnnouncementId: null }, raised: [], history: [] },
        { announcement: plan('w2'), patch: { lastAnnouncementId: 'w2' }, raised: ['w2'], history: ['w2'] },
      ],
      (w, step) => {
        // The user reads every plan: a read plan is removed all the same.
        w.center.markGeneralAlertsRead();
        w.answers.snapshot = snapshot({ announcement: step.announcement });
        return w.run(w.tasks.runSnapshotPoll);
      },
      (record, step) => {
        const { onAirRooms: _rooms, onAirSeenRoomCodes: _codes, ...patch } = record.patch;
        void _rooms;
        void _codes;
        expect(patch).toEqual(step.patch);
        expect(record.raised.map((alert) => alert.id)).toEqual(step.raised);
        expect(world.center.alerts.filter((alert) => alert.kind === 'weekly_schedule').map((alert) => alert.id)).toEqual(
          step.history,
        );
        expect('lastAnnouncementId' in world.runtime.state).toBe(step.announcement !== null);
      },
    );
  });

  it('puts the clock back when the active plan is removed', async () => {
    const world = createSyncWorld(NOW);
    world.answers.snapshot = snapshot({ announcement: plan('w1') });
    const record = await world.run(world.tasks.runSnapshotPoll);
    expect(record.notifications).toEqual([
      { title: '이번 주 방송 계획표가 도착했어요!', body: 'w1 방송 계획', allowed: true, alertId: 'w1' },
    ]);
    expect(world.center.activeAlertId).toBe('w1');
    world.answers.snapshot = snapshot({ announcement: null });
    await world.run(world.tasks.runSnapshotPoll);
    expect(world.center.activeAlertId).toBeNull();
    expect(world.bubble.message.id).toBe('clock');
  });
});

describe('video and live rules', () => {
  const video = (id: string) => ({ id, title: `${id} 제목`, url: `https://www.youtube.com/watch?v=${id}` });
  const youtube = (latest: string | null, live: string | null, channelId = CHANNEL) => ({
    channelId,
    latestVideo: latest === null ? null : video(latest),
    live: live === null ? { isLive: false } : { isLive: true, video: video(live) },
  });

  it('stores the first video, announces new ones, lets live win, and reads live alerts when it ends', async () => {
    const world = createSyncWorld(NOW);
    await scenario(
      world,
      [
        {
          yt: youtube('v1', null),
          patch: { lastYoutubeVideoId: 'v1', lastYoutubeVideoChannelId: CHANNEL },
          raised: [] as string[],
        },
        {
          yt: youtube('v2', null),
          patch: { lastYoutubeVideoId: 'v2', lastYoutubeVideoChannelId: CHANNEL },
          raised: ['youtube-v2'],
        },
        {
          yt: youtube('v3', 'v3'),
          patch: {
            lastYoutubeVideoId: 'v3',
            lastYoutubeVideoChannelId: CHANNEL,
            lastYoutubeLiveVideoId: 'v3',
            lastYoutubeLiveChannelId: CHANNEL,
          },
          raised: ['youtube-live-v3'],
        },
        { yt: youtube('v3', null), patch: { lastYoutubeVideoId: 'v3', lastYoutubeVideoChannelId: CHANNEL }, raised: [] },
        { yt: youtube('v3', 'v3'), patch: { lastYoutubeVideoId: 'v3', lastYoutubeVideoChannelId: CHANNEL }, raised: [] },
        { yt: youtube('v9', 'v9', 'UCother'), patch: {}, raised: [] },
      ],
      (w, step) => {
        w.answers.snapshot = snapshot({ youtube: step.yt });
        return w.run(w.tasks.runSnapshotPoll);
      },
      (record, step, index) => {
        const { onAirRooms: _rooms, onAirSeenRoomCodes: _codes, ...patch } = record.patch;
        void _rooms;
        void _codes;
        expect([index, patch]).toEqual([index, step.patch]);
        expect([index, record.raised.map((alert) => alert.id)]).toEqual([index, step.raised]);
        if (index === 2) {
          expect(world.center.activeAlertId).toBe('youtube-live-v3');
          expect(record.notifications.map((sent) => [sent.title, sent.body])).toEqual([
            ['켈로 유튜브 라이브 중!', '누르면 바로 시청할 수 있어요.'],
          ]);
        }
        if (index === 3) {
          expect(world.center.alerts.find((alert) => alert.id === 'youtube-live-v3')?.readAt).not.toBeNull();
          // The older video alert takes the bubble once the live one is read.
          expect(world.center.activeAlertId).toBe('youtube-v2');
        }
      },
    );
  });

  it('counts no channel when the build set none', () => {
    const answer = { youtube: { channelId: '', latestVideo: video('v1'), live: { isLive: true, video: video('v1') } } };
    expect(youtubeView(answer, '')).toEqual({ video: null, live: null });
    expect(youtubeView({ youtube: { ...answer.youtube, channelId: CHANNEL } }, CHANNEL)).toEqual({
      video: video('v1'),
      live: video('v1'),
    });
  });

  it('fails the run when the expected channel comes without its live record', async () => {
    const world = createSyncWorld(NOW);
    world.answers.snapshot = snapshot({ youtube: { channelId: CHANNEL, latestVideo: video('v1') } });
    await expect(world.run(world.tasks.runSnapshotPoll)).rejects.toThrow();
    // The steps before it keep their effects.
    expect(world.runtime.state.onAirRooms).toEqual({});
    expect(world.runtime.state.lastYoutubeVideoId).toBeUndefined();
  });

  it('consumes a video for good while its category is off', async () => {
    const world = createSyncWorld(NOW);
    world.answers.snapshot = snapshot({ youtube: youtube('v1', null) });
    await world.run(world.tasks.runSnapshotPoll);
    world.settings.notificationCategories.video = false;
    world.answers.snapshot = snapshot({ youtube: youtube('v2', null) });
    const off = await world.run(world.tasks.runSnapshotPoll);
    expect(off.patch.lastYoutubeVideoId).toBe('v2');
    expect(off.notifications).toEqual([]);
    world.settings.notificationCategories.video = true;
    expect((await world.run(world.tasks.runSnapshotPoll)).raised).toEqual([]);
  });

  it('keeps the time of the last synchronisation', async () => {
    const world = createSyncWorld(NOW);
    world.answers.snapshot = snapshot();
    await world.run(world.tasks.runSnapshotPoll);
    expect(world.view.setLastSyncAt).toHaveBeenCalledWith(NOW - 5000);
  });
});

describe('reply rule', () => {
  it('announces each event id once', async () => {
    const world = createSyncWorld(NOW);
    await scenario(
      world,
      [
        { result: { state: 'waiting' as const, expiresAt: NOW }, patch: {}, raised: [] as string[] },
        {
          result: { state: 'reply' as const, eventId: 'e1', arrivedAt: NOW - 10, reply: '안녕' },
          patch: { lastReplyArrivedAt: NOW - 10, lastReplyEventId: 'e1' },
          raised: ['reply-e1'],
        },
        { result: { state: 'reply' as const, eventId: 'e1', arrivedAt: NOW - 10, reply: '안녕' }, patch: {}, raised: [] },
        {
          result: { state: 'reaction' as const, eventId: 'e2', arrivedAt: NOW },
          patch: { lastReplyArrivedAt: NOW, lastReplyEventId: 'e2' },
          raised: ['reply-e2'],
        },
      ],
      (w, step) => {
        w.answers.reply = step.result;
        return w.run(() => w.tasks.runReplyPoll('123456'));
      },
      (record, step) => {
        expect(record.patch).toEqual(step.patch);
        expect(record.raised.map((alert) => alert.id)).toEqual(step.raised);
        for (const sent of record.notifications) {
          expect(sent).toMatchObject({ title: '문자 답장이 왔어!', body: '누르면 켈로의 답장을 확인할 수 있어요.' });
        }
      },
    );
    expect(world.center.alerts[0]).toMatchObject({ body: '답장 내용을 확인해 줘!', action: { type: 'open-reply' } });
  });
});
