// The current window's operations and the launch-at-login plug-in, as the shell's built-in
// operation table names them. Every call rejects with the shell's sentence on failure.

import { stopWhenSettled, type ShellBridge } from './bridge';

export const WINDOW_OPERATIONS = {
  hide: 'window.hide',
  startResizeDragging: 'window.start_resize_dragging',
} as const;

export const AUTOSTART_OPERATIONS = {
  isEnabled: 'autostart.is_enabled',
  enable: 'autostart.enable',
  disable: 'autostart.disable',
} as const;

/**
 * The shell event that tells a window a close was asked for. The native window-event handler
 * already turns a close of `main` into hiding it; this lets the page do the same should the
 * event reach it (the shell sends it only to windows that listen).
 */
export const CLOSE_REQUESTED_EVENT = 'window-close-requested';

export function hideCurrentWindow(bridge: ShellBridge): Promise<unknown> {
  return bridge.invoke(WINDOW_OPERATIONS.hide);
}

/** The resize drag from the window's south-east corner. */
export function startResizeDragging(bridge: ShellBridge): Promise<unknown> {
  return bridge.invoke(WINDOW_OPERATIONS.startResizeDragging);
}

export function setWindowOpacity(bridge: ShellBridge, opacity: number): Promise<unknown> {
  return bridge.invoke('set_window_opacity', { opacity });
}

export function setCurrentWindowAlwaysOnTop(bridge: ShellBridge, enabled: boolean): Promise<unknown> {
  return bridge.invoke('set_current_window_always_on_top', { enabled });
}

/** True only for a plain true answer. */
export async function isAutostartEnabled(bridge: ShellBridge): Promise<boolean> {
  return (await bridge.invoke(AUTOSTART_OPERATIONS.isEnabled)) === true;
}

export function setAutostartEnabled(bridge: ShellBridge, enabled: boolean): Promise<unknown> {
  return bridge.invoke(enabled ? AUTOSTART_OPERATIONS.enable : AUTOSTART_OPERATIONS.disable);
}

/**
 * Subscribes to close requests of the current window. The returned stop may be called before
 * the subscription has settled; it then ends it as soon as it does. A refused subscription is
 * dropped.
 */
export function listenCloseRequested(bridge: ShellBridge, handler: () => void): () => void {
  return stopWhenSettled(bridge.listen(CLOSE_REQUESTED_EVENT, () => handler()));
}
