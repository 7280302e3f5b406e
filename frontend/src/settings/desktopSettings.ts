// The user's settings record, its defaults and the field-by-field loader.
// A field that breaks its rule falls back to its own default; the rest of the record survives.

import { isRecord } from '../util/records';

export const NOTIFICATION_CATEGORIES = ['live', 'reply', 'todo', 'schedule', 'video', 'game', 'pet', 'hunger', 'shop'] as const;

export type NotificationCategory = (typeof NOTIFICATION_CATEGORIES)[number];

export type NotificationCategories = Record<NotificationCategory, boolean>;

export interface QuietHours {
  enabled: boolean;
  /** "HH:MM", 24-hour local clock. */
  start: string;
  end: string;
}

export type UiScale = 0.85 | 1 | 1.15;

export const UI_SCALES: readonly UiScale[] = [0.85, 1, 1.15];

export interface DesktopSettings {
  autostart: boolean;
  alwaysOnTop: boolean;
  notifications: boolean;
  notificationCategories: NotificationCategories;
  quietHours: QuietHours;
  /** 0 to 6 ASCII digits; lives in secure storage, never in page storage. */
  messageAccessCode: string;
  volume: number;
  opacity: number;
  uiScale: UiScale;
  reducedMotion: boolean;
  anonymousTelemetry: boolean;
}

export const MIN_OPACITY = 0.35;

function allCategories(value: boolean): NotificationCategories {
  const categories = {} as NotificationCategories;
  for (const category of NOTIFICATION_CATEGORIES) categories[category] = value;
  return categories;
}

export const defaultSettings: Readonly<DesktopSettings> = Object.freeze({
  autostart: false,
  alwaysOnTop: true,
  notifications: true,
  notificationCategories: Object.freeze(allCategories(true)),
  quietHours: Object.freeze({ enabled: false, start: '22:00', end: '08:00' }),
  messageAccessCode: '',
  volume: 0.45,
  opacity: 1,
  uiScale: 1,
  reducedMotion: false,
  anonymousTelemetry: true,
}) as Readonly<DesktopSettings>;

/** A fresh, mutable copy of the defaults. */
export function createDefaultSettings(): DesktopSettings {
  return {
    ...defaultSettings,
    notificationCategories: { ...defaultSettings.notificationCategories },
    quietHours: { ...defaultSettings.quietHours },
  };
}

function booleanOr(value: unknown, fallback: boolean): boolean {
  return typeof value === 'boolean' ? value : fallback;
}

/**
 * The page's standard conversion of a JSON value to a number: numbers stay, numeric text
 * counts (surrounding white space allowed), null, false and "" give 0, true gives 1.
 * Anything without a finite result gives undefined.
 */
export function jsonValueToNumber(value: unknown): number | undefined {
  if (value === undefined) return undefined;
  if (isRecord(value)) return undefined;
  const converted = Number(value);
  return Number.isFinite(converted) ? converted : undefined;
}

function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

const TIME_TEXT = /^([01]\d|2[0-3]):[0-5]\d$/;

export function isTimeText(value: unknown): value is string {
  return typeof value === 'string' && TIME_TEXT.test(value);
}

const ACCESS_CODE = /^\d{0,6}$/;

/** A stored access code: at most six ASCII digits, else empty. */
export function normalizeAccessCode(value: unknown): string {
  return typeof value === 'string' && ACCESS_CODE.test(value) ? value : '';
}

/** What the reply poll needs: exactly six digits. */
export function isCompleteAccessCode(value: unknown): value is string {
  return typeof value === 'string' && /^\d{6}$/.test(value);
}

/** Text typed into the access-code field: only its digits, at most six. */
export function accessCodeFromInput(text: string): string {
  return text.replace(/[^0-9]/g, '').slice(0, 6);
}

export function normalizeNotificationCategories(value: unknown): NotificationCategories {
  const categories = allCategories(true);
  if (!isRecord(value)) return categories;
  for (const category of NOTIFICATION_CATEGORIES) categories[category] = booleanOr(value[category], true);
  return categories;
}

export function normalizeQuietHours(value: unknown): QuietHours {
  const defaults = defaultSettings.quietHours;
  if (!isRecord(value)) return { ...defaults };
  return {
    enabled: booleanOr(value.enabled, false),
    start: isTimeText(value.start) ? value.start : defaults.start,
    end: isTimeText(value.end) ? value.end : defaults.end,
  };
}

function normalizeUiScale(value: unknown): UiScale {
  return value === 0.85 || value === 1.15 ? value : 1;
}

/** Normalises any value into a complete settings record; a non-object gives the defaults. */
export function normalizeSettings(value: unknown): DesktopSettings {
  if (!isRecord(value)) return createDefaultSettings();
  const volume = jsonValueToNumber(value.volume) ?? defaultSettings.volume;
  const opacity = jsonValueToNumber(value.opacity) ?? defaultSettings.opacity;
  return {
    autostart: booleanOr(value.autostart, defaultSettings.autostart),
    alwaysOnTop: booleanOr(value.alwaysOnTop, defaultSettings.alwaysOnTop),
    notifications: booleanOr(value.notifications, defaultSettings.notifications),
    notificationCategories: normalizeNotificationCategories(value.notificationCategories),
    quietHours: normalizeQuietHours(value.quietHours),
    messageAccessCode: normalizeAccessCode(value.messageAccessCode),
    volume: clamp(volume, 0, 1),
    opacity: clamp(opacity, MIN_OPACITY, 1),
    uiScale: normalizeUiScale(value.uiScale),
    reducedMotion: booleanOr(value.reducedMotion, false),
    anonymousTelemetry: booleanOr(value.anonymousTelemetry, defaultSettings.anonymousTelemetry),
  };
}

/** The stored form: every field but the access code, which is a secret. */
export function settingsForPageStorage(settings: DesktopSettings): Omit<DesktopSettings, 'messageAccessCode'> {
  const { messageAccessCode: _secret, ...rest } = settings;
  void _secret;
  return rest;
}
