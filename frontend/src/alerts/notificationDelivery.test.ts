import { describe, expect, it } from 'vitest';
import { createDefaultSettings, type QuietHours } from '../settings/desktopSettings';
import type { ShellBridge, ShellEventHandler } from '../shell/bridge';
import {
  cutToUtf8Bytes,
  fitNotificationText,
  fromCarriedAlertId,
  isCarriableAlertId,
  isInQuietHours,
  isNotificationAllowed,
  NOTIFICATION_CLICKED_EVENT,
  NOTIFICATION_PERMISSION_OPERATIONS,
  onNotificationClicked,
  requestNotificationsOn,
  sendAlertNotification,
  toCarriableAlertId,
  utf8ByteLength,
  watchNotificationAvailability,
} from './notificationDelivery';

function at(hours: number, minutes: number): Date {
  return new Date(2024, 4, 10, hours, minutes, 30);
}

function quiet(start: string, end: string, enabled = true): QuietHours {
  return { enabled, start, end };
}

describe('isInQuietHours', () => {
  it.each([
    ['22:00', '08:00', 23, 30, true],
    ['22:00', '08:00', 7, 59, true],
    ['22:00', '08:00', 8, 0, false],
    ['22:00', '08:00', 21, 59, false],
    ['22:00', '08:00', 22, 0, true],
    ['22:00', '08:00', 0, 0, true],
    ['09:00', '17:00', 9, 0, true],
    ['09:00', '17:00', 16, 59, true],
    ['09:00', '17:00', 17, 0, false],
    ['09:00', '17:00', 8, 59, false],
    ['00:00', '00:00', 0, 0, true],
    ['00:00', '00:00', 13, 17, true],
    ['12:30', '12:30', 23, 59, true],
  ])('%s-%s at %i:%i -> %s', (start, end, hours, minutes, expected) => {
    expect(isInQuietHours(quiet(start, end), at(hours, minutes))).toBe(expected);
  });

  it('is never quiet while switched off', () => {
    for (const [hours, minutes] of [
      [0, 0],
      [12, 0],
      [23, 59],
    ]) {
      expect(isInQuietHours(quiet('00:00', '00:00', false), at(hours, minutes))).toBe(false);
    }
  });
});

describe('isNotificationAllowed', () => {
  it.each([
    ['everything on, outside quiet hours', {}, true],
    ['master switch off', { notifications: false }, false],
    ['category off', { categories: { reply: false } }, false],
    ['another category off', { categories: { live: false } }, true],
    ['inside quiet hours', { quietHours: quiet('12:00', '13:00') }, false],
  ])('%s', (_name, change: { notifications?: boolean; categories?: object; quietHours?: QuietHours }, expected) => {
    const settings = createDefaultSettings();
    if (change.notifications !== undefined) settings.notifications = change.notifications;
    Object.assign(settings.notificationCategories, change.categories ?? {});
    if (change.quietHours) settings.quietHours = change.quietHours;
    expect(isNotificationAllowed(settings, 'reply', at(12, 30))).toBe(expected);
  });
});

describe('fitting text to the native limits', () => {
  it.each([
    ['ascii under the limit', 'abc', 5, 'abc'],
    ['ascii at the limit', 'abcde', 5, 'abcde'],
    ['ascii over the limit', 'abcdef', 5, 'abcde'],
    ['hangul is not split', '가나다', 8, '가나'],
    ['hangul exactly', '가나다', 9, '가나다'],
    ['emoji is not split', 'a😀b', 4, 'a'],
    ['emoji fits', 'a😀b', 5, 'a😀'],
    ['two-byte letters', 'éé', 3, 'é'],
    ['nothing fits', '가', 2, ''],
  ])('%s', (_name, text, max, expected) => {
    const cut = cutToUtf8Bytes(text, max);
    expect(cut).toBe(expected);
    expect(utf8ByteLength(cut)).toBeLessThanOrEqual(max);
    expect(new TextEncoder().encode(cut).length).toBe(utf8ByteLength(cut));
  });

  it('trims Unicode white space off the title before cutting it to 160 bytes', () => {
    const fitted = fitNotificationText(`\u3000\u0085 ${'가'.repeat(60)}  `, 'x'.repeat(1200));
    expect(fitted?.title).toBe('가'.repeat(53)); // 159 bytes; a 54th syllable would make 162
    expect(fitted?.body).toHaveLength(1000);
  });

  it('cuts a 170-byte title with trailing spaces to its visible part', () => {
    expect(fitNotificationText(`${'a'.repeat(150)}${' '.repeat(20)}`, '')?.title).toBe('a'.repeat(150));
    expect(fitNotificationText(`${'a'.repeat(159)} bcd`, '')?.title).toBe('a'.repeat(159));
  });

  it('gives nothing for a blank title', () => {
    expect(fitNotificationText(' \t\n\u3000', 'body')).toBeNull();
  });
});

