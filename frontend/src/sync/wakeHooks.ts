// Wakes a poller whose next run is overdue: window focus, the page turning visible and the
// shell's periodic sync request. A poller that is on schedule is left alone.
import { createShellBridge, hasShellBridge, stopWhenSettled, type ShellBridge } from '../shell/bridge';

export const SYNC_REQUEST_EVENT = 'desktop-sync-request';

export interface WakeablePoller {
  wakeIfDue(now?: number): boolean;
}

export interface WakeHookEnvironment {
  /** Receives "focus"; default the page window. */
  window?: Pick<Window, 'addEventListener' | 'removeEventListener'>;
  /** Receives "visibilitychange"; default the page document. */
  document?: Pick<Document, 'addEventListener' | 'removeEventListener' | 'visibilityState'>;
  /** The shell bridge; null outside the shell, where no sync request ever arrives. */
  bridge?: ShellBridge | null;
  now?: () => number;
}

export function attachPollerWakeHooks(poller: WakeablePoller, environment: WakeHookEnvironment = {}): () => void {
  const target = environment.window ?? window;
  const doc = environment.document ?? document;
  const bridge = environment.bridge !== undefined ? environment.bridge : hasShellBridge() ? createShellBridge() : null;
  const now = environment.now ?? (() => Date.now());

  const wake = () => {
    poller.wakeIfDue(now());
  };
  const onVisibility = () => {
    if (doc.visibilityState === 'visible') wake();
  };

  target.addEventListener('focus', wake);
  doc.addEventListener('visibilitychange', onVisibility);

  let detached = false;
  const stopListening = bridge ? stopWhenSettled(bridge.listen(SYNC_REQUEST_EVENT, wake)) : () => undefined;

  return () => {
    if (detached) return;
    detached = true;
    target.removeEventListener('focus', wake);
    doc.removeEventListener('visibilitychange', onVisibility);
    stopListening();
  };
}
