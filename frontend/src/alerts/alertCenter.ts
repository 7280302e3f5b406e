// The main view's alerts: the history in memory with its saved copy, the ids already raised, the
// active alert that owns the speech bubble, and every operation that changes them.
import type { BubbleMessage } from '../bubble/bubbleMessage';
import type { BubbleController } from '../bubble/bubbleController';
import type { DesktopSettings, NotificationCategory } from '../settings/desktopSettings';
import { alertBubbleMessage } from './alertBubbleMessage';
import {
  addAlert,
  ALERT_PRIORITY,
  followableAction,
  markAlertRead,
  topUnreadAlert,
  waitsForUser,
  type Alert,
  type AlertAction,
} from './alertModel';
import { loadAlertHistory, saveAlertHistory, type AlertStorage } from './alertStorage';

export interface AlertNotification {
  title: string;
  body: string;
}

export const HAPPY_EXPRESSION_MS = 3000;
export const ROOM_CODE_PENDING_TEXT = '입장 코드를 아직 받는 중이야!';
export const ROOM_CODE_PENDING_CTA = '잠시 뒤 다시 입장 →';

const HAPPY_KINDS = new Set<Alert['kind']>(['reply', 'live', 'weekly_schedule']);

/** What following an alert may do outside the alert list. Each step rejects on failure. */
export interface AlertActionHandlers {
  openLink(url: string): Promise<void>;
  openReplyWindow(): Promise<boolean>;
  /** The room code of a game, looked up again with retries; null when none turned up. */
  lookUpRoomCode(gameId: string): Promise<string | null>;
  joinUrl(gameId: string, code: string): string;
  /** Completes the to-do the action names (or moves a repeating one on), if it is still due then. */
  completeTodo(action: Extract<AlertAction, { type: 'complete-todo' }>, now: number): void;
  closePanel(): void;
}

export interface AlertCenterOptions {
  bubble: BubbleController;
  getSettings: () => DesktopSettings;
  /** `sendAlertNotification` of notification delivery. */
  sendNotification: (title: string, body: string, allowed: boolean, alertId: string) => Promise<unknown>;
  /** `isNotificationAllowed` of notification delivery. */
  isNotificationAllowed: (settings: DesktopSettings, category: NotificationCategory, date: Date) => boolean;
  actions: AlertActionHandlers;
  setExpression?: (name: string, durationMs: number) => void;
  storage?: AlertStorage | null;
  now?: () => number;
  /** The stored history; loaded from storage when absent. */
  initialAlerts?: Alert[];
}

export interface AlertCenterSnapshot {
  alerts: Alert[];
  activeAlertId: string | null;
}

const KEEP_ACTIVE = 'keep';
const CLEAR_ACTIVE = 'clear';
type ActiveChange = typeof KEEP_ACTIVE | typeof CLEAR_ACTIVE | { set: string };

export class AlertCenter {
  private readonly options: AlertCenterOptions;
  private readonly now: () => number;
  private snapshot: AlertCenterSnapshot;
  private knownIds: Set<string>;
  private readonly listeners = new Set<() => void>();

  constructor(options: AlertCenterOptions) {
    this.options = options;
    this.now = options.now ?? (() => Date.now());
    const alerts = options.initialAlerts ?? loadAlertHistory(options.storage, this.now());
    this.snapshot = { alerts, activeAlertId: null };
    this.knownIds = new Set(alerts.map((alert) => alert.id));
    options.bubble.setAlertActiveSource(() => this.snapshot.activeAlertId !== null);
    // The top unread alert of the stored history takes the bubble at once.
    this.selectActiveAlert();
  }

  readonly getSnapshot = (): AlertCenterSnapshot => this.snapshot;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  get alerts(): Alert[] {
    return this.snapshot.alerts;
  }

  get activeAlertId(): string | null {
    return this.snapshot.activeAlertId;
  }

