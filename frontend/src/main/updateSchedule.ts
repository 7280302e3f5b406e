// The main view's update timer: the first run shortly after start, then every 6 hours, or
// 15 minutes after a failed run. Never two runs at once; nothing changes after stop.

import type { ShellBridge } from '../shell/bridge';
import { globalTimers, type Timers } from '../util/timers';
import type { UpdateRunOptions } from './featureSeams';

/** The page's own version, shown in the browser preview. */
export const PAGE_VERSION = '0.7.31';

export const UPDATE_FIRST_RUN_MS = 4_000;
export const UPDATE_INTERVAL_MS = 360 * 60_000;
export const UPDATE_RETRY_MS = 15 * 60_000;

export const UPDATE_PENDING_LABEL = '업데이트 확인 중…';
export const UPDATE_RETRY_LABEL = '자동 업데이트 재시도 예정';
export const PREVIEW_UPDATE_LABEL = `v${PAGE_VERSION} 웹 미리보기`;

export type UpdateTimers = Timers;

export interface UpdateScheduleOptions {
  /** Null in the browser preview: the first run only shows the preview label. */
  bridge: ShellBridge | null;
  /** Absent while the page is built without the self-update run: nothing is scheduled then. */
  runSelfUpdate?: (options: UpdateRunOptions) => Promise<void>;
  setLabel: (label: string) => void;
  timers?: UpdateTimers;
}

/** Starts the timer; returns the stop. */
export function scheduleUpdateCheck(options: UpdateScheduleOptions): () => void {
  const timers = options.timers ?? globalTimers;
  let stopped = false;
  let running = false;
  let timer: unknown = null;

  const schedule = (delay: number) => {
    timer = timers.setTimeout(() => {
      timer = null;
      void run();
    }, delay);
  };

  const run = async () => {
    if (stopped || running) return;
    const { bridge, runSelfUpdate } = options;
    if (!bridge) {
      options.setLabel(PREVIEW_UPDATE_LABEL);
      return;
    }
    if (!runSelfUpdate) return; // not scheduled without it
    running = true;
    try {
      const currentVersion = await bridge.invoke('app.version');
      if (typeof currentVersion !== 'string') throw new Error('no application version');
      if (stopped) return;
      await runSelfUpdate({
        bridge,
        currentVersion,
        showLabel: (label) => {
          if (!stopped) options.setLabel(label);
        },
      });
      if (stopped) return;
      schedule(UPDATE_INTERVAL_MS);
    } catch {
      if (stopped) return;
      options.setLabel(UPDATE_RETRY_LABEL);
      schedule(UPDATE_RETRY_MS);
    } finally {
      running = false;
    }
  };

  if (!options.bridge || options.runSelfUpdate) schedule(UPDATE_FIRST_RUN_MS);
  return () => {
    stopped = true;
    if (timer !== null) timers.clearTimeout(timer);
    timer = null;
  };
}
