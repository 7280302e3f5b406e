// Growth stage: "14" during the first seven days of a cycle on the service's clock.
import { AGE14_SPAN_MS } from './builtins';
import type { GrowthClock, GrowthStage } from './types';

export function growthStage(clock: GrowthClock, serverNowMs: number): GrowthStage {
  return serverNowMs + clock.clockOffsetMs - clock.cycleStartedAt < AGE14_SPAN_MS ? '14' : '18';
}
