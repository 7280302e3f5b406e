// Anonymous statistics, inside the shell only: one step at mount and on every change of the
// setting; a step that was superseded stores nothing.

import { useEffect } from 'react';
import type { ShellBridge } from '../shell/bridge';
import type { MainFeatures } from './featureSeams';

export function useTelemetryStep(
  bridge: ShellBridge | null,
  runTelemetryCheck: MainFeatures['runTelemetryCheck'],
  enabled: boolean,
): void {
  useEffect(() => {
    if (!bridge || !runTelemetryCheck) return undefined;
    let current = true;
    runTelemetryCheck({ bridge, enabled, isCurrent: () => current }).catch(() => undefined);
    return () => {
      current = false;
    };
  }, [bridge, runTelemetryCheck, enabled]);
}
