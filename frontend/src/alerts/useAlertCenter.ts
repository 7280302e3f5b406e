// React bindings: one AlertCenter and one BubbleController for the life of the main view.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { BubbleController, type BubbleControllerOptions } from '../bubble/bubbleController';
import type { BubbleMessage } from '../bubble/bubbleMessage';
import { startVisibleInterval } from '../util/visibleInterval';
import { AlertCenter, type AlertCenterOptions, type AlertCenterSnapshot } from './alertCenter';

/**
 * The bubble of the main view. Its clock ticks once a second while the view is mounted and shown;
 * the pending return-to-clock timer is cancelled at unmount.
 */
export function useBubbleController(options: BubbleControllerOptions = {}): BubbleController {
  const [bubble] = useState(() => new BubbleController(options));
  useEffect(() => {
    const stopTicking = startVisibleInterval(() => bubble.refreshClock(), 1000);
    return () => {
      stopTicking();
      bubble.cancelReturnToClock();
    };
  }, [bubble]);
  return bubble;
}

export function useBubbleMessage(bubble: BubbleController): BubbleMessage {
  return useSyncExternalStore(bubble.subscribe, bubble.getMessage);
}

/**
 * The alert center of the main view, built once. Its callbacks are kept from the first render,
 * so they must read current values through references (the view's mirrors).
 */
export function useAlertCenter(options: Omit<AlertCenterOptions, 'bubble'>, bubble: BubbleController) {
  const [center] = useState(() => new AlertCenter({ ...options, bubble }));
  const snapshot: AlertCenterSnapshot = useSyncExternalStore(center.subscribe, center.getSnapshot);
  return { center, ...snapshot };
}