describe('carried alert ids', () => {
  it.each(['reply-abc_1', 'room-spy-ABC123', 'shop-hairStyle:new-bob', 'a'.repeat(240)])(
    'passes a carriable id unchanged: %s',
    (id) => {
      expect(toCarriableAlertId(id)).toBe(id);
    },
  );

  it.each([
    ['a space', 'reply-evt 1'],
    ['a slash', 'shop-outfit:spring/2024'],
    ['Hangul', 'announcement-방송'],
    ['an id too long', `reply-${'x'.repeat(235)}`],
    ['a much longer non-ASCII id', `reply-${'답장'.repeat(100)}`],
    ['a carriable id that looks encoded', 'enc.cmVwbHk'],
    ['a carriable id that looks like a reference', 'ref.00000000000001'],
  ])('maps an id with %s and back', (_name, id) => {
    const carried = toCarriableAlertId(id);
    expect(carried).not.toBe(id);
    expect(isCarriableAlertId(carried)).toBe(true);
    expect(fromCarriedAlertId(carried)).toBe(id);
  });

  it('ignores a reference it never made', () => {
    expect(fromCarriedAlertId('ref.0123456789abcd')).toBeNull();
    expect(fromCarriedAlertId('enc.@@@')).toBeNull();
  });
});

function fakeBridge(answers: Record<string, unknown | Error>) {
  const calls: { command: string; args?: Record<string, unknown> }[] = [];
  const listeners = new Map<string, ShellEventHandler>();
  const bridge: ShellBridge = {
    async invoke<T>(command: string, args?: Record<string, unknown>) {
      calls.push(args === undefined ? { command } : { command, args });
      const answer = answers[command];
      if (answer instanceof Error) throw answer;
      return answer as T;
    },
    async listen(event: string, handler: ShellEventHandler) {
      listeners.set(event, handler);
      return () => listeners.delete(event);
    },
  };
  return { bridge, calls, listeners };
}

const granted = { [NOTIFICATION_PERMISSION_OPERATIONS.isGranted]: true, send_desktop_notification: null };

describe('sendAlertNotification in the shell', () => {
  it('sends the fitted texts with a carriable id', async () => {
    const { bridge, calls } = fakeBridge(granted);
    await expect(sendAlertNotification(bridge, '  새 소식  ', '본문', true, 'announcement 7')).resolves.toBe(true);
    const sent = calls.find((call) => call.command === 'send_desktop_notification');
    expect(sent?.args?.title).toBe('새 소식');
    expect(sent?.args?.body).toBe('본문');
    expect(isCarriableAlertId(sent?.args?.alertId as string)).toBe(true);
    expect(fromCarriedAlertId(sent?.args?.alertId as string)).toBe('announcement 7');
  });

  it.each([
    ['not allowed', granted, false, 'id-1'],
    ['without an alert id', granted, true, undefined],
    ['not available', { ...granted, [NOTIFICATION_PERMISSION_OPERATIONS.isGranted]: false }, true, 'id-1'],
    ['availability check failing', { ...granted, [NOTIFICATION_PERMISSION_OPERATIONS.isGranted]: new Error('x') }, true, 'id-1'],
  ])('sends nothing when %s', async (_name, answers, allowed, alertId) => {
    const { bridge, calls } = fakeBridge(answers);
    await expect(sendAlertNotification(bridge, 'title', 'body', allowed, alertId)).resolves.toBe(false);
    expect(calls.some((call) => call.command === 'send_desktop_notification')).toBe(false);
  });

  it('reports a refused notification as not handed over', async () => {
    const { bridge } = fakeBridge({ ...granted, send_desktop_notification: new Error('알림 내용이 올바르지 않아요.') });
    await expect(sendAlertNotification(bridge, 'title', 'body', true, 'id-1')).resolves.toBe(false);
  });
});