  get activeAlert(): Alert | null {
    const id = this.snapshot.activeAlertId;
    return id === null ? null : (this.snapshot.alerts.find((alert) => alert.id === id) ?? null);
  }

  /**
   * The one entry for new events. Returns true when the alert was raised (new id, category on);
   * the history may still refuse it (invalid, or outside the 7 days), the notification goes out anyway.
   */
  emitAlert(alert: Alert, category: NotificationCategory, notification?: AlertNotification): boolean {
    const settings = this.options.getSettings();
    if (!settings.notificationCategories[category]) return false;
    if (this.knownIds.has(alert.id)) return false;
    this.knownIds.add(alert.id);
    const now = this.now();
    this.commitAlerts(addAlert(this.snapshot.alerts, alert, now));
    if (notification) {
      const allowed = this.options.isNotificationAllowed(settings, category, new Date(now));
      this.options.sendNotification(notification.title, notification.body, allowed, alert.id).catch(() => undefined);
    }
    return true;
  }

  async followAlert(alert: Alert): Promise<void> {
    const { actions } = this.options;
    const action = followableAction(alert);
    let done = true;
    try {
      switch (action?.type) {
        case 'open-url':
          await actions.openLink(action.url);
          break;
        case 'join-game': {
          const code = action.roomCode ?? (await actions.lookUpRoomCode(action.gameId));
          if (!code) {
            this.showRoomCodePending(alert);
            return;
          }
          await actions.openLink(actions.joinUrl(action.gameId, code));
          break;
        }
        case 'open-reply':
          done = await actions.openReplyWindow();
          break;
        case 'complete-todo':
          actions.completeTodo(action, this.now());
          break;
        default:
          break;
      }
    } catch {
      // The user can try again: the alert stays unread and nothing is shown.
      return;
    }
    if (!done) return;
    const wasActive = this.snapshot.activeAlertId === alert.id;
    this.update(markAlertRead(this.snapshot.alerts, alert.id, this.now()), wasActive ? CLEAR_ACTIVE : KEEP_ACTIVE);
    actions.closePanel();
  }

  /** A click on the bubble: follow the alert it stands for, else open its link. */
  async activateBubbleMessage(message: BubbleMessage): Promise<void> {
    const alert = this.snapshot.alerts.find((candidate) => candidate.id === message.id);
    if (alert) {
      await this.followAlert(alert);
      return;
    }
    if (message.url !== undefined) await this.options.actions.openLink(message.url).catch(() => undefined);
  }

  /** The floating reply button: the oldest unread reply, else the reply window itself. */
  async openOldestUnreadReply(): Promise<void> {
    let oldest: Alert | null = null;
    for (const alert of this.snapshot.alerts) {
      if (alert.kind !== 'reply' || alert.readAt !== null) continue;
      if (oldest === null || alert.createdAt < oldest.createdAt) oldest = alert;
    }
    if (oldest) await this.followAlert(oldest);
    else await this.options.actions.openReplyWindow().catch(() => false);
  }

  /** Marks read every unread alert that does not wait for a reply or a to-do. */
  markGeneralAlertsRead(): void {
    const now = this.now();
    const active = this.activeAlert;
    const clearActive = active !== null && !waitsForUser(active);
    const alerts = this.snapshot.alerts.map((alert) =>
      alert.readAt === null && !waitsForUser(alert) ? { ...alert, readAt: now } : alert,
    );
    this.update(alerts, clearActive ? CLEAR_ACTIVE : KEEP_ACTIVE);
  }

  deleteAlert(alert: Alert): void {
    this.removeAlerts((candidate) => candidate.id === alert.id);
  }

  deleteAllAlerts(): void {
    this.knownIds.clear();
    this.update([], CLEAR_ACTIVE);
  }

