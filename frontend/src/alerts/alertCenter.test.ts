import { describe, expect, it, vi } from 'vitest';
import { BubbleController } from '../bubble/bubbleController';
import { createDefaultSettings, type DesktopSettings } from '../settings/desktopSettings';
import { ALERT_HISTORY_STORAGE_KEY } from '../storage/storageKeys';
import { deferred, FakeScheduler, flushPromises } from '../util/testing/fakeScheduler';
import { AlertCenter, ROOM_CODE_PENDING_CTA, ROOM_CODE_PENDING_TEXT, type AlertActionHandlers } from './alertCenter';
import type { Alert, AlertKind } from './alertModel';

const NOW = Date.UTC(2026, 4, 20, 3, 0);
const LINK = 'https://plumoki.example/plumoki';

function alert(id: string, kind: AlertKind, createdAt = NOW, extra: Partial<Alert> = {}): Alert {
  const action: Alert['action'] =
    kind === 'reply'
      ? { type: 'open-reply' }
      : kind === 'todo'
        ? { type: 'complete-todo', taskId: 't1', dueAt: NOW - 1000 }
        : kind === 'game_room'
          ? { type: 'join-game', gameId: 'spy' }
          : { type: 'open-url', url: LINK };
  return { id, kind, title: `${kind} 제목`, body: `${kind} 본문`, createdAt, readAt: null, action, ...extra };
}

function setup(initialAlerts: Alert[] = []) {
  const clock = new FakeScheduler(NOW);
  const bubble = new BubbleController({ scheduler: clock, now: clock.now });
  const settings: DesktopSettings = createDefaultSettings();
  const stored = new Map<string, string>();
  const sendNotification = vi.fn(async () => true);
  const setExpression = vi.fn();
  const actions: AlertActionHandlers = {
    openLink: vi.fn(async () => undefined),
    openReplyWindow: vi.fn(async () => true),
    lookUpRoomCode: vi.fn(async () => null),
    joinUrl: (gameId, code) => `https://plumoki.example/${gameId}?room=${code}`,
    completeTodo: vi.fn(),
    closePanel: vi.fn(),
  };
  const center = new AlertCenter({
    bubble,
    getSettings: () => settings,
    sendNotification,
    isNotificationAllowed: (current, category) => current.notifications && current.notificationCategories[category],
    actions,
    setExpression,
    storage: { getItem: (key) => stored.get(key) ?? null, setItem: (key, value) => void stored.set(key, value) },
    now: clock.now,
    initialAlerts,
  });
  const bubbleIds: string[] = [];
  bubble.subscribe(() => bubbleIds.push(bubble.message.id));
  return { clock, bubble, settings, stored, sendNotification, setExpression, actions, center, bubbleIds };
}

