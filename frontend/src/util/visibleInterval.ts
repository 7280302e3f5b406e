// A tick for what the user reads off the page (the bubble's clock, the service's clock). While
// the page is hidden nothing of it is drawn, so the tick sleeps instead of waking the web process
// every second; it ticks at once when the page shows again.

export type VisibilitySource = Pick<Document, 'addEventListener' | 'removeEventListener' | 'visibilityState'>;

/** Calls `callback` every `intervalMs` while `doc` is visible; returns the stop. */
export function startVisibleInterval(callback: () => void, intervalMs: number, doc: VisibilitySource = document): () => void {
  let timer: ReturnType<typeof setInterval> | null = null;
  const start = () => {
    timer = setInterval(callback, intervalMs);
  };
  const stop = () => {
    if (timer !== null) clearInterval(timer);
    timer = null;
  };
  const followVisibility = () => {
    if (doc.visibilityState === 'hidden') stop();
    else if (timer === null) {
      callback();
      start();
    }
  };

  if (doc.visibilityState !== 'hidden') start();
  doc.addEventListener('visibilitychange', followVisibility);
  return () => {
    doc.removeEventListener('visibilitychange', followVisibility);
    stop();
  };
}
