// Runs one asynchronous task again and again: a fixed interval while it succeeds, a doubling one
// while it fails, and an early run when a wake source finds the next run overdue.

import { globalTimers, type Timers } from '../util/timers';

export type TimerHandle = unknown;

export type PollerScheduler = Timers;

export interface BackoffPollerOptions {
  baseIntervalMs: number;
  maxIntervalMs: number;
  jitter?: (delay: number, failureCount: number) => number;
  task: () => Promise<unknown>;
  onSuccess?: () => void;
  onError?: (error: unknown, consecutiveFailures: number) => void;
  scheduler?: PollerScheduler;
  now?: () => number;
}

export interface PollerStartOptions {
  immediate?: boolean;
}

function positiveInterval(options: BackoffPollerOptions, key: 'baseIntervalMs' | 'maxIntervalMs'): number {
  const value = options[key];
  if (typeof value !== 'number' || !Number.isFinite(value) || value <= 0) {
    throw new Error(`${key} must be a positive number`);
  }
  return value;
}

// Doubling is capped at 2^30 so the product stays a finite number before it meets the maximum.
const MAX_DOUBLINGS = 30;

export function computeBackoffDelay(failureCount: number, options: BackoffPollerOptions): number {
  // A base below 1 ms floors to 0; one millisecond is the shortest delay that still yields to the page.
  const base = Math.max(1, Math.floor(positiveInterval(options, 'baseIntervalMs')));
  const max = Math.max(base, Math.floor(positiveInterval(options, 'maxIntervalMs')));
  const failures = typeof failureCount === 'number' && Number.isFinite(failureCount) ? Math.max(0, Math.floor(failureCount)) : 0;
  const delay = Math.min(max, base * 2 ** Math.min(Math.max(0, failures - 1), MAX_DOUBLINGS));
  let candidate = delay;
  if (options.jitter) {
    const jittered = options.jitter(delay, failures);
    candidate = typeof jittered === 'number' && Number.isFinite(jittered) ? Math.floor(jittered) : delay;
  }
  return Math.min(max, Math.max(base, candidate));
}

export class BackoffPoller {
  private readonly options: BackoffPollerOptions;
  private readonly scheduler: PollerScheduler;
  private readonly now: () => number;
  private timer: TimerHandle | null = null;
  private running = false;
  private inFlight = false;
  private generation = 0;
  private consecutiveFailures = 0;
  private lastScheduledDelay: number | null = null;
  private nextDueAt: number | null = null;

  constructor(options: BackoffPollerOptions) {
    positiveInterval(options, 'baseIntervalMs');
    positiveInterval(options, 'maxIntervalMs');
    this.options = options;
    this.scheduler = options.scheduler ?? globalTimers;
    this.now = options.now ?? (() => Date.now());
  }

  get isRunning(): boolean {
    return this.running;
  }

  get failureCount(): number {
    return this.consecutiveFailures;
  }

  get isTaskRunning(): boolean {
    return this.inFlight;
  }

  get scheduledDelayMs(): number | null {
    return this.lastScheduledDelay;
  }

  /** Local time at which the pending run fires, or null when none is pending. */
  get dueAt(): number | null {
    return this.nextDueAt;
  }

  start({ immediate = true }: PollerStartOptions = {}): void {
    if (this.running) return;
    this.running = true;
    this.schedule(immediate ? 0 : this.nextDelay());
  }

  stop(): void {
    this.running = false;
    this.generation += 1;
    this.cancelScheduledRun();
  }

  restart(options: PollerStartOptions = {}): void {
    this.stop();
    this.consecutiveFailures = 0;
    this.start(options);
  }

  wakeIfDue(now: number = this.now()): boolean {
    if (!this.running || this.inFlight || this.timer === null || this.nextDueAt === null) return false;
    if (now < this.nextDueAt) return false;
    this.cancelScheduledRun();
    void this.run(this.generation);
    return true;
  }

  requestImmediate(): boolean {
    if (!this.running || this.inFlight) return false;
    this.cancelScheduledRun();
    void this.run(this.generation);
    return true;
  }

  private nextDelay(): number {
    return computeBackoffDelay(this.consecutiveFailures, this.options);
  }

  private schedule(delay: number): void {
    if (!this.running) return;
    // A pending timer is replaced, never doubled: one run at a time is the whole point.
    this.cancelScheduledRun();
    const generation = this.generation;
    this.lastScheduledDelay = delay;
    this.nextDueAt = this.now() + delay;
    this.timer = this.scheduler.setTimeout(() => {
      this.timer = null;
      this.lastScheduledDelay = null;
      this.nextDueAt = null;
      void this.run(generation);
    }, delay);
  }

  private cancelScheduledRun(): void {
    if (this.timer !== null) this.scheduler.clearTimeout(this.timer);
    this.timer = null;
    this.lastScheduledDelay = null;
    this.nextDueAt = null;
  }

  private isCurrent(generation: number): boolean {
    return this.running && generation === this.generation;
  }

  private async run(generation: number): Promise<void> {
    if (!this.isCurrent(generation)) return;
    if (this.inFlight) {
      this.schedule(this.nextDelay());
      return;
    }
    this.inFlight = true;
    let failed = false;
    let failure: unknown;
    try {
      await this.options.task();
    } catch (error) {
      failed = true;
      failure = error;
    }
    try {
      if (this.isCurrent(generation)) {
        if (failed) {
          this.consecutiveFailures += 1;
          this.options.onError?.(failure, this.consecutiveFailures);
        } else {
          this.consecutiveFailures = 0;
          this.options.onSuccess?.();
        }
      }
    } finally {
      // A throwing callback must not leave the poller without its next run.
      this.inFlight = false;
      if (this.isCurrent(generation)) this.schedule(this.nextDelay());
    }
  }
}
