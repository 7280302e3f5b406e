import { describe, expect, it } from 'vitest';
import {
  addAlert,
  ALERT_RETENTION_MS,
  countUnreadAlerts,
  isValidAlert,
  markAlertRead,
  pruneAlerts,
  topUnreadAlert,
  type Alert,
  type AlertKind,
} from './alertModel';

const NOW = Date.UTC(2026, 4, 20, 12, 0, 0);

function alert(overrides: Partial<Alert> & Record<string, unknown> = {}): Alert {
  return { id: 'a', kind: 'other', title: '제목', body: '', createdAt: NOW, readAt: null, ...overrides } as Alert;
}

describe('isValidAlert', () => {
  it.each<[string, Record<string, unknown>, boolean]>([
    ['a plain alert', {}, true],
    ['a title of 160 characters', { title: 'x'.repeat(160) }, true],
    ['a title of 161 characters', { title: 'x'.repeat(161) }, false],
    ['a blank title', { title: ' \t ' }, false],
    ['an id of 240 characters', { id: 'i'.repeat(240) }, true],
    ['an id of 241 characters', { id: 'i'.repeat(241) }, false],
    ['a blank id', { id: '   ' }, false],
    ['a body of 1000 characters', { body: 'b'.repeat(1000) }, true],
    ['a body of 1001 characters', { body: 'b'.repeat(1001) }, false],
    ['an unknown kind', { kind: 'news' }, false],
    ['a negative creation time', { createdAt: -1 }, false],
    ['a creation time that is not finite', { createdAt: Number.POSITIVE_INFINITY }, false],
    ['a read time', { readAt: NOW }, true],
    ['a missing read time', { readAt: undefined }, false],
    ['an https link', { action: { type: 'open-url', url: 'https://example.com/a' } }, true],
    ['an http link', { action: { type: 'open-url', url: 'http://example.com/a' } }, true],
    ['a link of 2,048 characters', { action: { type: 'open-url', url: `https://e.com/${'p'.repeat(2034)}` } }, true],
    ['a link of 2,049 characters', { action: { type: 'open-url', url: `https://e.com/${'p'.repeat(2035)}` } }, false],
    ['a javascript link', { action: { type: 'open-url', url: 'javascript:alert(1)' } }, false],
    ['a relative link', { action: { type: 'open-url', url: '/plumoki' } }, false],
    ['a room code ABC123', { action: { type: 'join-game', gameId: 'spy', roomCode: 'ABC123' } }, true],
    ['a room code ABC12a', { action: { type: 'join-game', gameId: 'spy', roomCode: 'ABC12a' } }, false],
    ['a room code of five characters', { action: { type: 'join-game', gameId: 'spy', roomCode: 'ABC12' } }, false],
    ['a join action without a code', { action: { type: 'join-game', gameId: 'octopull' } }, true],
    ['an unknown game', { action: { type: 'join-game', gameId: 'chess' } }, false],
    ['a reply action', { action: { type: 'open-reply' } }, true],
    ['a to-do id of 200 characters', { action: { type: 'complete-todo', taskId: 't'.repeat(200), dueAt: 0 } }, true],
    ['a to-do id of 201 characters', { action: { type: 'complete-todo', taskId: 't'.repeat(201) } }, false],
    ['a negative to-do due time', { action: { type: 'complete-todo', taskId: 't', dueAt: -1 } }, false],
    ['an unknown action', { action: { type: 'dance' } }, false],
  ])('%s -> %s', (_label, overrides, valid) => {
    expect(isValidAlert(alert(overrides))).toBe(valid);
  });
});

