// The page side of system notifications: whether an alert may notify now, handing it to the
// shell (or to the browser in the preview), and hearing the clicks on it.

import type { BubbleMessage } from '../bubble/bubbleMessage';
import type { NotificationCategory, QuietHours, DesktopSettings } from '../settings/desktopSettings';
import type { ShellBridge } from '../shell/bridge';
import { isWindows } from '../shell/platform';

/** The shell bridge, or null when the page runs in an ordinary browser (preview). */
export type NotificationBridge = ShellBridge | null;

export const NOTIFICATION_CLICKED_EVENT = 'desktop-notification-clicked';

/** The notification plug-in's permission operations, as the shell's built-in operation table names them. */
export const NOTIFICATION_PERMISSION_OPERATIONS = {
  isGranted: 'notification.is_permission_granted',
  request: 'notification.request_permission',
} as const;

// Limits of `send_desktop_notification`; anything beyond them is refused as a whole.
export const MAX_TITLE_BYTES = 160;
export const MAX_BODY_BYTES = 1000;
export const MAX_ALERT_ID_BYTES = 240;

// --- quiet hours and the allowed test ---

function minutesOf(time: string): number | null {
  const match = /^(\d{2}):(\d{2})$/.exec(time);
  if (!match) return null;
  const hours = Number(match[1]);
  const minutes = Number(match[2]);
  return hours < 24 && minutes < 60 ? hours * 60 + minutes : null;
}

/** Quiet from start up to end, over midnight when end is earlier, all day when both are equal. */
export function isInQuietHours(quietHours: QuietHours, date: Date = new Date()): boolean {
  if (!quietHours.enabled) return false;
  const start = minutesOf(quietHours.start);
  const end = minutesOf(quietHours.end);
  if (start === null || end === null) return false;
  const now = date.getHours() * 60 + date.getMinutes();
  if (start === end) return true;
  if (start < end) return start <= now && now < end;
  return now >= start || now < end;
}

export function isNotificationAllowed(
  settings: Pick<DesktopSettings, 'notifications' | 'notificationCategories' | 'quietHours'>,
  category: NotificationCategory,
  date: Date = new Date(),
): boolean {
  return (
    settings.notifications === true &&
    settings.notificationCategories[category] === true &&
    !isInQuietHours(settings.quietHours, date)
  );
}

// --- availability and permission ---

function browserNotifications(): typeof Notification | null {
  return typeof window !== 'undefined' && 'Notification' in window ? window.Notification : null;
}

export async function isNotificationAvailable(bridge: NotificationBridge): Promise<boolean> {
  if (!bridge) return browserNotifications()?.permission === 'granted';
  if (isWindows()) return (await bridge.invoke('native_notification_available')) === true;
  return (await bridge.invoke(NOTIFICATION_PERMISSION_OPERATIONS.isGranted)) === true;
}

export async function requestNotificationPermission(bridge: NotificationBridge): Promise<boolean> {
  if (!bridge) {
    const notifications = browserNotifications();
    if (!notifications) return false;
    let permission = notifications.permission;
    if (permission === 'default') permission = await notifications.requestPermission();
    return permission === 'granted';
  }
  if (isWindows()) return (await bridge.invoke('native_notification_available')) === true;
  if ((await bridge.invoke(NOTIFICATION_PERMISSION_OPERATIONS.isGranted)) === true) return true;
  return (await bridge.invoke(NOTIFICATION_PERMISSION_OPERATIONS.request)) === 'granted';
}

// --- fitting title and body to the native limits ---

function utf8Length(codePoint: number): number {
  if (codePoint < 0x80) return 1;
  if (codePoint < 0x800) return 2;
  if (codePoint < 0x10000) return 3; // a lone surrogate travels as U+FFFD, also 3 bytes
  return 4;
}

export function utf8ByteLength(text: string): number {
  let bytes = 0;
  for (const char of text) bytes += utf8Length(char.codePointAt(0) as number);
  return bytes;
}

/** The longest prefix of whole characters that fits in the given number of UTF-8 bytes. */
export function cutToUtf8Bytes(text: string, maxBytes: number): string {
  let bytes = 0;
  let end = 0;
  for (const char of text) {
    const length = utf8Length(char.codePointAt(0) as number);
    if (bytes + length > maxBytes) break;
    bytes += length;
    end += char.length;
  }
  return text.slice(0, end);
}

