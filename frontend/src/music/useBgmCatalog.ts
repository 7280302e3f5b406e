// The main view's one request for the music catalogue at mount. Until it has been answered the
// player holds the built-in list and knows that a better one may still come.

import { useEffect, useState } from 'react';
import { fetchBgmCatalog } from '../service/endpoints';
import type { ShellBridge } from '../shell/bridge';
import { acceptBgmCatalog, fallbackBgmCatalog, type BgmCatalog } from './catalog';

export interface BgmCatalogState {
  catalog: BgmCatalog;
  /** True while the service's catalogue has not yet arrived or failed. */
  pending: boolean;
}

/**
 * Asks the service once; an answer that is not a usable catalogue is treated like a failed
 * request and the built-in list stays.
 */
export function useBgmCatalog(
  bridge: ShellBridge | null,
  fetchCatalog: (bridge: ShellBridge | null) => Promise<unknown> = fetchBgmCatalog,
): BgmCatalogState {
  const [state, setState] = useState<BgmCatalogState>({ catalog: fallbackBgmCatalog, pending: true });
  useEffect(() => {
    let active = true;
    fetchCatalog(bridge)
      .then(
        (answer) => acceptBgmCatalog(answer),
        () => null,
      )
      .then((accepted) => {
        if (!active) return;
        setState((previous) => ({ catalog: accepted ?? previous.catalog, pending: false }));
      });
    return () => {
      active = false;
    };
  }, [bridge, fetchCatalog]);
  return state;
}