describe('AlertCenter.emitAlert', () => {
  it('adds the alert, sends its notification and shows it in the bubble', () => {
    const { center, bubble, sendNotification, stored } = setup();
    expect(center.emitAlert(alert('reply-e1', 'reply'), 'reply', { title: '문자 답장이 왔어!', body: '누르면' })).toBe(true);
    expect(center.alerts.map((a) => a.id)).toEqual(['reply-e1']);
    expect(sendNotification).toHaveBeenCalledWith('문자 답장이 왔어!', '누르면', true, 'reply-e1');
    expect(center.activeAlertId).toBe('reply-e1');
    expect(bubble.message).toMatchObject({ id: 'reply-e1', text: '문자 답장이 왔어!', sticky: true });
    expect(JSON.parse(stored.get(ALERT_HISTORY_STORAGE_KEY) ?? '{}')).toMatchObject({ version: 1, alerts: [{ id: 'reply-e1' }] });
  });

  it('drops an event of a category that is switched off altogether', () => {
    const { center, settings, sendNotification, bubble } = setup();
    settings.notificationCategories.video = false;
    expect(center.emitAlert(alert('youtube-v1', 'youtube_video'), 'video', { title: 't', body: 'b' })).toBe(false);
    expect(center.alerts).toEqual([]);
    expect(sendNotification).not.toHaveBeenCalled();
    expect(bubble.message.id).toBe('clock');
  });

  it('raises one id once: a second raise adds nothing and sends nothing', () => {
    const { center, sendNotification } = setup([alert('room-spy-1', 'game_room', NOW - 5000)]);
    expect(center.emitAlert(alert('room-spy-1', 'game_room'), 'game', { title: 't', body: 'b' })).toBe(false);
    expect(center.emitAlert(alert('room-spy-2', 'game_room'), 'game', { title: 't', body: 'b' })).toBe(true);
    expect(center.emitAlert(alert('room-spy-2', 'game_room'), 'game', { title: 't', body: 'b' })).toBe(false);
    expect(center.alerts.map((a) => a.id)).toEqual(['room-spy-2', 'room-spy-1']);
    expect(sendNotification).toHaveBeenCalledTimes(1);
  });

  it('sends the notification of an alert the history refuses, without a bubble', () => {
    const { center, sendNotification, bubble } = setup();
    const old = alert('shop-outfit:coat', 'shop_item', NOW - 8 * 24 * 3600 * 1000);
    expect(center.emitAlert(old, 'shop', { title: '신상', body: '코트' })).toBe(true);
    expect(center.alerts).toEqual([]);
    expect(sendNotification).toHaveBeenCalledTimes(1);
    expect(bubble.message.id).toBe('clock');
  });

  it('passes the notification switch to the sender as not allowed', () => {
    const { center, settings, sendNotification } = setup();
    settings.notifications = false;
    center.emitAlert(alert('pet-1', 'other'), 'pet', { title: '펫 탐사 완료!', body: 'b' });
    expect(sendNotification).toHaveBeenCalledWith('펫 탐사 완료!', 'b', false, 'pet-1');
    expect(center.alerts).toHaveLength(1);
  });

  it('makes a new alert when an event id comes back after its alert was deleted', () => {
    const { center } = setup([alert('reply-e1', 'reply', NOW - 10)]);
    center.deleteAlert(center.alerts[0]);
    expect(center.emitAlert(alert('reply-e1', 'reply'), 'reply')).toBe(true);
    expect(center.alerts.map((a) => [a.id, a.createdAt])).toEqual([['reply-e1', NOW]]);
  });
});

describe('active alert selection', () => {
  it('shows the top unread alert of the stored history at once and smiles for a live alert', () => {
    const { center, bubble, setExpression } = setup([alert('reply-1', 'reply', NOW - 10), alert('live-1', 'live', NOW - 20)]);
    expect(center.activeAlertId).toBe('live-1');
    expect(bubble.message).toMatchObject({ id: 'live-1', variant: 'live' });
    expect(setExpression).toHaveBeenCalledWith('happy', 3000);
  });

  it('hands the bubble to the reply once the live alert is followed', async () => {
    const { center, bubble, actions } = setup([alert('reply-1', 'reply', NOW - 10), alert('live-1', 'live', NOW - 20)]);
    await center.followAlert(center.activeAlert as Alert);
    expect(actions.openLink).toHaveBeenCalledWith(LINK);
    expect(center.alerts.find((a) => a.id === 'live-1')?.readAt).toBe(NOW);
    expect(center.activeAlertId).toBe('reply-1');
    expect(bubble.message.id).toBe('reply-1');
    expect(actions.closePanel).toHaveBeenCalled();
  });

  it('keeps the older of two game rooms active; a newer room never takes over', () => {
    const { center } = setup([alert('room-new', 'game_room', NOW - 10), alert('room-old', 'game_room', NOW - 20)]);
    expect(center.activeAlertId).toBe('room-old');
    center.emitAlert(alert('room-newest', 'game_room'), 'game');
    expect(center.activeAlertId).toBe('room-old');
  });

  it('leaves an active to-do for a new video and gives way to a new live alert', () => {
    const { center, bubble } = setup([alert('todo-1', 'todo', NOW - 10)]);
    center.emitAlert(alert('youtube-v', 'youtube_video'), 'video');
    expect(bubble.message.id).toBe('todo-1');
    center.emitAlert(alert('youtube-live-v', 'live'), 'live');
    expect(center.activeAlertId).toBe('youtube-live-v');
    expect(bubble.message.id).toBe('youtube-live-v');
  });

  it('a click on a room notification shows the room, then the higher reply takes the bubble back', () => {
    const { center, bubble, bubbleIds, actions } = setup([
      alert('reply-1', 'reply', NOW - 10),
      alert('room-1', 'game_room', NOW - 20),
    ]);
    bubbleIds.length = 0;
    center.handleNotificationClick('room-1');
    expect(bubbleIds).toEqual(['room-1', 'reply-1']);
    expect(bubble.message.id).toBe('reply-1');
    expect(actions.closePanel).toHaveBeenCalled();
  });

  it('a click on a lower alert keeps it when nothing unread outranks it', () => {
    const { center, bubble } = setup([alert('room-1', 'game_room', NOW - 20), alert('room-2', 'game_room', NOW - 10)]);
    center.handleNotificationClick('room-2');
    // The active alert ranks as high as the top one, so it stays.
    expect(center.activeAlertId).toBe('room-2');
    expect(bubble.message.id).toBe('room-2');
  });

  it.each([
    ['a read alert', 'read-1'],
    ['a deleted alert', 'gone'],
    ['a payload that is not text', 7],
  ])('a click on %s does nothing', (_label, id) => {
    const { center, bubbleIds, actions } = setup([
      alert('read-1', 'live', NOW - 20, { readAt: NOW - 5 }),
      alert('room-1', 'game_room', NOW - 10),
    ]);
    bubbleIds.length = 0;
    center.handleNotificationClick(id);
    expect(bubbleIds).toEqual([]);
    expect(center.activeAlertId).toBe('room-1');
    expect(actions.closePanel).not.toHaveBeenCalled();
  });
});