// The shell trims Unicode white space, which is wider than String.prototype.trim's set.
const LEADING_SPACE = /^\p{White_Space}+/u;
const TRAILING_SPACE = /\p{White_Space}+$/u;

/**
 * Title and body cut to what the shell accepts, so a long alert still notifies instead of being
 * refused outright. Null when the title is blank.
 */
export function fitNotificationText(title: string, body: string): { title: string; body: string } | null {
  const trimmed = title.replace(LEADING_SPACE, '').replace(TRAILING_SPACE, '');
  if (!trimmed) return null;
  return {
    title: cutToUtf8Bytes(trimmed, MAX_TITLE_BYTES).replace(TRAILING_SPACE, ''),
    body: cutToUtf8Bytes(body, MAX_BODY_BYTES),
  };
}

// --- alert ids the shell can carry ---
//
// The shell carries ids of 1 to 240 ASCII letters, digits and "-", ".", ":", "_". Alert ids built
// from service data (announcement ids, reply event ids, shop item ids) may hold anything, so such an
// id travels encoded: "enc." and the base64url form of its UTF-8 bytes when that fits, else "ref."
// and a hash remembered here. A carriable id that starts with either prefix is encoded too, so
// the mapping back is never ambiguous.

const CARRIABLE_ID = /^[A-Za-z0-9._:-]{1,240}$/;
const ENCODED_PREFIX = 'enc.';
const REFERENCE_PREFIX = 'ref.';
const MAX_REMEMBERED_REFERENCES = 500;
const references = new Map<string, string>();

export function isCarriableAlertId(id: string): boolean {
  return CARRIABLE_ID.test(id);
}

function toBase64Url(bytes: Uint8Array): string {
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text: string): Uint8Array | null {
  if (!/^[A-Za-z0-9_-]*$/.test(text)) return null;
  try {
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    return Uint8Array.from(binary, (char) => char.charCodeAt(0));
  } catch {
    return null;
  }
}

