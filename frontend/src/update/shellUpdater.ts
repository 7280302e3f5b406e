// The self-update run through the shell's updater and process operations.
//
// What the page expects of the shell (the native side implements exactly this):
// - "updater.check", no arguments: resolves null when the update endpoint offers nothing newer
//   than the running version, else an object whose `version` (text) names the offered update.
//   Rejects with a sentence when the check fails.
// - "updater.download_and_install", no arguments: downloads the update the last check offered,
//   verifies its signature, installs it, and only then resolves (null). While it runs, the shell
//   emits the event "updater-progress" to the calling window, every one of them before the
//   operation resolves, in this order:
//     {"event": "Started", "contentLength": <bytes, or null when unknown>}   once
//     {"event": "Progress", "chunkLength": <bytes of this chunk>}           per chunk received
//     {"event": "Finished"}                                                  once, download complete
//   Rejects with a sentence on any failure: no offered update, download, signature, install.
// - "process.restart", no arguments: restarts the program (it does not return when it works).

import type { ShellBridge } from '../shell/bridge';
import { formatUpdateLabel, runSelfUpdate, type AvailableUpdate, type UpdateCheck } from './selfUpdate';
import { isRecord } from '../util/records';

export const UPDATER_PROGRESS_EVENT = 'updater-progress';
export const UPDATE_ANSWER_ERROR = '업데이트 정보를 읽을 수 없어요.';

export function shellUpdateCheck(bridge: ShellBridge): UpdateCheck {
  return async () => {
    const answer = await bridge.invoke('updater.check');
    if (answer === null || answer === undefined) return null;
    if (!isRecord(answer) || typeof answer.version !== 'string' || answer.version === '') {
      throw new Error(UPDATE_ANSWER_ERROR);
    }
    const update: AvailableUpdate = {
      version: answer.version,
      async downloadAndInstall(onEvent) {
        let unlisten: (() => void) | null = null;
        try {
          unlisten = await bridge.listen(UPDATER_PROGRESS_EVENT, onEvent);
        } catch {
          // Progress is only shown; the install goes on without it.
        }
        try {
          await bridge.invoke('updater.download_and_install');
        } finally {
          unlisten?.();
        }
      },
    };
    return update;
  };
}

export function shellRelaunch(bridge: ShellBridge): () => Promise<void> {
  return async () => {
    await bridge.invoke('process.restart');
  };
}

/** One run as the main view's update timer starts it; rejects when any step failed. */
export async function runShellSelfUpdate(options: {
  bridge: ShellBridge;
  currentVersion: string;
  showLabel: (label: string) => void;
}): Promise<void> {
  const { bridge, currentVersion, showLabel } = options;
  await runSelfUpdate(shellUpdateCheck(bridge), shellRelaunch(bridge), (progress) =>
    showLabel(formatUpdateLabel(progress, currentVersion)),
  );
}
