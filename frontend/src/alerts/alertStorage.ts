// The alert history in page storage: {version: 1, alerts} on save; an envelope or a bare list on load.
import { ALERT_HISTORY_STORAGE_KEY } from '../settings/storageKeys';
import { pruneAlerts, type Alert } from './alertModel';

export type AlertStorage = Pick<Storage, 'getItem' | 'setItem'>;

function pageStorage(): AlertStorage | null {
  try {
    return typeof window === 'undefined' ? null : window.localStorage;
  } catch {
    return null;
  }
}

export function loadAlertHistory(storage: AlertStorage | null = pageStorage(), now: number = Date.now()): Alert[] {
  if (!storage) return [];
  let text: string | null;
  try {
    text = storage.getItem(ALERT_HISTORY_STORAGE_KEY);
  } catch {
    return [];
  }
  if (text === null) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return [];
  }
  let list: unknown[];
  if (Array.isArray(parsed)) list = parsed;
  else if (typeof parsed === 'object' && parsed !== null && Array.isArray((parsed as { alerts?: unknown }).alerts)) {
    list = (parsed as { alerts: unknown[] }).alerts;
  } else return [];
  return pruneAlerts(list, now);
}

export function saveAlertHistory(
  list: readonly Alert[],
  storage: AlertStorage | null = pageStorage(),
  now: number = Date.now(),
): boolean {
  if (!storage) return false;
  try {
    storage.setItem(ALERT_HISTORY_STORAGE_KEY, JSON.stringify({ version: 1, alerts: pruneAlerts(list, now) }));
    return true;
  } catch {
    return false;
  }
}
