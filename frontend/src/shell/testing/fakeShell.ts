// A shell bridge for tests: records every call, answers from a table (a value, an Error to
// reject with, or a function of the arguments) and lets the test emit events. Like the native
// shell, it counts every listen as a subscription of its own.

import type { ShellBridge, ShellEventHandler } from '../bridge';

export type FakeAnswer = unknown | Error | ((args: Record<string, unknown> | undefined) => unknown);

export interface FakeCall {
  command: string;
  args: Record<string, unknown> | undefined;
}

export function fakeShell(answers: Record<string, FakeAnswer> = {}) {
  const calls: FakeCall[] = [];
  const subscriptions = new Map<number, { event: string; handler: ShellEventHandler }>();
  let nextSubscription = 1;
  const bridge: ShellBridge = {
    async invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
      calls.push({ command, args });
      let answer = answers[command];
      if (typeof answer === 'function') answer = (answer as (args: unknown) => unknown)(args);
      if (answer instanceof Error) throw answer;
      return (answer ?? null) as T;
    },
    async listen(event: string, handler: ShellEventHandler) {
      const id = nextSubscription++;
      subscriptions.set(id, { event, handler });
      return () => {
        subscriptions.delete(id);
      };
    },
  };
  return {
    bridge,
    calls,
    answers,
    /** The commands called, in order. */
    commands: () => calls.map((call) => call.command),
    /** The arguments of every call of the command, in order. */
    argsOf: (command: string) => calls.filter((call) => call.command === command).map((call) => call.args),
    count: (command: string) => calls.filter((call) => call.command === command).length,
    emit(event: string, payload: unknown = null) {
      for (const subscription of [...subscriptions.values()]) {
        if (subscription.event === event) subscription.handler(payload);
      }
    },
    /** Live subscriptions to the event. */
    listenerCount: (event: string) => [...subscriptions.values()].filter((s) => s.event === event).length,
  };
}