describe('AlertCenter.followAlert', () => {
  it('leaves the alert unread when opening the link fails', async () => {
    const { center, actions } = setup([alert('video-1', 'youtube_video', NOW - 10)]);
    vi.mocked(actions.openLink).mockRejectedValueOnce(new Error('링크 팝업을 열지 못했어요.'));
    await center.followAlert(center.alerts[0]);
    expect(center.alerts[0].readAt).toBeNull();
    expect(center.activeAlertId).toBe('video-1');
    expect(actions.closePanel).not.toHaveBeenCalled();
  });

  it('marks an alert whose link no window may open read without trying to open it', async () => {
    const { center, actions, bubble } = setup([
      alert('other-1', 'other', NOW - 10, { action: { type: 'open-url', url: 'http://plumoki.example/x' } }),
    ]);
    await center.followAlert(center.alerts[0]);
    expect(actions.openLink).not.toHaveBeenCalled();
    expect(center.alerts[0].readAt).toBe(NOW);
    expect(bubble.message.id).toBe('clock');
  });

  it('joins a room with its known code', async () => {
    const { center, actions } = setup([
      alert('room-1', 'game_room', NOW - 10, { action: { type: 'join-game', gameId: 'octopull', roomCode: 'QX12AB' } }),
    ]);
    await center.followAlert(center.alerts[0]);
    expect(actions.lookUpRoomCode).not.toHaveBeenCalled();
    expect(actions.openLink).toHaveBeenCalledWith('https://plumoki.example/octopull?room=QX12AB');
    expect(center.alerts[0].readAt).toBe(NOW);
  });

  it('looks the code up again and joins with what it finds', async () => {
    const { center, actions } = setup([alert('room-1', 'game_room', NOW - 10)]);
    vi.mocked(actions.lookUpRoomCode).mockResolvedValueOnce('ZZ99ZZ');
    await center.followAlert(center.alerts[0]);
    expect(actions.lookUpRoomCode).toHaveBeenCalledWith('spy');
    expect(actions.openLink).toHaveBeenCalledWith('https://plumoki.example/spy?room=ZZ99ZZ');
  });

  it('without a code shows the waiting line and keeps the alert unread', async () => {
    const { center, actions, bubble } = setup([
      alert('reply-1', 'reply', NOW - 30, { readAt: NOW - 1 }),
      alert('room-1', 'game_room', NOW - 10),
      alert('room-0', 'game_room', NOW - 20),
    ]);
    await center.followAlert(center.alerts.find((a) => a.id === 'room-1') as Alert);
    expect(actions.openLink).not.toHaveBeenCalled();
    expect(actions.closePanel).toHaveBeenCalled();
    expect(center.activeAlertId).toBe('room-1');
    expect(bubble.message).toMatchObject({ id: 'room-1', text: ROOM_CODE_PENDING_TEXT, cta: ROOM_CODE_PENDING_CTA });
    expect(center.alerts.find((a) => a.id === 'room-1')?.readAt).toBeNull();
  });

  it('keeps a reply unread when the reply window did not open', async () => {
    const { center, actions } = setup([alert('reply-1', 'reply', NOW - 10)]);
    vi.mocked(actions.openReplyWindow).mockResolvedValueOnce(false);
    await center.followAlert(center.alerts[0]);
    expect(center.alerts[0].readAt).toBeNull();
    vi.mocked(actions.openReplyWindow).mockResolvedValueOnce(true);
    await center.openOldestUnreadReply();
    expect(center.alerts[0].readAt).toBe(NOW);
  });

  it('completes the to-do and marks the alert read', async () => {
    const { center, actions } = setup([alert('todo-1', 'todo', NOW - 10)]);
    await center.followAlert(center.alerts[0]);
    expect(actions.completeTodo).toHaveBeenCalledWith({ type: 'complete-todo', taskId: 't1', dueAt: NOW - 1000 }, NOW);
    expect(center.alerts[0].readAt).toBe(NOW);
  });

  it('keeps an alert raised while a follow was waiting', async () => {
    const { center, actions } = setup([alert('video-1', 'youtube_video', NOW - 10)]);
    const opening = deferred<undefined>();
    vi.mocked(actions.openLink).mockReturnValueOnce(opening.promise);
    const following = center.followAlert(center.alerts[0]);
    center.emitAlert(alert('pet-1', 'other'), 'pet');
    opening.resolve(undefined);
    await following;
    expect(center.alerts.map((a) => [a.id, a.readAt])).toEqual([
      ['pet-1', null],
      ['video-1', NOW],
    ]);
  });

  it('a bubble click without an alert opens the message link', async () => {
    const { center, actions } = setup();
    await center.activateBubbleMessage({ id: 'x', text: 't', tone: 'pink', url: LINK });
    expect(actions.openLink).toHaveBeenCalledWith(LINK);
  });
});

