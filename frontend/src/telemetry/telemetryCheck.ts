// One check of the anonymous statistics: a heartbeat at most once a day or on a new version
// while they are on, one opt-out after switching them off. Failures stay silent; nothing is
// stored then and the next check tries again.

import { sendTelemetry } from '../service/endpoints';
import type { TelemetryAnswer, TelemetryReport } from '../service/wire';
import type { ShellBridge } from '../shell/bridge';
import { platformName } from '../shell/platform';
import type { StorageLike } from '../storage/pageStorage';
import { pageStorage } from '../storage/pageStorage';
import {
  cryptoRandomBytes,
  ensureTelemetryState,
  isTelemetryDue,
  readTelemetryState,
  writeTelemetryState,
  type RandomBytes,
} from './telemetryState';

export interface TelemetryCheckDeps {
  /** False once the setting changed again or the view went away: the answer is then not stored. */
  isCurrent?: () => boolean;
  storage?: StorageLike | null;
  now?: () => number;
  randomBytes?: RandomBytes;
  userAgent?: string;
}

function recordedTime(answer: TelemetryAnswer | null | undefined, fallback: number): number {
  const recordedAt = answer?.recordedAt;
  return typeof recordedAt === 'number' && Number.isFinite(recordedAt) && recordedAt >= 0 ? recordedAt : fallback;
}

export async function runTelemetryCheck(
  bridge: ShellBridge | null,
  anonymousTelemetry: boolean,
  deps: TelemetryCheckDeps = {},
): Promise<void> {
  if (!bridge) return;
  const isCurrent = deps.isCurrent ?? (() => true);
  const storage = deps.storage === undefined ? pageStorage() : deps.storage;
  const now = deps.now ?? Date.now;
  try {
    const version = await bridge.invoke('app.version');
    if (typeof version !== 'string' || version === '') return;
    const platform = platformName(deps.userAgent);

    if (!anonymousTelemetry) {
      const state = readTelemetryState(storage);
      if (!state || !state.lastReportedAt) return;
      // An opt-out already went out after the last heartbeat.
      if (state.optedOutAt !== undefined && state.optedOutAt >= state.lastReportedAt) return;
      const report: TelemetryReport = { event: 'opt_out', installId: state.installId, platform, version };
      await sendTelemetry(bridge, report);
      if (!isCurrent()) return;
      writeTelemetryState({ ...state, optedOutAt: now() }, storage);
      return;
    }

    const state = ensureTelemetryState(storage, deps.randomBytes ?? cryptoRandomBytes);
    if (!isTelemetryDue(state, now(), version)) return;
    const report: TelemetryReport = { event: 'heartbeat', installId: state.installId, platform, version };
    const answer = await sendTelemetry(bridge, report);
    if (!isCurrent()) return;
    writeTelemetryState(
      { installId: state.installId, lastReportedAt: recordedTime(answer, now()), lastReportedVersion: version },
      storage,
    );
  } catch {
    // Statistics never bother the user; the next start or the next switch tries again.
  }
}

/** The check in the form the main view calls it. */
export function checkAnonymousTelemetry(options: {
  bridge: ShellBridge | null;
  enabled: boolean;
  isCurrent: () => boolean;
}): Promise<void> {
  return runTelemetryCheck(options.bridge, options.enabled, { isCurrent: options.isCurrent });
}