describe('pruneAlerts', () => {
  it.each([
    ['exactly 7 days old', NOW - ALERT_RETENTION_MS, true],
    ['7 days and 1 ms old', NOW - ALERT_RETENTION_MS - 1, false],
    ['created now', NOW, true],
    ['created 1 ms in the future', NOW + 1, false],
  ])('an alert %s kept: %s', (_label, createdAt, kept) => {
    expect(pruneAlerts([alert({ createdAt })], NOW)).toHaveLength(kept ? 1 : 0);
  });

  it('sorts newest first, keeps input order among equal times and the first of one id', () => {
    const list = [
      alert({ id: 'old', createdAt: NOW - 5000 }),
      alert({ id: 'tie-1', createdAt: NOW - 1000 }),
      alert({ id: 'tie-2', createdAt: NOW - 1000 }),
      alert({ id: 'new', createdAt: NOW }),
      alert({ id: 'old', createdAt: NOW - 100, title: '두 번째' }),
      { not: 'an alert' },
    ];
    const pruned = pruneAlerts(list, NOW);
    expect(pruned.map((a) => a.id)).toEqual(['new', 'old', 'tie-1', 'tie-2']);
    // Of two alerts with one id the newer one sorts first and is the one kept.
    expect(pruned[1].title).toBe('두 번째');
  });
});

describe('addAlert', () => {
  const hundred = Array.from({ length: 100 }, (_, i) => alert({ id: `a${i}`, createdAt: NOW - 1000 - i }));

  it('lets the 101st alert push out the oldest', () => {
    const list = addAlert(hundred, alert({ id: 'fresh', createdAt: NOW }), NOW);
    expect(list).toHaveLength(100);
    expect(list[0].id).toBe('fresh');
    expect(list.some((a) => a.id === 'a99')).toBe(false);
    expect(list[99].id).toBe('a98');
  });

  it('puts the new alert first among equal times and gives it a null read time', () => {
    const { readAt: _readAt, ...unread } = alert({ id: 'new', createdAt: NOW - 1000 });
    void _readAt;
    const list = addAlert(hundred.slice(0, 3), unread as Alert, NOW);
    expect(list.map((a) => a.id)).toEqual(['new', 'a0', 'a1', 'a2']);
    expect(list[0].readAt).toBeNull();
  });

  it.each([
    ['an id already in the history', alert({ id: 'a1', title: '다른 제목' })],
    ['an invalid alert', alert({ id: 'x', title: '' })],
    ['an alert created in the future', alert({ id: 'x', createdAt: NOW + 60_000 })],
    ['an alert older than 7 days', alert({ id: 'x', createdAt: NOW - ALERT_RETENTION_MS - 1 })],
  ])('refuses %s', (_label, refused) => {
    const list = addAlert(hundred.slice(0, 3), refused, NOW);
    expect(list.map((a) => [a.id, a.title])).toEqual(hundred.slice(0, 3).map((a) => [a.id, a.title]));
  });
});

describe('topUnreadAlert', () => {
  const at = (id: string, kind: AlertKind, createdAt: number, readAt: number | null = null) =>
    alert({ id, kind, createdAt, readAt });

  it.each<[string, Alert[], string | null]>([
    ['nothing unread', [at('r', 'live', NOW, NOW)], null],
    ['live over reply', [at('reply', 'reply', NOW - 10), at('live', 'live', NOW)], 'live'],
    ['reply once live is read', [at('reply', 'reply', NOW - 10), at('live', 'live', NOW, NOW)], 'reply'],
    ['to-do over video', [at('video', 'youtube_video', NOW), at('todo', 'todo', NOW - 5)], 'todo'],
    ['shop over game room', [at('room', 'game_room', NOW - 50), at('shop', 'shop_item', NOW)], 'shop'],
    ['the older of two game rooms', [at('room-new', 'game_room', NOW), at('room-old', 'game_room', NOW - 1)], 'room-old'],
    ['the first of equal times', [at('first', 'other', NOW), at('second', 'other', NOW)], 'first'],
    ['schedule over video', [at('v', 'youtube_video', NOW - 9), at('s', 'weekly_schedule', NOW)], 's'],
  ])('%s', (_label, list, expected) => {
    expect(topUnreadAlert(list)?.id ?? null).toBe(expected);
  });
});

describe('read marks', () => {
  it('marks one unread alert read and leaves a list without it unchanged', () => {
    const list = [alert({ id: 'a' }), alert({ id: 'b', readAt: NOW - 5 })];
    const marked = markAlertRead(list, 'a', NOW);
    expect(marked[0].readAt).toBe(NOW);
    expect(countUnreadAlerts(marked)).toBe(0);
    expect(markAlertRead(marked, 'b', NOW + 1)).toBe(marked);
    expect(marked[1].readAt).toBe(NOW - 5);
  });
});
