// The widget's floating panels: at most one open at a time.

import { useCallback, useEffect, useState } from 'react';

export type PanelId = 'memo' | 'todo' | 'settings' | 'alerts' | 'playlist';

export function usePanels() {
  const [openPanel, setOpenPanel] = useState<PanelId | null>(null);
  const closePanel = useCallback(() => setOpenPanel(null), []);
  /** Opens the panel, or closes it when it is the one open. */
  const togglePanel = useCallback((panel: PanelId) => setOpenPanel((current) => (current === panel ? null : panel)), []);
  return { openPanel, setOpenPanel, closePanel, togglePanel };
}

/** Escape closes the open panel. */
export function useEscapeClosesPanel(closePanel: () => void): void {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') closePanel();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [closePanel]);
}
