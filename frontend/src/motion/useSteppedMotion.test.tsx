import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { createMotionScheduler, type SchedulerHost } from './motionScheduler';
import { BLINK } from './motions';
import { ReducedMotionContext, useSteppedMotion } from './useSteppedMotion';

function manualHost(clock: { now: number }): SchedulerHost {
  return {
    now: () => clock.now,
    setTimer: () => null,
    clearTimer: () => {},
    isHidden: () => false,
    prefersReducedMotion: () => false,
    watch: () => {},
  };
}

describe('useSteppedMotion', () => {
  const clock = { now: 0 };
  const scheduler = createMotionScheduler(manualHost(clock));

  function Eyes({ idle }: { idle: boolean }) {
    const ref = useSteppedMotion<HTMLDivElement>(BLINK, { active: idle, scheduler });
    return <div ref={ref} data-testid="eyes" />;
  }

  const tree = (reduced: boolean, idle: boolean) => (
    <ReducedMotionContext.Provider value={reduced}>
      <Eyes idle={idle} />
    </ReducedMotionContext.Provider>
  );

  it('runs while active, restarts when turned on again, and shows the own style with reduced motion', async () => {
    clock.now = 10_000;
    const view = render(tree(false, true));
    const eyes = view.getByTestId('eyes');
    expect(eyes.getAttribute('data-blink-step')).toBe('0');

    view.rerender(tree(true, true));
    expect(eyes.hasAttribute('data-blink-step')).toBe(false);

    await Promise.resolve(); // a later task: a new start
    clock.now = 20_000;
    view.rerender(tree(false, true));
    clock.now = 20_000 + 2576;
    view.rerender(tree(false, false));
    expect(eyes.hasAttribute('data-blink-step')).toBe(false);
    await Promise.resolve();
    view.rerender(tree(false, true)); // idle again at 22,576: the cycle starts anew, eyes open
    expect(eyes.getAttribute('data-blink-step')).toBe('0');
    view.unmount();
  });
});
