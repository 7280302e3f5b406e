// The avatar's expression state: a named expression or a tap overlay for a while, then back
// to idle. Both operations share one timer, so the later call always wins.
import { useCallback, useEffect, useRef, useState } from 'react';
import { pickTapExpression, type RandomSource } from './expressions';
import { browserTimers, type Timers } from './imageLoader';
import type { Age14Asset, AvatarAsset, Expression, ExpressionOverlay, GrowthStage } from './types';

export const DEFAULT_EXPRESSION_MS = 2_200;
export const DEFAULT_OVERLAY_MS = 3_000;
export const TAP_OVERLAY_MS = 3_000;

export interface ExpressionState {
  expression: Expression;
  expressionOverlay: ExpressionOverlay | null;
}

export const RESTING_EXPRESSION: ExpressionState = { expression: 'idle', expressionOverlay: null };

export interface ExpressionController {
  setExpression(expression: Expression, durationMs?: number): void;
  showExpressionOverlay(overlay: ExpressionOverlay, durationMs?: number): void;
  cancel(): void;
}

export function createExpressionController(
  apply: (state: ExpressionState) => void,
  timers: Timers = browserTimers,
): ExpressionController {
  let timer: unknown = null;
  const cancel = () => {
    if (timer !== null) {
      timers.clearTimeout(timer);
      timer = null;
    }
  };
  const showFor = (state: ExpressionState, durationMs: number) => {
    cancel();
    apply(state);
    timer = timers.setTimeout(() => {
      timer = null;
      apply(RESTING_EXPRESSION);
    }, durationMs);
  };
  return {
    setExpression: (expression, durationMs = DEFAULT_EXPRESSION_MS) =>
      showFor({ expression, expressionOverlay: null }, durationMs),
    showExpressionOverlay: (overlay, durationMs = DEFAULT_OVERLAY_MS) =>
      showFor({ expression: 'idle', expressionOverlay: overlay }, durationMs),
    cancel,
  };
}

/** The expression state of the main view; the timer is cancelled when the view goes away. */
export function useAvatarExpression(timers?: Timers): ExpressionState & Omit<ExpressionController, 'cancel'> {
  const [state, setState] = useState<ExpressionState>(RESTING_EXPRESSION);
  const controller = useRef<ExpressionController | null>(null);
  if (controller.current === null) controller.current = createExpressionController(setState, timers);
  useEffect(() => () => controller.current?.cancel(), []);
  const setExpression = useCallback<ExpressionController['setExpression']>(
    (expression, durationMs) => controller.current?.setExpression(expression, durationMs),
    [],
  );
  const showExpressionOverlay = useCallback<ExpressionController['showExpressionOverlay']>(
    (overlay, durationMs) => controller.current?.showExpressionOverlay(overlay, durationMs),
    [],
  );
  return { ...state, setExpression, showExpressionOverlay };
}

/**
 * A tap on the avatar: a random expression for three seconds. Returns false when no growth
 * stage is known yet (nothing happens), true when the overlay is shown.
 */
export function showTapExpression(
  stage: GrowthStage | null | undefined,
  assets: readonly AvatarAsset[],
  age14Assets: readonly Age14Asset[],
  random: RandomSource,
  showExpressionOverlay: ExpressionController['showExpressionOverlay'],
): boolean {
  if (!stage) return false;
  showExpressionOverlay(pickTapExpression(stage, assets, age14Assets, random), TAP_OVERLAY_MS);
  return true;
}
