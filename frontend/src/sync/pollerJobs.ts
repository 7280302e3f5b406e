// The main view's four pollers with their intervals, and how one is hosted: started with an
// immediate run, woken by the wake hooks, stopped with its hooks detached.
import { useEffect, useRef, type RefObject } from 'react';
import { BackoffPoller, type PollerScheduler } from './backoffPoller';
import { attachPollerWakeHooks, type WakeHookEnvironment } from './wakeHooks';

export interface PollerJobDefinition {
  name: string;
  baseIntervalMs: number;
  maxIntervalMs: number;
}

export const AVATAR_CATALOG_JOB: PollerJobDefinition = {
  name: 'avatar-catalogue',
  baseIntervalMs: 300_000,
  maxIntervalMs: 1_800_000,
};
export const COMMUNITY_JOB: PollerJobDefinition = { name: 'community', baseIntervalMs: 120_000, maxIntervalMs: 600_000 };
export const SNAPSHOT_JOB: PollerJobDefinition = { name: 'snapshot', baseIntervalMs: 60_000, maxIntervalMs: 300_000 };
export const REPLY_JOB: PollerJobDefinition = { name: 'reply', baseIntervalMs: 120_000, maxIntervalMs: 600_000 };

export interface PollerHostOptions {
  scheduler?: PollerScheduler;
  now?: () => number;
  wake?: WakeHookEnvironment;
}

export interface RunningPollerJob {
  poller: BackoffPoller;
  stop(): void;
}

/** Creates the poller, starts it with a run at once and wires the wake sources to it. */
export function startPollerJob(
  definition: PollerJobDefinition,
  task: () => Promise<unknown>,
  options: PollerHostOptions = {},
): RunningPollerJob {
  const poller = new BackoffPoller({
    baseIntervalMs: definition.baseIntervalMs,
    maxIntervalMs: definition.maxIntervalMs,
    task,
    scheduler: options.scheduler,
    now: options.now,
  });
  poller.start({ immediate: true });
  const detach = attachPollerWakeHooks(poller, { now: options.now, ...options.wake });
  return {
    poller,
    stop() {
      detach();
      poller.stop();
    },
  };
}

/**
 * Hosts one poller while `task` is given; a change of `key` replaces it by a fresh one (new
 * failure count, first run at once). The task is read through a reference, so a new function
 * each render does not restart anything. The returned reference holds the running poller.
 */
export function usePollerJob(
  definition: PollerJobDefinition,
  task: (() => Promise<unknown>) | null,
  key: unknown = null,
  options: PollerHostOptions = {},
): RefObject<BackoffPoller | null> {
  const pollerRef = useRef<BackoffPoller | null>(null);
  const taskRef = useRef(task);
  const optionsRef = useRef(options);
  useEffect(() => {
    taskRef.current = task;
  });
  const enabled = task !== null;
  useEffect(() => {
    if (!enabled) return undefined;
    const job = startPollerJob(
      definition,
      async () => {
        const current = taskRef.current;
        if (current) await current();
      },
      optionsRef.current,
    );
    pollerRef.current = job.poller;
    return () => {
      job.stop();
      if (pollerRef.current === job.poller) pollerRef.current = null;
    };
  }, [definition, enabled, key]);
  return pollerRef;
}
