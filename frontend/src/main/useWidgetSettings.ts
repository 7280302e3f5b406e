// The settings record of the main view: loaded at mount, saved on every change (so the normalised
// record is written back at once), and completed by the access code from secure storage.

import { useCallback, useEffect, useState } from 'react';
import type { DesktopSettings } from '../settings/desktopSettings';
import { createSettingsStore } from '../settings/settingsStore';
import type { ShellBridge } from '../shell/bridge';
import { useMirroredState } from '../util/useMirroredState';

export function useWidgetSettings(bridge: ShellBridge | null) {
  const [settingsStore] = useState(() => createSettingsStore({ bridge }));
  const [settings, setSettings, settingsRef] = useMirroredState<DesktopSettings>(() => settingsStore.loadSettings());

  const updateSettings = useCallback(
    (patch: Partial<DesktopSettings>) => setSettings({ ...settingsRef.current, ...patch }),
    [setSettings, settingsRef],
  );

  useEffect(() => {
    settingsStore.saveSettings(settings);
  }, [settingsStore, settings]);

  // The access code arrives from secure storage after the first render.
  useEffect(() => {
    let current = true;
    void settingsStore.loadAccessCode().then((code) => {
      if (current && code !== settingsRef.current.messageAccessCode) updateSettings({ messageAccessCode: code });
    });
    return () => {
      current = false;
    };
  }, [settingsStore, settingsRef, updateSettings]);

  return { settings, settingsRef, updateSettings };
}
