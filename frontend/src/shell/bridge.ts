// The page's only road to the native shell: commands, built-in operations and events.
// Features take a ShellBridge so tests can hand them a fake.

import type { CommandArgsParam, CommandResult, ShellCommand } from './commands';

type MessageHandler = { postMessage(message: unknown): Promise<unknown> };

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, MessageHandler | undefined> };
  }
}

export const SHELL_EVENT_DOM_NAME = 'plumoki-shell-event';

export type ShellEventHandler = (payload: unknown) => void;

export interface ShellBridge {
  invoke<C extends ShellCommand>(command: C, ...args: CommandArgsParam<C>): Promise<CommandResult<C>>;
  /** Subscribes; the returned stop ends this subscription only, and only once. */
  listen(event: string, handler: ShellEventHandler): Promise<() => void>;
}

function messageHandler(): MessageHandler | undefined {
  return typeof window === 'undefined' ? undefined : window.webkit?.messageHandlers?.plumoki;
}

export function hasShellBridge(): boolean {
  return messageHandler() !== undefined;
}

// Commands whose answer has a fixed key order: the reply channel carries objects as hash maps,
// so these answer JSON text, parsed here into an object with the keys in the sent order.
const JSON_TEXT_ANSWERS: ReadonlySet<string> = new Set(['http_request']);

function errorText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

export function createShellBridge(): ShellBridge {
  return {
    async invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
      const handler = messageHandler();
      if (!handler) throw new Error('desktop shell is not available');
      let answer: unknown;
      try {
        answer = await handler.postMessage({ cmd: command, args });
      } catch (reason) {
        // Native failures arrive as one sentence; keep that sentence as the error text.
        throw new Error(errorText(reason), { cause: reason });
      }
      return (JSON_TEXT_ANSWERS.has(command) ? JSON.parse(answer as string) : answer) as T;
    },
    async listen(event: string, handler: ShellEventHandler) {
      const onEvent = (domEvent: Event) => {
        const detail = (domEvent as CustomEvent<{ event: string; payload: unknown }>).detail;
        if (detail?.event === event) handler(detail.payload);
      };
      window.addEventListener(SHELL_EVENT_DOM_NAME, onEvent);
      let id: number;
      try {
        // The shell counts every listen as a subscription of its own, ended only by its id.
        id = await this.invoke('event.listen', { event });
      } catch (reason) {
        window.removeEventListener(SHELL_EVENT_DOM_NAME, onEvent);
        throw reason;
      }
      let subscribed = true;
      return () => {
        if (!subscribed) return;
        subscribed = false;
        window.removeEventListener(SHELL_EVENT_DOM_NAME, onEvent);
        this.invoke('event.unlisten', { event, id }).catch(() => undefined);
      };
    },
  };
}

/**
 * The stop of a subscription still on its way, usable at once: called before the subscription
 * has settled, it ends it as soon as it does. A refused subscription is dropped.
 */
export function stopWhenSettled(subscription: Promise<() => void>): () => void {
  let stopped = false;
  let unlisten: (() => void) | null = null;
  subscription.then(
    (stop) => {
      if (stopped) stop();
      else unlisten = stop;
    },
    () => undefined,
  );
  return () => {
    stopped = true;
    unlisten?.();
    unlisten = null;
  };
}
