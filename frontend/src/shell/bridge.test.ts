import { afterEach, describe, expect, it } from 'vitest';
import { createShellBridge } from './bridge';

function answerWith(answer: unknown) {
  window.webkit = { messageHandlers: { plumoki: { postMessage: async () => answer } } };
}

describe('createShellBridge', () => {
  afterEach(() => {
    delete window.webkit;
  });

  it('parses the server request answer from its JSON text, keeping the key order', async () => {
    answerWith('{"status":200,"body":"{\\"a\\":1}","contentType":"application/json","finalUrl":"https://x/"}');
    const request = { method: 'GET', url: 'https://x/', body: null };
    const answer = await createShellBridge().invoke('http_request', { request });
    expect(Object.keys(answer)).toEqual(['status', 'body', 'contentType', 'finalUrl']);
    expect(answer).toEqual({ status: 200, body: '{"a":1}', contentType: 'application/json', finalUrl: 'https://x/' });
  });

  it.each([
    ['app.version', '0.7.31'],
    ['native_notification_available', true],
    ['open_game_window', null],
  ] as const)('hands other answers through as they came (%s)', async (command, value) => {
    answerWith(value);
    await expect(createShellBridge().invoke(command)).resolves.toBe(value);
  });
});
