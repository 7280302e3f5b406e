// The update check's label for the settings panel, from the timer that runs it for the life of
// the view.

import { useEffect, useState } from 'react';
import type { ShellBridge } from '../shell/bridge';
import type { MainFeatures } from './featureSeams';
import { scheduleUpdateCheck, UPDATE_PENDING_LABEL } from './updateSchedule';

export function useUpdateLabel(bridge: ShellBridge | null, runSelfUpdate: MainFeatures['runSelfUpdate']): string {
  const [updateLabel, setUpdateLabel] = useState(UPDATE_PENDING_LABEL);
  useEffect(() => scheduleUpdateCheck({ bridge, runSelfUpdate, setLabel: setUpdateLabel }), [bridge, runSelfUpdate]);
  return updateLabel;
}
