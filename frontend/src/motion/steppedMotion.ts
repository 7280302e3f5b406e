// The step arithmetic of the page's pixel-art motions: which frame a looping motion shows at a
// given time and when it next changes. Pure functions, so the scheduler can wake only at changes.

/** From `startMs` into the cycle on, the element shows `level` (until the next frame starts). */
export interface MotionFrame {
  readonly startMs: number;
  readonly level: number;
}

/**
 * A motion that loops forever through frames. The level goes to the element as the data
 * attribute `data-{name}-step`; the stylesheet maps each level to what it looks like (level 0 is
 * the element's own style).
 */
export interface SteppedMotion {
  readonly name: string;
  readonly cycleMs: number;
  /** Sorted by start; the first starts at 0. */
  readonly frames: readonly MotionFrame[];
}

function evenFrames(name: string, cycleMs: number, levels: readonly number[]): SteppedMotion {
  const frameMs = cycleMs / levels.length;
  return { name, cycleMs, frames: levels.map((level, index) => ({ startMs: index * frameMs, level })) };
}

function range(count: number): number[] {
  return Array.from({ length: count }, (_, index) => index);
}

/**
 * Keyframes at 0 %, 50 % (the peak) and 100 % with `steps(n)` timing: each half jumps in n
 * equal steps (at their ends), out to the peak and back. Level k shows k/n of the way to the peak:
 * 0, 1, ..., n-1, then n, n-1, ..., 1.
 */
export function thereAndBack(name: string, durationMs: number, steps: number): SteppedMotion {
  const out = range(steps);
  const back = range(steps).map((index) => steps - index);
  return evenFrames(name, durationMs, [...out, ...back]);
}

/** Keyframes from 0 % to 100 % with `steps(n)` timing: levels 0 to n-1 (level k is k/n of the way). */
export function oneWay(name: string, durationMs: number, steps: number): SteppedMotion {
  return evenFrames(name, durationMs, range(steps));
}

/**
 * `oneWay` with alternating direction: forward, then backward in the next run. One cycle is two
 * runs: 0, 1, ..., n-1, then n-1, ..., 1, 0 (the way back jumps at the ends of its steps too).
 */
export function alternating(name: string, durationMs: number, steps: number): SteppedMotion {
  const forward = range(steps);
  return evenFrames(name, 2 * durationMs, [...forward, ...[...forward].reverse()]);
}

/** Where a motion that started at `startMs` (with `delayMs`; negative runs ahead) is at `nowMs`. */
export interface MotionPosition {
  /** The frame's level, or null before a positive delay has passed (the element's own style). */
  level: number | null;
  /** When the shown frame ends. */
  nextChangeMs: number;
}

// Frame starts such as 11 x 2500/12 ms are not exact in floating point: a time that misses one by
// less than this counts as reaching it, so a timer set for a change never wakes to find none.
const TOLERANCE_MS = 1e-6;

export function motionPosition(motion: SteppedMotion, startMs: number, delayMs: number, nowMs: number): MotionPosition {
  const origin = startMs + delayMs;
  const elapsed = nowMs - origin + TOLERANCE_MS;
  if (elapsed < 0) return { level: null, nextChangeMs: origin };
  const cycle = Math.floor(elapsed / motion.cycleMs);
  const phase = elapsed - cycle * motion.cycleMs;
  const { frames } = motion;
  let index = frames.length - 1;
  while (index > 0 && frames[index].startMs > phase) index -= 1;
  const cycleStart = origin + cycle * motion.cycleMs;
  const nextStart = index + 1 < frames.length ? frames[index + 1].startMs : motion.cycleMs;
  return { level: frames[index].level, nextChangeMs: cycleStart + nextStart };
}
