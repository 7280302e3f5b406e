// The bubble's one shown message with its single return-to-clock timer. Passing lines are dropped
// while an alert is active; alert messages are set directly by the alert center.
import { globalTimers, type Timers } from '../util/timers';
import { clockMessage, CLOCK_MESSAGE_ID, type BubbleMessage } from './bubbleMessage';
import { pickTapLine } from './speechLines';

export const DEFAULT_BUBBLE_DURATION_MS = 6500;
export const TAP_LINE_DURATION_MS = 3000;

export interface BubbleControllerOptions {
  scheduler?: Timers;
  now?: () => number;
  /** True while an alert owns the bubble. */
  isAlertActive?: () => boolean;
  random?: () => number;
}

export class BubbleController {
  private readonly scheduler: Timers;
  private readonly now: () => number;
  private readonly random: () => number;
  private isAlertActive: () => boolean;
  private current: BubbleMessage;
  private timer: unknown = null;
  private lastTapLine: string | null = null;
  private readonly listeners = new Set<() => void>();

  constructor(options: BubbleControllerOptions = {}) {
    this.scheduler = options.scheduler ?? globalTimers;
    this.now = options.now ?? (() => Date.now());
    this.random = options.random ?? Math.random;
    this.isAlertActive = options.isAlertActive ?? (() => false);
    this.current = clockMessage(this.now());
  }

  /** Links the controller to whoever knows the active alert (set once, after both exist). */
  setAlertActiveSource(isAlertActive: () => boolean): void {
    this.isAlertActive = isAlertActive;
  }

  get message(): BubbleMessage {
    return this.current;
  }

  readonly getMessage = (): BubbleMessage => this.current;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** A passing message: dropped while an alert is active; back to the clock after durationMs unless sticky. */
  showBubbleMessage(message: BubbleMessage, durationMs: number = DEFAULT_BUBBLE_DURATION_MS): void {
    if (this.isAlertActive()) return;
    this.cancelReturnToClock();
    this.set(message);
    if (message.sticky) return;
    this.timer = this.scheduler.setTimeout(() => {
      this.timer = null;
      if (this.current.id === message.id) this.set(clockMessage(this.now()));
    }, durationMs);
  }

  /** An alert's message, set by the alert center whatever else is showing. */
  showAlertMessage(message: BubbleMessage): void {
    this.cancelReturnToClock();
    this.set(message);
  }

  returnToClock(): void {
    this.cancelReturnToClock();
    this.set(clockMessage(this.now()));
  }

  /** At each minute: a shown clock advances, anything else is left alone. */
  refreshClock(): void {
    if (this.current.id !== CLOCK_MESSAGE_ID) return;
    const fresh = clockMessage(this.now());
    if (fresh.text !== this.current.text) this.set(fresh);
  }

  /** The tap line; nothing while an alert is active. Returns the line shown, if any. */
  showTapLine(idleLines: readonly string[]): string | null {
    if (this.isAlertActive()) return null;
    const now = this.now();
    const line = pickTapLine(idleLines, this.lastTapLine, now, this.random);
    this.lastTapLine = line;
    this.showBubbleMessage({ id: `tap-${now}`, text: line, tone: 'pink' }, TAP_LINE_DURATION_MS);
    return line;
  }

  cancelReturnToClock(): void {
    if (this.timer !== null) this.scheduler.clearTimeout(this.timer);
    this.timer = null;
  }

  dispose(): void {
    this.cancelReturnToClock();
    this.listeners.clear();
  }

  private set(message: BubbleMessage): void {
    this.current = message;
    for (const listener of [...this.listeners]) listener();
  }
}
