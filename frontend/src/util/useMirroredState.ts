// State with a mirror: the setter updates both, so timers, pollers and listeners set up once
// read the current value through the mirror instead of one captured at mount.

import { useCallback, useRef, useState, type RefObject } from 'react';

export function useMirroredState<T>(initial: T | (() => T)): [T, (next: T) => void, RefObject<T>] {
  const [value, setValue] = useState(initial);
  const mirror = useRef(value);
  const set = useCallback((next: T) => {
    mirror.current = next;
    setValue(next);
  }, []);
  return [value, set, mirror];
}
