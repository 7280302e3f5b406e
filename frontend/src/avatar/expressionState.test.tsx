import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { createExpressionController, showTapExpression, useAvatarExpression, type ExpressionState } from './expressionState';
import { ManualTimers } from './testing/fakes';

function controllerSetup() {
  const timers = new ManualTimers();
  const states: ExpressionState[] = [];
  const controller = createExpressionController((state) => states.push(state), timers);
  return { timers, states, controller, last: () => states.at(-1) };
}

describe('expression state', () => {
  it('shows an expression for its duration, then returns to idle', () => {
    const { timers, controller, last } = controllerSetup();
    controller.setExpression('sad', 3_000);
    expect(last()).toEqual({ expression: 'sad', expressionOverlay: null });
    timers.advance(2_999);
    expect(last()?.expression).toBe('sad');
    timers.advance(1);
    expect(last()).toEqual({ expression: 'idle', expressionOverlay: null });
  });

  it('uses 2,200 ms for an expression and 3,000 ms for an overlay by default', () => {
    const { timers, controller, last } = controllerSetup();
    controller.setExpression('happy');
    timers.advance(2_200);
    expect(last()?.expression).toBe('idle');
    controller.showExpressionOverlay({ mouth: '/m.png' });
    timers.advance(2_999);
    expect(last()?.expressionOverlay).toEqual({ mouth: '/m.png' });
    timers.advance(1);
    expect(last()?.expressionOverlay).toBeNull();
  });

  it('lets the later call win with one timer: a tap replaces "happy", "happy" clears a tap overlay', () => {
    const { timers, controller, last } = controllerSetup();
    controller.setExpression('happy', 3_000);
    timers.advance(2_000);
    controller.showExpressionOverlay({ eyes: '/e.png' }, 3_000);
    expect(last()).toEqual({ expression: 'idle', expressionOverlay: { eyes: '/e.png' } });
    timers.advance(1_000);
    // The first timer was cancelled: the overlay is still there.
    expect(last()?.expressionOverlay).toEqual({ eyes: '/e.png' });
    controller.setExpression('happy', 3_000);
    expect(last()).toEqual({ expression: 'happy', expressionOverlay: null });
    timers.advance(2_999);
    expect(last()?.expression).toBe('happy');
    expect(timers.pendingCount).toBe(1);
  });

  it('cancels its timer when the view goes away', () => {
    const timers = new ManualTimers();
    const { result, unmount } = renderHook(() => useAvatarExpression(timers));
    act(() => result.current.setExpression('closed', 1_000));
    expect(result.current.expression).toBe('closed');
    unmount();
    expect(timers.pendingCount).toBe(0);
  });
});

describe('showTapExpression', () => {
  it('does nothing before a growth stage is known', () => {
    const shown: unknown[] = [];
    expect(
      showTapExpression(
        null,
        [],
        [],
        () => 0,
        (overlay, ms) => shown.push([overlay, ms]),
      ),
    ).toBe(false);
    expect(shown).toEqual([]);
  });

  it('shows the drawn overlay for 3,000 ms', () => {
    const shown: unknown[] = [];
    expect(
      showTapExpression(
        '14',
        [],
        [],
        () => 0,
        (overlay, ms) => shown.push([overlay, ms]),
      ),
    ).toBe(true);
    expect(shown).toEqual([[{ eyesAssetId: null, mouthAssetId: null }, 3_000]]);
  });
});
