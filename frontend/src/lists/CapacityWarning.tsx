// The line under a list panel's compose form once the list nears or reaches its recommended size.

import type { CapacityState } from './capacity';

export interface CapacityWarningProps {
  capacity: CapacityState;
  /** The sentences for "near" and "full"; each panel names its own entries. */
  near: (remaining: number) => string;
  full: (limit: number) => string;
}

export function CapacityWarning({ capacity, near, full }: CapacityWarningProps) {
  if (capacity.level === 'ok') return null;
  return (
    <p className="capacity-warning" role="status" data-level={capacity.level}>
      {capacity.level === 'near' ? near(capacity.remaining) : full(capacity.limit)}
    </p>
  );
}
