// Preloading the images the avatar will likely need next, without competing with what is
// on screen: the likeliest at once, the whole catalogue two images per idle moment.
import type { PreloadPlan } from './composition';
import { browserTimers, type ImageLoader, type Timers } from './imageLoader';

export interface IdleScheduler {
  request(callback: () => void): unknown;
  cancel(handle: unknown): void;
}

const IDLE_TIMEOUT_MS = 2_000;
const NO_IDLE_CALLBACK_DELAY_MS = 250;
const IDLE_BATCH = 2;

type IdleHost = Partial<Pick<Window, 'requestIdleCallback' | 'cancelIdleCallback'>>;

export function browserIdleScheduler(
  timers: Timers = browserTimers,
  host: IdleHost | undefined = typeof window === 'undefined' ? undefined : window,
): IdleScheduler {
  const requestIdle = host?.requestIdleCallback;
  const cancelIdle = host?.cancelIdleCallback;
  if (typeof requestIdle === 'function' && typeof cancelIdle === 'function') {
    return {
      request: (callback) => requestIdle.call(host, () => callback(), { timeout: IDLE_TIMEOUT_MS }),
      cancel: (handle) => cancelIdle.call(host, handle as number),
    };
  }
  return {
    request: (callback) => timers.setTimeout(callback, NO_IDLE_CALLBACK_DELAY_MS),
    cancel: (handle) => timers.clearTimeout(handle),
  };
}

/** Runs the plan; the returned function stops it (loads already started run to their end). */
export function startPreload(plan: PreloadPlan, loader: ImageLoader, idle: IdleScheduler): () => void {
  let stopped = false;
  let pending: unknown = null;
  const load = (url: string) => loader.load(url);
  const queue = [...plan.idle];

  const idleStep = () => {
    pending = idle.request(async () => {
      pending = null;
      while (queue.length > 0 && loader.isLoaded(queue[0])) queue.shift();
      const batch = queue.splice(0, IDLE_BATCH);
      await Promise.allSettled(batch.map(load));
      if (!stopped && queue.length > 0) idleStep();
    });
  };

  void (async () => {
    await Promise.all(plan.immediate.map(load)).catch(() => undefined);
    if (stopped) return;
    await Promise.all(plan.next.map(load)).catch(() => undefined);
    if (stopped || queue.length === 0) return;
    idleStep();
  })();

  return () => {
    stopped = true;
    if (pending !== null) {
      idle.cancel(pending);
      pending = null;
    }
  };
}