/** cyrb53: a 53-bit string hash, plenty to tell a few hundred live notifications apart. */
function hash53(text: string): string {
  let h1 = 0xdeadbeef;
  let h2 = 0x41c6ce57;
  for (let i = 0; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    h1 = Math.imul(h1 ^ code, 2654435761);
    h2 = Math.imul(h2 ^ code, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return (4294967296 * (2097151 & h2) + (h1 >>> 0)).toString(16).padStart(14, '0');
}

export function toCarriableAlertId(id: string): string {
  if (isCarriableAlertId(id) && !id.startsWith(ENCODED_PREFIX) && !id.startsWith(REFERENCE_PREFIX)) return id;
  const encoded = ENCODED_PREFIX + toBase64Url(new TextEncoder().encode(id));
  if (encoded.length <= MAX_ALERT_ID_BYTES) return encoded;
  const reference = REFERENCE_PREFIX + hash53(id);
  references.delete(reference);
  references.set(reference, id);
  if (references.size > MAX_REMEMBERED_REFERENCES) {
    const oldest = references.keys().next().value as string;
    references.delete(oldest);
  }
  return reference;
}

/** The alert id behind a carried one; null when it cannot be told (for example after a reload). */
export function fromCarriedAlertId(carried: string): string | null {
  if (carried.startsWith(REFERENCE_PREFIX)) return references.get(carried) ?? null;
  if (!carried.startsWith(ENCODED_PREFIX)) return carried;
  const bytes = fromBase64Url(carried.slice(ENCODED_PREFIX.length));
  if (!bytes) return null;
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return null;
  }
}

// --- sending and clicks ---

function showBrowserNotification(title: string, body: string, alertId: string | undefined): boolean {
  const notifications = browserNotifications();
  if (!notifications) return false;
  const notification = new notifications(title, { body });
  if (alertId) {
    notification.onclick = () => {
      window.focus();
      window.dispatchEvent(new CustomEvent(NOTIFICATION_CLICKED_EVENT, { detail: alertId }));
      notification.close();
    };
  }
  return true;
}

/**
 * Hands one alert's notification over; true when it was handed over. Availability is asked
 * anew each time. Every failure is dropped: the alert itself stays in the history either way.
 */
export async function sendAlertNotification(
  bridge: NotificationBridge,
  title: string,
  body: string,
  allowed = true,
  alertId?: string,
): Promise<boolean> {
  if (!allowed) return false;
  try {
    if (!(await isNotificationAvailable(bridge))) return false;
    if (!bridge) return showBrowserNotification(title, body, alertId);
    if (!alertId) return false;
    const fitted = fitNotificationText(title, body);
    if (!fitted) return false;
    await bridge.invoke('send_desktop_notification', { ...fitted, alertId: toCarriableAlertId(alertId) });
    return true;
  } catch {
    return false;
  }
}

/** Subscribes to notification clicks; the handler gets the alert id. Resolves to the unsubscribe. */
export async function onNotificationClicked(bridge: NotificationBridge, handler: (alertId: string) => void): Promise<() => void> {
  if (bridge) {
    return bridge.listen(NOTIFICATION_CLICKED_EVENT, (payload) => {
      if (typeof payload !== 'string') return;
      const alertId = fromCarriedAlertId(payload);
      if (alertId !== null) handler(alertId);
    });
  }
  const listener = (event: Event) => {
    const detail = (event as CustomEvent<unknown>).detail;
    if (typeof detail === 'string') handler(detail);
  };
  window.addEventListener(NOTIFICATION_CLICKED_EVENT, listener);
  return () => window.removeEventListener(NOTIFICATION_CLICKED_EVENT, listener);
}

// --- the settings switch and the start-up check ---

export const PERMISSION_BUBBLE_ID = 'permission';

export function permissionBubbleMessage(granted: boolean): BubbleMessage {
  return granted
    ? { id: PERMISSION_BUBBLE_ID, text: '알림 준비 완료! 새 소식은 내가 챙길게.', tone: 'mint' }
    : { id: PERMISSION_BUBBLE_ID, text: '운영체제 설정에서 알림을 허용해줘!', tone: 'yellow' };
}

/**
 * What switching notifications on yields: the permission answer, confirmed on Windows by a test
 * notification. The caller stores the answer as both `permissionGranted` and `notifications`.
 */
export async function requestNotificationsOn(bridge: NotificationBridge, now: number = Date.now()): Promise<boolean> {
  let granted: boolean;
  try {
    granted = await requestNotificationPermission(bridge);
  } catch {
    return false;
  }
  if (granted && bridge && isWindows()) {
    try {
      await bridge.invoke('send_desktop_notification', {
        title: '플루모키 알림 준비 완료!',
        body: '이제 새 소식을 Windows 알림으로 전해줄게요.',
        alertId: `settings-test-${now}`,
      });
    } catch {
      granted = false;
    }
  }
  return granted;
}

export type Wait = (ms: number) => Promise<void>;

const realWait: Wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Re-checks after a start at login: the desktop's notification service may come up later. */
export const STARTUP_RECHECK_DELAYS_MS = [5_000, 15_000, 30_000, 60_000, 120_000, 300_000];

/**
 * The start-up availability check. Each answer goes to `onAnswer` (the view's
 * `permissionGranted`); while the answer is no, it asks again after each delay.
 *
 * It never switches the user's notifications setting off: here the permission is simply whether
 * the desktop's notification service is running, which at login it may not be yet, and an off
 * switch written then would stay off for good. Nothing is lost by leaving it on, since every send
 * asks for availability first. A failed check changes nothing. Returns a stop function.
 */
export function watchNotificationAvailability(
  bridge: NotificationBridge,
  onAnswer: (available: boolean) => void,
  wait: Wait = realWait,
  delaysMs: readonly number[] = STARTUP_RECHECK_DELAYS_MS,
): () => void {
  let stopped = false;
  void (async () => {
    for (let attempt = 0; attempt <= delaysMs.length && !stopped; attempt += 1) {
      if (attempt > 0) await wait(delaysMs[attempt - 1]);
      if (stopped) return;
      let available: boolean;
      try {
        available = await isNotificationAvailable(bridge);
      } catch {
        continue;
      }
      if (stopped) return;
      onAnswer(available);
      if (available) return;
    }
  })();
  return () => {
    stopped = true;
  };
}
