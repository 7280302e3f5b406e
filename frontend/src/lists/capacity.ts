// The recommended-size check shared by memos and to-dos; it only ever blocks adding in a panel.

export type CapacityLevel = 'ok' | 'near' | 'full';

export interface CapacityState {
  level: CapacityLevel;
  count: number;
  limit: number;
  remaining: number;
}

export function capacityState(count: number, limit: number, warningThreshold: number): CapacityState {
  const whole = Number.isFinite(count) ? Math.max(0, Math.floor(count)) : 0;
  const level: CapacityLevel = whole >= limit ? 'full' : whole >= warningThreshold ? 'near' : 'ok';
  return { level, count: whole, limit, remaining: Math.max(0, limit - whole) };
}