describe('read marks and deletion', () => {
  it('"일반 알림 읽음" leaves replies and to-dos unread and hands the bubble to them', () => {
    const { center, bubble } = setup([
      alert('live-1', 'live', NOW - 5),
      alert('reply-1', 'reply', NOW - 10),
      alert('todo-1', 'todo', NOW - 20),
      alert('room-1', 'game_room', NOW - 30),
    ]);
    expect(center.activeAlertId).toBe('live-1');
    center.markGeneralAlertsRead();
    expect(center.alerts.map((a) => [a.id, a.readAt])).toEqual([
      ['live-1', NOW],
      ['reply-1', null],
      ['todo-1', null],
      ['room-1', NOW],
    ]);
    expect(center.activeAlertId).toBe('reply-1');
    expect(bubble.message.id).toBe('reply-1');
  });

  it('deleting the active alert puts the clock back when nothing else is unread', () => {
    const { center, bubble } = setup([
      alert('room-1', 'game_room', NOW - 5),
      alert('old', 'other', NOW - 9, { readAt: NOW - 1 }),
    ]);
    center.deleteAlert(center.alerts[0]);
    expect(center.activeAlertId).toBeNull();
    expect(bubble.message.id).toBe('clock');
    center.deleteAllAlerts();
    expect(center.alerts).toEqual([]);
  });

  it('lets passing messages through again once the active alert is gone', () => {
    const { center, bubble, clock } = setup([alert('room-1', 'game_room', NOW - 5)]);
    bubble.showBubbleMessage({ id: 'permission', text: 't', tone: 'mint' });
    expect(bubble.message.id).toBe('room-1');
    center.deleteAllAlerts();
    bubble.showBubbleMessage({ id: 'permission', text: 't', tone: 'mint' });
    expect(bubble.message.id).toBe('permission');
    clock.advance(6500);
    expect(bubble.message.id).toBe('clock');
  });
});

describe('flushing', () => {
  it('ignores a failing notification sender', async () => {
    const { center, sendNotification } = setup();
    sendNotification.mockRejectedValueOnce(new Error('no thread'));
    center.emitAlert(alert('pet-1', 'other'), 'pet', { title: 't', body: 'b' });
    await flushPromises();
    expect(center.alerts).toHaveLength(1);
  });
});
