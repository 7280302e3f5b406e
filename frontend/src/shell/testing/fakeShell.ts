// A shell bridge for the main view's tests: records every call, answers from a table (a value,
// an Error to reject with, or a function of the arguments) and lets the test emit events.

import type { ShellBridge, ShellEventHandler } from '../bridge';

export type FakeAnswer = unknown | Error | ((args: Record<string, unknown> | undefined) => unknown);

export interface FakeCall {
  command: string;
  args: Record<string, unknown> | undefined;
}

export function fakeShell(answers: Record<string, FakeAnswer> = {}) {
  const calls: FakeCall[] = [];
  const handlers = new Map<string, Set<ShellEventHandler>>();
  const bridge: ShellBridge = {
    async invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
      calls.push({ command, args });
      let answer = answers[command];
      if (typeof answer === 'function') answer = (answer as (args: unknown) => unknown)(args);
      if (answer instanceof Error) throw answer;
      return (answer ?? null) as T;
    },
    async listen(event: string, handler: ShellEventHandler) {
      const set = handlers.get(event) ?? new Set();
      set.add(handler);
      handlers.set(event, set);
      return () => set.delete(handler);
    },
  };
  return {
    bridge,
    calls,
    answers,
    /** The arguments of every call of the command, in order. */
    argsOf: (command: string) => calls.filter((call) => call.command === command).map((call) => call.args),
    count: (command: string) => calls.filter((call) => call.command === command).length,
    emit(event: string, payload: unknown = null) {
      for (const handler of [...(handlers.get(event) ?? [])]) handler(payload);
    },
    listenerCount: (event: string) => handlers.get(event)?.size ?? 0,
  };
}
