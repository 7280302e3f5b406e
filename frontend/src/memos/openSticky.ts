// Tearing a memo off into its own sticky-note window. Inside the shell the window is opened (or
// raised) by the shell; in a plain browser a pop-up stands in for it.

import type { ShellBridge } from '../shell/bridge';
import type { Memo } from './memoStore';

export const STICKY_OPEN_FAILED_TEXT = '포스트잇을 열지 못했어. 잠시 뒤 다시 눌러 줘!';

export interface StickyBubbleMessage {
  id: string;
  text: string;
  tone: 'yellow';
}

export interface OpenStickyDeps {
  /** The shell bridge, or null when the page runs without the shell. */
  bridge: ShellBridge | null;
  /** The speech bubble's passing-message operation (default duration). */
  showBubbleMessage: (message: StickyBubbleMessage) => void;
  now?: () => number;
  openWindow?: (url: string, target: string, features: string) => unknown;
}

export async function openSticky(memo: Memo, deps: OpenStickyDeps): Promise<void> {
  if (!deps.bridge) {
    const open = deps.openWindow ?? ((url, target, features) => window.open(url, target, features));
    open(`/?view=sticky&noteId=${encodeURIComponent(memo.id)}`, `sticky-${memo.id}`, 'popup,width=300,height=280');
    return;
  }
  try {
    await deps.bridge.invoke('open_sticky_note', { noteId: memo.id, alwaysOnTop: memo.pinned });
  } catch {
    const now = (deps.now ?? Date.now)();
    deps.showBubbleMessage({ id: `sticky-error-${now}`, text: STICKY_OPEN_FAILED_TEXT, tone: 'yellow' });
  }
}
