// The service's clock, estimated once a second from the local clock and the offset the last
// community sync measured (the bubble's clock ticks on its own).

import { useCallback, useEffect, useRef, useState } from 'react';

export function useServerClock() {
  const [serverNow, setServerNow] = useState(() => Date.now());
  const serverClockOffsetMs = useRef(0);
  const setServerClock = useCallback((now: number, offsetMs: number) => {
    serverClockOffsetMs.current = offsetMs;
    setServerNow(now);
  }, []);
  useEffect(() => {
    const tick = setInterval(() => setServerNow(Date.now() + serverClockOffsetMs.current), 1000);
    return () => clearInterval(tick);
  }, []);
  return { serverNow, setServerClock };
}
