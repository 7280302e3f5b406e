// Page boot: every window of the application loads the same page; its address decides whether
// it becomes the widget or one sticky note.
import { StrictMode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { StickyNoteView } from '../memos/StickyNoteView';
import type { ShellBridge } from '../shell/bridge';
import { documentPlatform } from '../shell/platform';
import { installShellGestures } from '../shell/shellGestures';
import { bootRoute, type BootRoute } from './bootRoute';
import type { MainFeatures } from './featureSeams';
import { MainWidgetView } from './MainWidgetView';

export interface BootEnvironment {
  address: Pick<Location, 'hash' | 'search'>;
  /** The element with id `root`. */
  root: HTMLElement | null;
  documentElement: HTMLElement;
  bridge: ShellBridge | null;
  features: MainFeatures;
  userAgent?: string;
}

export interface BootResult {
  route: BootRoute;
  /** The mounted root, or null when nothing was mounted. */
  root: Root | null;
  /** Unmounts the view and removes the shell's gestures (the page itself never needs to). */
  dispose(): void;
}

export function bootPage(environment: BootEnvironment): BootResult {
  const route = bootRoute(environment.address);
  const { documentElement } = environment;
  documentElement.setAttribute('data-platform', documentPlatform(environment.userAgent));
  documentElement.setAttribute('data-view', route.view === 'main' ? 'main' : 'sticky');

  // A sticky-note address whose id the shell would refuse mounts nothing: such a window is
  // never shown, and the shell's load watchdog removes it. Above all it never becomes a second
  // widget.
  if (!environment.root || route.view === 'invalid-sticky') return { route, root: null, dispose: () => undefined };

  // Drag regions and new-window links work the same in both views.
  const uninstallGestures = environment.bridge ? installShellGestures(environment.bridge) : () => undefined;
  const root = createRoot(environment.root);
  root.render(
    <StrictMode>
      {route.view === 'sticky' ? (
        <StickyNoteView noteId={route.noteId} bridge={environment.bridge} />
      ) : (
        <MainWidgetView bridge={environment.bridge} features={environment.features} />
      )}
    </StrictMode>,
  );
  return {
    route,
    root,
    dispose() {
      root.unmount();
      uninstallGestures();
    },
  };
}
