// Turning the page hidden and shown in tests: a stand-in document for the timer helpers, and
// the real document's visibility for whole views.

export class FakeDocument extends EventTarget {
  visibilityState: DocumentVisibilityState = 'visible';

  turn(state: DocumentVisibilityState) {
    this.visibilityState = state;
    this.dispatchEvent(new Event('visibilitychange'));
  }
}

/** Sets the visibility of the test's `document` and tells its listeners. */
export function turnPage(state: DocumentVisibilityState): void {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
  document.dispatchEvent(new Event('visibilitychange'));
}

/** Gives the document its own visibility back (call after a test that turned it). */
export function restorePageVisibility(): void {
  delete (document as { visibilityState?: DocumentVisibilityState }).visibilityState;
}
