// The alert history in page storage: {version: 1, alerts} on save; an envelope or a bare list on load.
import { pageStorage, readStoredText, writeStoredText, type StorageLike } from '../storage/pageStorage';
import { ALERT_HISTORY_STORAGE_KEY } from '../storage/storageKeys';
import { storedEntries } from '../util/entryList';
import { pruneAlerts, type Alert } from './alertModel';

export type AlertStorage = StorageLike;

export function loadAlertHistory(storage: AlertStorage | null = pageStorage(), now: number = Date.now()): Alert[] {
  return pruneAlerts(storedEntries(readStoredText(storage, ALERT_HISTORY_STORAGE_KEY), 'alerts'), now);
}

export function saveAlertHistory(
  list: readonly Alert[],
  storage: AlertStorage | null = pageStorage(),
  now: number = Date.now(),
): boolean {
  return writeStoredText(storage, ALERT_HISTORY_STORAGE_KEY, JSON.stringify({ version: 1, alerts: pruneAlerts(list, now) }));
}
