// Shell event subscriptions, one model on both sides of the bridge: the cases in
// tests/fixtures/event_subscriptions.json are also what the native listener is tested with.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { fakeShell } from './testing/fakeShell';
import { createShellBridge, SHELL_EVENT_DOM_NAME, type ShellBridge } from './bridge';

type Step = { listen: string; event: string; handler?: string } | { stop: string } | { emit: string; heard: string[] };

interface SubscriptionCase {
  name: string;
  steps: Step[];
}

const cases: SubscriptionCase[] = JSON.parse(
  readFileSync(join(__dirname, '../../../tests/fixtures/event_subscriptions.json'), 'utf8'),
).cases;

/** Plays a case on a bridge; `emit` delivers the event as the shell does. */
async function play(steps: Step[], bridge: ShellBridge, emit: (event: string) => void) {
  const stops = new Map<string, () => void>();
  const handlers = new Map<string, (payload: unknown) => void>();
  let heard: string[] = [];
  for (const step of steps) {
    if ('listen' in step) {
      const name = step.handler ?? step.listen;
      if (!handlers.has(name)) handlers.set(name, () => heard.push(name));
      stops.set(step.listen, await bridge.listen(step.event, handlers.get(name)!));
    } else if ('stop' in step) {
      stops.get(step.stop)!();
      await Promise.resolve();
    } else {
      heard = [];
      emit(step.emit);
      expect(heard.sort(), JSON.stringify(step)).toEqual([...step.heard].sort());
    }
  }
}

/**
 * The page's real bridge over a message handler that keeps the native listener's book: each
 * `event.listen` gets its own id, `event.unlisten` ends the subscription with that id, and the
 * page hears an event while it has any subscription to it.
 */
function nativeListener() {
  const live = new Map<number, string>();
  const unlistens: unknown[] = [];
  let nextId = 1;
  window.webkit = {
    messageHandlers: {
      plumoki: {
        async postMessage(message: unknown) {
          const { cmd, args } = message as { cmd: string; args: { event: string; id?: number } };
          if (cmd === 'event.listen') {
            live.set(nextId, args.event);
            return nextId++;
          }
          if (cmd === 'event.unlisten') {
            unlistens.push(args);
            if (live.get(args.id as number) === args.event) live.delete(args.id as number);
            return null;
          }
          throw new Error('unexpected ' + cmd);
        },
      },
    },
  };
  return {
    unlistens,
    emit(event: string) {
      if (![...live.values()].includes(event)) return;
      window.dispatchEvent(new CustomEvent(SHELL_EVENT_DOM_NAME, { detail: { event, payload: null } }));
    },
  };
}

describe('shell event subscriptions', () => {
  afterEach(() => {
    delete window.webkit;
  });

  it('has shared cases to play', () => {
    expect(cases.length).toBeGreaterThan(3);
  });

  describe.each(cases.map((c) => [c.name, c] as const))('%s', (_, scenario) => {
    it("in the page's fake shell", async () => {
      const shell = fakeShell();
      await play(scenario.steps, shell.bridge, (event) => shell.emit(event));
    });

    it("through the page's bridge", async () => {
      const native = nativeListener();
      await play(scenario.steps, createShellBridge(), (event) => native.emit(event));
    });
  });

  it('the bridge ends a subscription by its own id, once', async () => {
    const native = nativeListener();
    const bridge = createShellBridge();
    const first = await bridge.listen('tick', () => undefined);
    const second = await bridge.listen('tick', () => undefined);
    second();
    second();
    first();
    await Promise.resolve();
    expect(native.unlistens).toEqual([
      { event: 'tick', id: 2 },
      { event: 'tick', id: 1 },
    ]);
  });
});
