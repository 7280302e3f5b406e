import { describe, expect, it, vi } from 'vitest';
import type { ShellBridge, ShellEventHandler } from '../shell/bridge';
import { fakeShell } from '../shell/testing/fakeShell';
import { attachPollerWakeHooks, SYNC_REQUEST_EVENT } from './wakeHooks';
import { deferred, flushPromises } from '../util/testing/fakeScheduler';

// Counts subscriptions one by one, as the shell does; the subscription settles when the test says.
function fakeBridge() {
  const subscriptions = new Set<{ event: string; handler: ShellEventHandler }>();
  const subscription = deferred<void>();
  const unlisten = vi.fn();
  const bridge: ShellBridge = {
    invoke: async () => undefined as never,
    listen: async (event, handler) => {
      const entry = { event, handler };
      subscriptions.add(entry);
      await subscription.promise;
      return () => {
        unlisten();
        subscriptions.delete(entry);
      };
    },
  };
  return {
    bridge,
    subscription,
    unlisten,
    emit(event: string) {
      for (const entry of [...subscriptions]) if (entry.event === event) entry.handler(null);
    },
    listening: (event: string) => [...subscriptions].some((entry) => entry.event === event),
  };
}

function environment() {
  const win = new EventTarget();
  const doc = Object.assign(new EventTarget(), { visibilityState: 'visible' as DocumentVisibilityState });
  const shell = fakeBridge();
  const poller = { wakeIfDue: vi.fn(() => true) };
  const detach = attachPollerWakeHooks(poller, {
    window: win as unknown as Window,
    document: doc as unknown as Document,
    bridge: shell.bridge,
    now: () => 42,
  });
  return { win, doc, shell, poller, detach };
}

describe('attachPollerWakeHooks', () => {
  it('wakes on focus, on the page turning visible and on the shell sync request', async () => {
    const { win, doc, shell, poller } = environment();
    shell.subscription.resolve();
    await flushPromises();

    win.dispatchEvent(new Event('focus'));
    doc.visibilityState = 'hidden';
    doc.dispatchEvent(new Event('visibilitychange'));
    expect(poller.wakeIfDue).toHaveBeenCalledTimes(1);
    doc.visibilityState = 'visible';
    doc.dispatchEvent(new Event('visibilitychange'));
    shell.emit(SYNC_REQUEST_EVENT);

    expect(poller.wakeIfDue).toHaveBeenCalledTimes(3);
    expect(poller.wakeIfDue).toHaveBeenCalledWith(42);
  });

  it('detaching removes all three sources', async () => {
    const { win, doc, shell, poller, detach } = environment();
    shell.subscription.resolve();
    await flushPromises();
    detach();
    win.dispatchEvent(new Event('focus'));
    doc.dispatchEvent(new Event('visibilitychange'));
    expect(shell.unlisten).toHaveBeenCalledTimes(1);
    expect(shell.listening(SYNC_REQUEST_EVENT)).toBe(false);
    expect(poller.wakeIfDue).not.toHaveBeenCalled();
  });

  it('undoes a subscription that completes after detaching', async () => {
    const { shell, detach } = environment();
    detach();
    expect(shell.unlisten).not.toHaveBeenCalled();
    shell.subscription.resolve();
    await flushPromises();
    expect(shell.unlisten).toHaveBeenCalledTimes(1);
  });

  it('a poller whose hooks are detached leaves the others hearing the sync request', async () => {
    const shell = fakeShell();
    const target = new EventTarget() as unknown as Window;
    const hooks = { window: target, document, bridge: shell.bridge, now: () => 42 };
    const reply = { wakeIfDue: vi.fn(() => true) };
    const snapshot = { wakeIfDue: vi.fn(() => true) };
    const detachReply = attachPollerWakeHooks(reply, hooks);
    attachPollerWakeHooks(snapshot, hooks);
    await flushPromises();

    detachReply(); // the access code was cleared
    await flushPromises();
    shell.emit(SYNC_REQUEST_EVENT);
    expect(snapshot.wakeIfDue).toHaveBeenCalledWith(42);
    expect(reply.wakeIfDue).not.toHaveBeenCalled();
  });

  it('works without the shell', () => {
    const win = new EventTarget();
    const poller = { wakeIfDue: vi.fn(() => false) };
    const detach = attachPollerWakeHooks(poller, { window: win as unknown as Window, document, bridge: null });
    win.dispatchEvent(new Event('focus'));
    detach();
    win.dispatchEvent(new Event('focus'));
    expect(poller.wakeIfDue).toHaveBeenCalledTimes(1);
  });
});
