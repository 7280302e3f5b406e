import { describe, expect, it } from 'vitest';
import { createMotionScheduler, type SchedulerHost } from './motionScheduler';
import { BLINK, FLOATY } from './motions';

/** A host with a hand-moved clock: the timer fires only when the test advances past it. */
function fakeHost() {
  let now = 1000;
  let timer: { at: number; callback: () => void } | null = null;
  let hidden = false;
  let reduced = false;
  let watcher = () => {};
  const wakes: number[] = [];
  const host: SchedulerHost = {
    now: () => now,
    setTimer(callback, delayMs) {
      timer = { at: now + delayMs, callback };
      return timer;
    },
    clearTimer(handle) {
      if (timer === handle) timer = null;
    },
    isHidden: () => hidden,
    prefersReducedMotion: () => reduced,
    watch(callback) {
      watcher = callback;
    },
  };
  return {
    host,
    wakes,
    get armed() {
      return timer?.at ?? null;
    },
    advanceTo(ms: number) {
      while (timer && timer.at <= ms) {
        const due = timer;
        timer = null;
        now = due.at;
        wakes.push(now);
        due.callback();
      }
      now = ms;
    },
    setHidden(value: boolean) {
      hidden = value;
      watcher();
    },
    setReduced(value: boolean) {
      reduced = value;
      watcher();
    },
  };
}

const step = (element: Element, name: string) => element.getAttribute(`data-${name}-step`);

describe('the motion scheduler', () => {
  it('writes each level at its step time and wakes only at changes, for every motion on one timer', () => {
    const fake = fakeHost();
    const scheduler = createMotionScheduler(fake.host);
    const first = document.createElement('span');
    const second = document.createElement('span');
    scheduler.play(first, [FLOATY]);
    scheduler.play(second, [FLOATY], { delayMs: -800 });
    expect([step(first, 'floaty'), step(second, 'floaty')]).toEqual(['0', '2']);

    const seen: [number, string | null, string | null][] = [];
    for (const at of [212.4, 212.5, 337.4, 337.5, 1350]) {
      fake.advanceTo(1000 + at);
      seen.push([at, step(first, 'floaty'), step(second, 'floaty')]);
    }
    expect(seen).toEqual([
      [212.4, '0', '2'],
      [212.5, '0', '3'], // the second's frame ends 1,012.5 ms into its cycle
      [337.4, '0', '3'],
      [337.5, '1', '3'],
      [1350, '4', '2'],
    ]);
    // 2.7 s of both sparkles: 8 changes each, none shared (the second is 0.8 s ahead), nothing else.
    fake.wakes.length = 0;
    fake.advanceTo(1000 + 2700 + 5000);
    const inOneCycle = fake.wakes.filter((at) => at > 1000 + 5000 && at <= 1000 + 5000 + 2700);
    expect(inOneCycle).toHaveLength(16);
  });

  it('starts motions begun in one task together, and a later one from its own start', async () => {
    const fake = fakeHost();
    const scheduler = createMotionScheduler(fake.host);
    const avatar = document.createElement('button');
    const sparkle = document.createElement('span');
    scheduler.play(sparkle, [FLOATY]);
    fake.advanceTo(1100); // still the same task: the start stays 1000
    scheduler.play(avatar, [BLINK]);
    fake.advanceTo(1000 + 2576);
    expect(step(avatar, 'blink')).toBe('1');

    await Promise.resolve();
    const later = document.createElement('button');
    scheduler.play(later, [BLINK]); // starts at 3576
    fake.advanceTo(3576 + 2575);
    expect(step(later, 'blink')).toBe('0');
    fake.advanceTo(3576 + 2576);
    expect(step(later, 'blink')).toBe('1');
  });

  it('sleeps while nothing runs and removes the level of a stopped motion', () => {
    const fake = fakeHost();
    const scheduler = createMotionScheduler(fake.host);
    const avatar = document.createElement('button');
    expect(fake.armed).toBeNull();
    const stop = scheduler.play(avatar, [BLINK]);
    expect(fake.armed).toBe(1000 + 2576);
    stop();
    expect(avatar.hasAttribute('data-blink-step')).toBe(false);
    expect(fake.armed).toBeNull();
  });

  it('stops waking while the document is hidden and goes on with the common clock when shown', () => {
    const fake = fakeHost();
    const scheduler = createMotionScheduler(fake.host);
    const sparkle = document.createElement('span');
    scheduler.play(sparkle, [FLOATY]);
    fake.setHidden(true);
    expect(fake.armed).toBeNull();
    fake.advanceTo(1000 + 10 * 2700 + 1400);
    expect(fake.wakes).toEqual([]);
    expect(step(sparkle, 'floaty')).toBe('0');
    fake.setHidden(false);
    expect(step(sparkle, 'floaty')).toBe('4');
    expect(fake.armed).toBe(1000 + 10 * 2700 + 1687.5);
  });

  it('with the system asking for reduced motion shows the own style and sleeps, then resumes in phase', () => {
    const fake = fakeHost();
    const scheduler = createMotionScheduler(fake.host);
    const sparkle = document.createElement('span');
    fake.setReduced(true);
    scheduler.play(sparkle, [FLOATY]);
    expect(sparkle.hasAttribute('data-floaty-step')).toBe(false);
    expect(fake.armed).toBeNull();
    fake.advanceTo(1000 + 1400);
    fake.setReduced(false);
    expect(step(sparkle, 'floaty')).toBe('4');
  });
});