  /** Removes the matching alerts and forgets their ids; an active one gives the bubble back to the clock. */
  removeAlerts(matches: (alert: Alert) => boolean): void {
    const removed = this.snapshot.alerts.filter(matches);
    if (removed.length === 0) return;
    for (const alert of removed) this.knownIds.delete(alert.id);
    const wasActive = removed.some((alert) => alert.id === this.snapshot.activeAlertId);
    this.update(
      this.snapshot.alerts.filter((alert) => !matches(alert)),
      wasActive ? CLEAR_ACTIVE : KEEP_ACTIVE,
    );
  }

  /** Marks the matching unread alerts read at now. */
  markAlertsRead(matches: (alert: Alert) => boolean): void {
    const now = this.now();
    if (!this.snapshot.alerts.some((alert) => alert.readAt === null && matches(alert))) return;
    this.update(
      this.snapshot.alerts.map((alert) => (alert.readAt === null && matches(alert) ? { ...alert, readAt: now } : alert)),
      KEEP_ACTIVE,
    );
  }

  /** Clears the active alert, read or not, when it matches; the bubble goes back to the clock. */
  clearActiveAlertIf(matches: (alert: Alert) => boolean): void {
    const active = this.activeAlert;
    if (active === null || !matches(active)) return;
    this.update(this.snapshot.alerts, CLEAR_ACTIVE);
  }

  /** A click on a system notification: an unread alert of that id takes the bubble. */
  handleNotificationClick(alertId: unknown): void {
    if (typeof alertId !== 'string') return;
    const alert = this.snapshot.alerts.find((candidate) => candidate.id === alertId);
    if (!alert || alert.readAt !== null) return;
    this.options.bubble.cancelReturnToClock();
    this.options.actions.closePanel();
    this.activate(alert, alertBubbleMessage(alert));
  }

  private showRoomCodePending(alert: Alert): void {
    this.options.actions.closePanel();
    this.activate(alert, { ...alertBubbleMessage(alert), text: ROOM_CODE_PENDING_TEXT, cta: ROOM_CODE_PENDING_CTA });
  }

  private activate(alert: Alert, message: BubbleMessage): void {
    this.options.bubble.showAlertMessage(message);
    this.update(this.snapshot.alerts, { set: alert.id });
  }

  private commitAlerts(alerts: Alert[]): void {
    this.update(alerts, KEEP_ACTIVE);
  }

  /**
   * Applies one change of the list and the active alert, then lets the top unread alert claim
   * the bubble. Clearing the active alert puts the clock back first, so a next unread alert
   * that takes over is not overwritten by the clock.
   */
  private update(alerts: Alert[], active: ActiveChange): void {
    const listChanged = alerts !== this.snapshot.alerts;
    let activeAlertId = this.snapshot.activeAlertId;
    if (active === CLEAR_ACTIVE) {
      activeAlertId = null;
      this.options.bubble.returnToClock();
    } else if (active !== KEEP_ACTIVE) {
      activeAlertId = active.set;
    }
    this.snapshot = { alerts, activeAlertId };
    if (listChanged) {
      saveAlertHistory(alerts, this.options.storage, this.now());
      this.knownIds = new Set(alerts.map((alert) => alert.id));
    }
    this.selectActiveAlert();
    this.notify();
  }

  /** The highest-priority unread alert takes the bubble unless the active one ranks as high. */
  private selectActiveAlert(): void {
    const top = topUnreadAlert(this.snapshot.alerts);
    if (top === null) return;
    const active = this.activeAlert;
    const current = active !== null && active.readAt === null ? active : null;
    if (current !== null && (current.id === top.id || ALERT_PRIORITY[current.kind] >= ALERT_PRIORITY[top.kind])) return;
    this.options.bubble.showAlertMessage(alertBubbleMessage(top));
    this.snapshot = { ...this.snapshot, activeAlertId: top.id };
    if (HAPPY_KINDS.has(top.kind)) this.options.setExpression?.('happy', HAPPY_EXPRESSION_MS);
  }

  private notify(): void {
    for (const listener of [...this.listeners]) listener();
  }
}
