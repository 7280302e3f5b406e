// Gestures the shell offers every page of the application: a primary press directly on an
// element marked as a drag region moves the window, and link clicks that would open a new
// window go to the system's URL opener (which admits only what its scope allows).
import type { ShellBridge } from './bridge';

export const DRAG_REGION_ATTRIBUTE = 'data-plumoki-drag-region';

const OPENABLE_SCHEMES = new Set(['http:', 'https:', 'mailto:', 'tel:']);

export function isDragRegionPress(event: MouseEvent): boolean {
  const target = event.target;
  return (
    event.button === 0 &&
    target instanceof Element &&
    target.hasAttribute(DRAG_REGION_ATTRIBUTE) &&
    target.getAttribute(DRAG_REGION_ATTRIBUTE) !== 'false'
  );
}

// The link a click hands to the opener, or null when the web view keeps the click.
export function linkForOpener(event: MouseEvent): string | null {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return null;
  const target = event.target instanceof Element ? event.target.closest('a') : null;
  if (!target || !target.href) return null;
  if (target.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return null;
  let url: URL;
  try {
    url = new URL(target.href);
  } catch {
    return null;
  }
  return OPENABLE_SCHEMES.has(url.protocol) ? url.href : null;
}

export function installShellGestures(bridge: ShellBridge, root: Window = window): () => void {
  const onMouseDown = (event: MouseEvent) => {
    if (!isDragRegionPress(event)) return;
    event.preventDefault();
    bridge.invoke('window.start_dragging').catch(() => undefined);
  };
  // Runs after the page's own handlers (bubble phase on the window), so a handled click stays handled.
  const onClick = (event: MouseEvent) => {
    const url = linkForOpener(event);
    if (url === null) return;
    event.preventDefault();
    bridge.invoke('opener.open_url', { url }).catch(() => undefined);
  };
  root.addEventListener('mousedown', onMouseDown);
  root.addEventListener('click', onClick);
  return () => {
    root.removeEventListener('mousedown', onMouseDown);
    root.removeEventListener('click', onClick);
  };
}
