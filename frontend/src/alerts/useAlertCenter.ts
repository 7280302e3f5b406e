// React bindings: one AlertCenter and one BubbleController for the life of the main view.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { BubbleController, type BubbleControllerOptions } from '../bubble/bubbleController';
import type { BubbleMessage } from '../bubble/bubbleMessage';
import { followTimeSteps } from '../util/followTimeSteps';
import { LOCAL_MINUTES } from '../util/timeSteps';
import { AlertCenter, type AlertCenterOptions, type AlertCenterSnapshot } from './alertCenter';

/**
 * The bubble of the main view. Its clock moves on at each minute while the view is mounted and
 * shown, and within a second after the computer wakes; the pending return-to-clock timer is
 * cancelled at unmount.
 */
export function useBubbleController(options: BubbleControllerOptions = {}): BubbleController {
  const [bubble] = useState(() => new BubbleController(options));
  const [now] = useState(() => options.now);
  useEffect(() => {
    const stopTicking = followTimeSteps(LOCAL_MINUTES, () => bubble.refreshClock(), now);
    // A minute that began between the first render and now.
    bubble.refreshClock();
    return () => {
      stopTicking();
      bubble.cancelReturnToClock();
    };
  }, [bubble, now]);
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
