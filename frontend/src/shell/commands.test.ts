import { afterEach, describe, expect, it, vi } from 'vitest';
import { createShellBridge, type ShellBridge } from './bridge';

function installHandler(answer: (message: unknown) => Promise<unknown>) {
  const postMessage = vi.fn(answer);
  window.webkit = { messageHandlers: { plumoki: { postMessage } } };
  return postMessage;
}

afterEach(() => {
  delete window.webkit;
});

describe('the command wire', () => {
  it.each([
    [
      'a command with arguments',
      (bridge: ShellBridge) => bridge.invoke('set_window_opacity', { opacity: 0.35 }),
      {
        cmd: 'set_window_opacity',
        args: { opacity: 0.35 },
      },
    ],
    ['a command without arguments', (bridge: ShellBridge) => bridge.invoke('window.hide'), { cmd: 'window.hide', args: {} }],
    [
      'a built-in operation with arguments',
      (bridge: ShellBridge) => bridge.invoke('secret.set_reply_code', { code: '012345' }),
      {
        cmd: 'secret.set_reply_code',
        args: { code: '012345' },
      },
    ],
  ])('posts %s as {cmd, args} and resolves with the answer', async (_, call, message) => {
    const postMessage = installHandler(async () => 'answer');
    await expect(call(createShellBridge())).resolves.toBe('answer');
    expect(postMessage.mock.calls).toEqual([[message]]);
  });

  it.each([
    ['a sentence', '창 배치를 저장하지 못했어요.'],
    ['an Error', new Error('창 배치를 저장하지 못했어요.')],
  ])('rejects with the native sentence when the shell rejects with %s', async (_, reason) => {
    installHandler(() => Promise.reject(reason));
    await expect(createShellBridge().invoke('window.hide')).rejects.toThrow(/^창 배치를 저장하지 못했어요\.$/);
  });

  it('rejects without a shell', async () => {
    await expect(createShellBridge().invoke('window.hide')).rejects.toThrow('desktop shell is not available');
  });
});

// Checked by the type checker (part of every build), never run: the command table turns a
// misspelt name, a missing or wrong argument and a misread answer into type errors.
export function commandTableRejectsMistakes(bridge: ShellBridge) {
  // @ts-expect-error a misspelt command
  void bridge.invoke('set_window_opactiy', { opacity: 1 });
  // @ts-expect-error a command that needs arguments
  void bridge.invoke('set_window_opacity');
  // @ts-expect-error an argument of the wrong type
  void bridge.invoke('set_current_window_always_on_top', { enabled: 'yes' });
  // @ts-expect-error an argument under the wrong name
  void bridge.invoke('open_link_window', { href: 'https://example.com' });
  // @ts-expect-error arguments for a command that takes none
  void bridge.invoke('window.hide', { now: true });
  void bridge.invoke('app.version').then((version) => {
    // @ts-expect-error the version is text
    const asNumber: number = version;
    return asNumber;
  });
}
