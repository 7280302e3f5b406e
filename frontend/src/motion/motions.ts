// The page's motions, one entry per keyframes of the look. What each level looks like is in
// the stylesheet beside the element it moves (the `data-{name}-step` rules).
import { alternating, oneWay, thereAndBack, type SteppedMotion } from './steppedMotion';

/** Bubble spark: at half opacity 0.25 and scale 0.7; 1.2 s in 2 steps. */
export const BUBBLE_TWINKLE = thereAndBack('twinkle', 1200, 2);
/** The player's loading mark: the same twinkle in 1 s. */
export const LOADING_TWINKLE = thereAndBack('twinkle', 1000, 2);
/** Reply button: 4px up at half, 1.2 s in 2 steps, and a brighter, wider glow at half, 1 s in 2 steps. */
export const MESSAGE_HOP = thereAndBack('message-hop', 1200, 2);
export const MESSAGE_NEON = thereAndBack('message-neon', 1000, 2);
/** Attention bubbles: brighter with a wider glow at half; 1.35 s in 3 steps. */
export const ALERT_BORDER_GLOW = thereAndBack('alert-border-glow', 1350, 3);
/** Scene sparkles: 8px up and opacity 0.45 at half; 2.7 s in 4 steps. */
export const FLOATY = thereAndBack('floaty', 2700, 4);
/** The second sparkle runs this far ahead of the first. */
export const SECOND_SPARKLE_DELAY_MS = -800;
/** The playing record: one turn in 12 steps of 30 degrees, 2.5 s. */
export const SPIN = oneWay('spin', 2500, 12);
/** Live dot: opacity 0.35 and scale 0.8 at half; 1 s in 2 steps. */
export const LIVE_PULSE = thereAndBack('live-pulse', 1000, 2);
/** Room lights: opacity 0.3 towards 1 in 2 steps of 1.45 s, back and forth. */
export const BACKGROUND_SPARKLE = alternating('background-sparkle', 1450, 2);
/** Subway window lights: 156px to the left in 6 steps of 1.8 s. */
export const SUBWAY_WINDOW_RUSH = oneWay('subway-window-rush', 1800, 6);
/** Idle avatar: eyes closed from 46 % to 48 % of a 5.6 s cycle (2,576 ms to 2,688 ms). */
export const BLINK: SteppedMotion = {
  name: 'blink',
  cycleMs: 5600,
  frames: [
    { startMs: 0, level: 0 },
    { startMs: 2576, level: 1 },
    { startMs: 2688, level: 0 },
  ],
};

export const REPLY_BUTTON_MOTIONS = [MESSAGE_HOP, MESSAGE_NEON] as const;
