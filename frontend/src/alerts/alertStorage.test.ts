import { describe, expect, it } from 'vitest';
import { ALERT_HISTORY_STORAGE_KEY } from '../storage/storageKeys';
import type { Alert } from './alertModel';
import { loadAlertHistory, saveAlertHistory, type AlertStorage } from './alertStorage';

const NOW = Date.UTC(2026, 4, 20, 12);
const DAY = 24 * 60 * 60 * 1000;

function memory(initial?: string): AlertStorage & { values: Map<string, string> } {
  const values = new Map<string, string>();
  if (initial !== undefined) values.set(ALERT_HISTORY_STORAGE_KEY, initial);
  return { values, getItem: (key) => values.get(key) ?? null, setItem: (key, value) => void values.set(key, value) };
}

// One stored entry a line.
// prettier-ignore
const stored: Alert[] = [
  { id: 'old', kind: 'other', title: '오래된', body: '', createdAt: NOW - 8 * DAY, readAt: null },
  { id: 'live', kind: 'live', title: '켈로 LIVE ON', body: '방송', createdAt: NOW - DAY, readAt: NOW },
  { id: 'bad', kind: 'other', title: '', body: '', createdAt: NOW, readAt: null },
  { id: 'reply', kind: 'reply', title: '문자 답장이 왔어!', body: '', createdAt: NOW, readAt: null, action: { type: 'open-reply' } },
];

describe('alert history storage', () => {
  it('loads the envelope and a bare list alike, dropping invalid and expired entries', () => {
    const fromEnvelope = loadAlertHistory(memory(JSON.stringify({ version: 7, alerts: stored })), NOW);
    const fromList = loadAlertHistory(memory(JSON.stringify(stored)), NOW);
    expect(fromEnvelope.map((a) => a.id)).toEqual(['reply', 'live']);
    expect(fromList).toEqual(fromEnvelope);
  });

  it.each([
    ['nothing stored', undefined],
    ['text that is not JSON', '{alerts'],
    ['an object without a list', JSON.stringify({ version: 1, alerts: 'none' })],
    ['a number', '42'],
  ])('gives an empty history for %s', (_label, text) => {
    expect(loadAlertHistory(memory(text), NOW)).toEqual([]);
  });

  it('gives an empty history without page storage', () => {
    expect(loadAlertHistory(null, NOW)).toEqual([]);
  });

  it('saves the pruned list in the envelope', () => {
    const storage = memory();
    expect(saveAlertHistory(stored, storage, NOW)).toBe(true);
    const saved = JSON.parse(storage.values.get(ALERT_HISTORY_STORAGE_KEY) ?? 'null');
    expect(saved.version).toBe(1);
    expect(saved.alerts.map((a: Alert) => a.id)).toEqual(['reply', 'live']);
  });

  it('reports a refused write as false', () => {
    const full: AlertStorage = {
      getItem: () => null,
      setItem: () => {
        throw new Error('QuotaExceededError');
      },
    };
    expect(saveAlertHistory(stored, full, NOW)).toBe(false);
    expect(saveAlertHistory(stored, null, NOW)).toBe(false);
  });
});
