import { describe, expect, it } from 'vitest';
import { accessCodeFromInput, defaultSettings, normalizeSettings } from './desktopSettings';

const load = (fields: Record<string, unknown>) => normalizeSettings(fields);

describe('settings loader', () => {
  it.each([
    ['missing', {}, 0.45],
    ['above one', { volume: 1.7 }, 1],
    ['negative', { volume: -0.2 }, 0],
    ['numeric text', { volume: '0.3' }, 0.3],
    ['numeric text with spaces', { volume: ' 0.3 ' }, 0.3],
    ['null', { volume: null }, 0],
    ['false', { volume: false }, 0],
    ['true', { volume: true }, 1],
    ['empty text', { volume: '' }, 0],
    ['other text', { volume: 'loud' }, 0.45],
    ['an object', { volume: { level: 1 } }, 0.45],
  ])('volume %s', (_name, stored, expected) => {
    expect(load(stored).volume).toBe(expected);
  });

  it.each([
    [{ opacity: 0.1 }, 0.35],
    [{ opacity: 0.8 }, 0.8],
    [{ opacity: 3 }, 1],
    [{ opacity: null }, 0.35],
    [{}, 1],
  ])('opacity %j', (stored, expected) => {
    expect(load(stored).opacity).toBe(expected);
  });

  it.each([
    [1.1, 1],
    [0.85, 0.85],
    [1.15, 1.15],
    ['1.15', 1],
  ])('uiScale %j loads as %j', (stored, expected) => {
    expect(load({ uiScale: stored }).uiScale).toBe(expected);
  });

  it.each([
    [
      { enabled: true, start: '24:00', end: '07:30' },
      { enabled: true, start: '22:00', end: '07:30' },
    ],
    [
      { enabled: true, start: '7:30', end: '23:59' },
      { enabled: true, start: '22:00', end: '23:59' },
    ],
    [
      { enabled: 'yes', start: '00:00', end: '12:60' },
      { enabled: false, start: '00:00', end: '08:00' },
    ],
    ['22:00-08:00', { enabled: false, start: '22:00', end: '08:00' }],
  ])('quiet hours %j', (stored, expected) => {
    expect(load({ quietHours: stored }).quietHours).toEqual(expected);
  });

  it('keeps only the nine categories, a non-boolean counting as on', () => {
    const categories = load({ notificationCategories: { live: false, shop: 'no', extra: false } }).notificationCategories;
    expect(categories).toEqual({
      live: false,
      reply: true,
      todo: true,
      schedule: true,
      video: true,
      game: true,
      pet: true,
      hunger: true,
      shop: true,
    });
    expect(load({ notificationCategories: [false] }).notificationCategories).toEqual(defaultSettings.notificationCategories);
  });

  it.each([
    ['123456', '123456'],
    ['123', '123'],
    ['12a456', ''],
    ['1234567', ''],
    [123456, ''],
    ['１２３４５６', ''],
  ])('access code %j loads as %j', (stored, expected) => {
    expect(load({ messageAccessCode: stored }).messageAccessCode).toBe(expected);
  });

  it('takes booleans only as booleans', () => {
    const settings = load({
      autostart: 'true',
      alwaysOnTop: false,
      notifications: 0,
      reducedMotion: true,
      anonymousTelemetry: null,
    });
    expect(settings).toMatchObject({
      autostart: false,
      alwaysOnTop: false,
      notifications: true,
      reducedMotion: true,
      anonymousTelemetry: true,
    });
  });

  it.each([null, 'text', 5, ['a']])('gives the defaults for %j', (stored) => {
    expect(normalizeSettings(stored)).toEqual(defaultSettings);
  });
});

describe('access code input', () => {
  it.each([
    ['12-34 56', '123456'],
    ['1234567', '123456'],
    ['abc', ''],
    ['٣٣', ''],
  ])('%j keeps %j', (typed, expected) => {
    expect(accessCodeFromInput(typed)).toBe(expected);
  });
});
