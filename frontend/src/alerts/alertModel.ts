// The alert record, its kinds, priorities and actions, and the pure operations on the history:
// at most 100 valid alerts of the last 7 days, newest first.
import { isWebGameId } from '../service/webGames';
import { isOpenableLink } from './linkRule';
import { isOneOf, isRecord, isTime } from '../util/records';
import { stepsAt, type TimeSteps } from '../util/timeSteps';

export const ALERT_KINDS = [
  'live',
  'reply',
  'todo',
  'weekly_schedule',
  'youtube_video',
  'shop_item',
  'game_room',
  'other',
] as const;

export type AlertKind = (typeof ALERT_KINDS)[number];

export type AlertAction =
  | { type: 'open-url'; url: string }
  | { type: 'join-game'; gameId: string; roomCode?: string }
  | { type: 'open-reply' }
  | { type: 'complete-todo'; taskId: string; dueAt?: number };

export interface Alert {
  id: string;
  kind: AlertKind;
  title: string;
  body: string;
  createdAt: number;
  readAt: number | null;
  action?: AlertAction;
}

export const ALERT_PRIORITY: Readonly<Record<AlertKind, number>> = {
  live: 600,
  reply: 500,
  todo: 400,
  weekly_schedule: 300,
  youtube_video: 200,
  shop_item: 175,
  game_room: 100,
  other: 0,
};

export const ALERT_KIND_LABEL: Readonly<Record<AlertKind, string>> = {
  live: '라이브',
  reply: '문자 답장',
  todo: '할 일',
  weekly_schedule: '방송 계획',
  youtube_video: '새 영상',
  shop_item: '신상 아이템',
  game_room: '게임방',
  other: '알림',
};

export const ALERT_RETENTION_MS = 7 * 24 * 60 * 60 * 1000;
export const MAX_ALERTS = 100;

const MAX_ID_LENGTH = 240;
const MAX_TITLE_LENGTH = 160;
const MAX_BODY_LENGTH = 1000;
const MAX_URL_LENGTH = 2048;
const MAX_TASK_ID_LENGTH = 200;
const ROOM_CODE = /^[A-Z0-9]{6}$/;

function isNonBlank(value: unknown): value is string {
  return typeof value === 'string' && value.trim().length > 0;
}

function isHttpUrl(text: string): boolean {
  try {
    const url = new URL(text);
    return url.protocol === 'https:' || url.protocol === 'http:';
  } catch {
    return false;
  }
}

export function isAlertKind(value: unknown): value is AlertKind {
  return isOneOf(ALERT_KINDS, value);
}

export function isValidAlertAction(value: unknown): value is AlertAction {
  if (!isRecord(value)) return false;
  switch (value.type) {
    case 'open-url':
      return isNonBlank(value.url) && value.url.length <= MAX_URL_LENGTH && isHttpUrl(value.url);
    case 'join-game':
      return (
        isWebGameId(value.gameId) &&
        (value.roomCode === undefined || (typeof value.roomCode === 'string' && ROOM_CODE.test(value.roomCode)))
      );
    case 'open-reply':
      return true;
    case 'complete-todo':
      return (
        isNonBlank(value.taskId) &&
        value.taskId.length <= MAX_TASK_ID_LENGTH &&
        (value.dueAt === undefined || isTime(value.dueAt))
      );
    default:
      return false;
  }
}

export function isValidAlert(value: unknown): value is Alert {
  if (!isRecord(value)) return false;
  return (
    isNonBlank(value.id) &&
    value.id.length <= MAX_ID_LENGTH &&
    isAlertKind(value.kind) &&
    isNonBlank(value.title) &&
    value.title.length <= MAX_TITLE_LENGTH &&
    typeof value.body === 'string' &&
    value.body.length <= MAX_BODY_LENGTH &&
    isTime(value.createdAt) &&
    (value.readAt === null || isTime(value.readAt)) &&
    (value.action === undefined || isValidAlertAction(value.action))
  );
}

/** Valid alerts of the last 7 days (both ends included), newest first, one per id, at most 100. */
export function pruneAlerts(list: readonly unknown[], now: number = Date.now()): Alert[] {
  const oldest = now - ALERT_RETENTION_MS;
  const kept = list.filter((alert): alert is Alert => isValidAlert(alert) && alert.createdAt >= oldest && alert.createdAt <= now);
  // Array.prototype.sort is stable, so equal times keep their input order.
  kept.sort((a, b) => b.createdAt - a.createdAt);
  const seen = new Set<string>();
  const unique: Alert[] = [];
  for (const alert of kept) {
    if (seen.has(alert.id)) continue;
    seen.add(alert.id);
    unique.push(alert);
    if (unique.length === MAX_ALERTS) break;
  }
  return unique;
}

/**
 * When `pruneAlerts` of the list changes with the clock alone: an alert comes in at its
 * `createdAt` and goes out one millisecond (times are whole milliseconds) after its seven days.
 */
export function alertWindowSteps(list: readonly Alert[]): TimeSteps {
  return stepsAt(list.flatMap((alert) => [alert.createdAt, alert.createdAt + ALERT_RETENTION_MS + 1]));
}

export function addAlert(list: readonly Alert[], alert: Alert, now: number = Date.now()): Alert[] {
  const fresh: Alert = { ...alert, readAt: alert.readAt ?? null };
  const pruned = pruneAlerts(list, now);
  if (!isValidAlert(fresh) || pruned.some((existing) => existing.id === fresh.id)) return pruned;
  return pruneAlerts([fresh, ...pruned], now);
}

/** The unread alert that owns the bubble: highest priority, then oldest, then first in the list. */
export function topUnreadAlert(list: readonly Alert[]): Alert | null {
  let top: Alert | null = null;
  for (const alert of list) {
    if (!isValidAlert(alert) || alert.readAt !== null) continue;
    if (
      top === null ||
      ALERT_PRIORITY[alert.kind] > ALERT_PRIORITY[top.kind] ||
      (ALERT_PRIORITY[alert.kind] === ALERT_PRIORITY[top.kind] && alert.createdAt < top.createdAt)
    ) {
      top = alert;
    }
  }
  return top;
}

export function countUnreadAlerts(list: readonly Alert[]): number {
  return list.filter((alert) => isValidAlert(alert) && alert.readAt === null).length;
}

export function markAlertRead(list: readonly Alert[], id: string, now: number = Date.now()): Alert[] {
  if (!list.some((alert) => alert.id === id && alert.readAt === null)) return list as Alert[];
  return list.map((alert) => (alert.id === id && alert.readAt === null ? { ...alert, readAt: now } : alert));
}

export function removeAlert(list: readonly Alert[], id: string): Alert[] {
  return list.filter((alert) => alert.id !== id);
}

export function clearAlerts(): Alert[] {
  return [];
}

/** Actions that wait for the user: a reply to read, a to-do to complete. */
export function waitsForUser(alert: Alert): boolean {
  return alert.action?.type === 'open-reply' || alert.action?.type === 'complete-todo';
}

/**
 * The action that following the alert runs. An open-url action whose link no window of the
 * program may open is left out: the shell would refuse it and the alert would stay unread for good.
 */
export function followableAction(alert: Alert): AlertAction | undefined {
  const action = alert.action;
  if (action?.type === 'open-url' && !isOpenableLink(action.url)) return undefined;
  return action;
}
