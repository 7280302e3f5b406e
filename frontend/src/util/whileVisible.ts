// Timers for what the user reads off the page (the views that follow the time). While the page
// is hidden nothing of it is drawn, so they sleep instead of waking the web process; they catch
// up at once when the page shows again.

export type VisibilitySource = Pick<Document, 'addEventListener' | 'removeEventListener' | 'visibilityState'>;

/**
 * Runs `start` while `doc` is visible (what it returns stops it again) and calls `catchUp` just
 * before restarting it when the page shows again; returns the stop.
 */
export function whileVisible(start: () => () => void, catchUp: () => void, doc: VisibilitySource = document): () => void {
  let stopRunning: (() => void) | null = null;
  const stop = () => {
    stopRunning?.();
    stopRunning = null;
  };
  const followVisibility = () => {
    if (doc.visibilityState === 'hidden') stop();
    else if (stopRunning === null) {
      catchUp();
      stopRunning = start();
    }
  };

  if (doc.visibilityState !== 'hidden') stopRunning = start();
  doc.addEventListener('visibilitychange', followVisibility);
  return () => {
    doc.removeEventListener('visibilitychange', followVisibility);
    stop();
  };
}