describe('onNotificationClicked', () => {
  it('hands the original alert id of a click to the handler', async () => {
    const { bridge, listeners } = fakeBridge({});
    const clicked: string[] = [];
    const unsubscribe = await onNotificationClicked(bridge, (id) => clicked.push(id));
    const emit = listeners.get(NOTIFICATION_CLICKED_EVENT) as ShellEventHandler;
    emit(toCarriableAlertId('reply-답장 1'));
    emit('room-spy-ABC123');
    emit(42);
    emit('ref.ffffffffffffff');
    expect(clicked).toEqual(['reply-답장 1', 'room-spy-ABC123']);
    unsubscribe();
    expect(listeners.has(NOTIFICATION_CLICKED_EVENT)).toBe(false);
  });

  it('listens for the page event in the browser preview', async () => {
    const clicked: string[] = [];
    const unsubscribe = await onNotificationClicked(null, (id) => clicked.push(id));
    window.dispatchEvent(new CustomEvent(NOTIFICATION_CLICKED_EVENT, { detail: 'todo-1' }));
    window.dispatchEvent(new CustomEvent(NOTIFICATION_CLICKED_EVENT, { detail: 7 }));
    unsubscribe();
    window.dispatchEvent(new CustomEvent(NOTIFICATION_CLICKED_EVENT, { detail: 'todo-2' }));
    expect(clicked).toEqual(['todo-1']);
  });
});

describe('switching notifications on', () => {
  it.each([
    ['already granted', { [NOTIFICATION_PERMISSION_OPERATIONS.isGranted]: true }, true],
    [
      'granted on request',
      { [NOTIFICATION_PERMISSION_OPERATIONS.isGranted]: false, [NOTIFICATION_PERMISSION_OPERATIONS.request]: 'granted' },
      true,
    ],
    [
      'denied',
      { [NOTIFICATION_PERMISSION_OPERATIONS.isGranted]: false, [NOTIFICATION_PERMISSION_OPERATIONS.request]: 'denied' },
      false,
    ],
    ['failing', { [NOTIFICATION_PERMISSION_OPERATIONS.isGranted]: new Error('no') }, false],
  ])('%s', async (_name, answers, expected) => {
    await expect(requestNotificationsOn(fakeBridge(answers).bridge)).resolves.toBe(expected);
  });
});

describe('start-up availability check', () => {
  function scriptedBridge(answers: (boolean | Error)[]) {
    const bridge: ShellBridge = {
      async invoke<T>() {
        const next = answers.shift() ?? false;
        if (next instanceof Error) throw next;
        return next as T;
      },
      async listen() {
        return () => undefined;
      },
    };
    return bridge;
  }

  it('asks again while the notification service is not up, and stops once it is', async () => {
    const waits: number[] = [];
    const answersSeen: boolean[] = [];
    let finish: () => void = () => undefined;
    const done = new Promise<void>((resolve) => {
      finish = resolve;
    });
    watchNotificationAvailability(
      scriptedBridge([false, new Error('bus not ready'), false, true, false]),
      (available) => {
        answersSeen.push(available);
        if (available) finish();
      },
      async (ms) => {
        waits.push(ms);
      },
      [10, 20, 30, 40, 50],
    );
    await done;
    expect(answersSeen).toEqual([false, false, true]);
    expect(waits).toEqual([10, 20, 30]);
  });

  it('gives up after the last delay and answers nothing once stopped', async () => {
    const answersSeen: boolean[] = [];
    const waits: number[] = [];
    let stop: () => void = () => undefined;
    await new Promise<void>((resolve) => {
      stop = watchNotificationAvailability(
        scriptedBridge([]),
        (available) => answersSeen.push(available),
        async (ms) => {
          waits.push(ms);
          if (waits.length === 2) {
            stop();
            resolve();
          }
        },
        [1, 2, 3],
      );
    });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(answersSeen).toEqual([false, false]);
  });
});
