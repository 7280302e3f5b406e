import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ShellBridge } from '../shell/bridge';
import { fetchAvatarCatalog, checkReply } from './endpoints';
import { resolveServiceUrl, serviceOrigin } from './origin';
import { fetchServiceJson, sendServiceRequest, SERVICE_FORMAT_ERROR, SERVICE_REQUEST_ERROR } from './transport';
import type { HttpResponse } from './wire';

function answer(status: number, body: string): HttpResponse {
  return { status, body, contentType: 'application/json', finalUrl: '' };
}

function fakeBridge(respond: (args: Record<string, unknown> | undefined) => HttpResponse | Promise<HttpResponse>) {
  const calls: { command: string; args?: Record<string, unknown> }[] = [];
  const bridge: ShellBridge = {
    async invoke<T>(command: string, args?: Record<string, unknown>) {
      calls.push({ command, args });
      return (await respond(args)) as T;
    },
    async listen() {
      return () => undefined;
    },
  };
  return { bridge, calls };
}

describe('resolveServiceUrl', () => {
  it.each([
    ['/plumoki/rooms/a.png', `${serviceOrigin}/plumoki/rooms/a.png`],
    ['https://cdn.example/x.png', 'https://cdn.example/x.png'],
    ['http://cdn.example/x.png', 'http://cdn.example/x.png'],
    ['//', ''],
  ])('%s -> %s', (input, expected) => {
    expect(resolveServiceUrl(input)).toBe(expected);
  });
});

describe('fetchServiceJson', () => {
  it.each([
    [200, '{"a":1}', { value: { a: 1 } }],
    [200, 'null', { value: null }],
    [204, '[]', { value: [] }],
    [500, '{"error":"점검 중이에요."}', { error: '점검 중이에요.' }],
    [404, '{"error":404}', { error: '404' }],
    [400, '{"error":null}', { error: 'null' }],
    [500, '{"message":"x"}', { error: SERVICE_REQUEST_ERROR }],
    [302, '"moved"', { error: SERVICE_REQUEST_ERROR }],
    [199, '{}', { error: SERVICE_REQUEST_ERROR }],
    [300, '{}', { error: SERVICE_REQUEST_ERROR }],
    [500, '<html>oops</html>', { error: SERVICE_FORMAT_ERROR }],
    [200, '', { error: SERVICE_FORMAT_ERROR }],
    [200, '{"a":', { error: SERVICE_FORMAT_ERROR }],
  ])('status %i with body %s', async (status, body, outcome) => {
    const { bridge } = fakeBridge(() => answer(status, body));
    const result = fetchServiceJson(bridge, '/api/plumoki/bgm');
    if ('error' in outcome) await expect(result).rejects.toThrow(new Error(outcome.error));
    else await expect(result).resolves.toEqual(outcome.value);
  });

  it('sends http_request with the resolved URL, the method and the body', async () => {
    const { bridge, calls } = fakeBridge(() => answer(200, '{}'));
    await fetchServiceJson(bridge, '/api/plumoki/community', 'POST', { action: 'sync' });
    await fetchServiceJson(bridge, '/api/plumoki/bgm');
    expect(calls).toEqual([
      {
        command: 'http_request',
        args: { request: { method: 'POST', url: `${serviceOrigin}/api/plumoki/community`, body: { action: 'sync' } } },
      },
      {
        command: 'http_request',
        args: { request: { method: 'GET', url: `${serviceOrigin}/api/plumoki/bgm`, body: null } },
      },
    ]);
  });

  it('passes a refused command through with its own sentence', async () => {
    const { bridge } = fakeBridge(() => Promise.reject(new Error('허용되지 않은 서버 요청이에요.')));
    await expect(fetchServiceJson(bridge, '/api/plumoki/bgm')).rejects.toThrow('허용되지 않은 서버 요청이에요.');
  });
});

describe('browser preview transport', () => {
  afterEach(() => vi.unstubAllGlobals());

  function stubFetch() {
    const fetchMock = vi.fn(async (_url: string, _init?: RequestInit) => ({
      status: 201,
      url: 'https://plumoki.example/final',
      headers: new Headers({ 'content-type': 'application/json' }),
      text: async () => '{"ok":true}',
    }));
    vi.stubGlobal('fetch', fetchMock);
    return fetchMock;
  }

  it('sends no content type without a body', async () => {
    const fetchMock = stubFetch();
    const result = await sendServiceRequest(null, 'https://plumoki.example/api/plumoki/bgm');
    expect(fetchMock).toHaveBeenCalledWith('https://plumoki.example/api/plumoki/bgm', { method: 'GET' });
    expect(result).toEqual({
      status: 201,
      body: '{"ok":true}',
      contentType: 'application/json',
      finalUrl: 'https://plumoki.example/final',
    });
  });

  it('sends the JSON body with its content type', async () => {
    const fetchMock = stubFetch();
    await sendServiceRequest(null, 'https://plumoki.example/api/plumoki/messages', 'POST', { action: 'check_reply' });
    expect(fetchMock).toHaveBeenCalledWith('https://plumoki.example/api/plumoki/messages', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: '{"action":"check_reply"}',
    });
  });
});

describe('endpoints', () => {
  it('fails the avatar catalogue as a whole when only the palettes fail', async () => {
    const { bridge } = fakeBridge((args) => {
      const url = (args?.request as { url: string }).url;
      if (url.endsWith('/avatar-palettes')) return answer(503, '{"error":"palettes down"}');
      return answer(200, '{"assets":[]}');
    });
    await expect(fetchAvatarCatalog(bridge)).rejects.toThrow('palettes down');
  });

  it('combines the three avatar answers', async () => {
    const { bridge } = fakeBridge((args) => {
      const url = (args?.request as { url: string }).url;
      if (url.endsWith('/avatar-assets')) return answer(200, '{"assets":[{"id":"a"}]}');
      if (url.endsWith('/avatar-palettes')) return answer(200, '{"palettes":[{"id":"p"}]}');
      return answer(200, '{"assets":[{"id":"y"}]}');
    });
    await expect(fetchAvatarCatalog(bridge)).resolves.toEqual({
      assets: [{ id: 'a' }],
      palettes: [{ id: 'p' }],
      age14Assets: [{ id: 'y' }],
    });
  });

  it('checks a reply with the access code and parses the answer', async () => {
    const { bridge, calls } = fakeBridge(() => answer(200, '{"state":"waiting"}'));
    await expect(checkReply(bridge, '123456', () => 42)).resolves.toEqual({ state: 'waiting', expiresAt: 42 });
    expect(calls[0].args).toEqual({
      request: {
        method: 'POST',
        url: `${serviceOrigin}/api/plumoki/messages`,
        body: { action: 'check_reply', accessCode: '123456' },
      },
    });
  });
});
