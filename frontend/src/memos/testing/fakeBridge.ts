// A shell bridge for component tests: records every call and answers from a script.

import type { ShellBridge } from '../../shell/bridge';

export interface BridgeCall {
  command: string;
  args: Record<string, unknown> | undefined;
}

export function fakeBridge(answers: Record<string, unknown | Error> = {}) {
  const calls: BridgeCall[] = [];
  const bridge: ShellBridge = {
    invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
      calls.push({ command, args });
      const answer = answers[command];
      return answer instanceof Error ? Promise.reject(answer) : Promise.resolve((answer ?? null) as T);
    },
    listen: async () => () => undefined,
  };
  return { bridge, calls, answers, commands: () => calls.map((call) => call.command) };
}
