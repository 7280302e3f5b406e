// One request to the companion web service: through the shell's `http_request` command, or,
// in the browser preview (no shell bridge), through the browser's own fetch.

import type { ShellBridge } from '../shell/bridge';
import { resolveServiceUrl } from './origin';
import type { HttpRequest, HttpResponse } from './wire';

/** The shell bridge, or null when the page runs outside the shell (browser preview). */
export type ServiceBridge = ShellBridge | null;

export const SERVICE_FORMAT_ERROR = '서버 응답 형식이 올바르지 않아요.';
export const SERVICE_REQUEST_ERROR = '서버 요청을 처리하지 못했어요.';

export async function sendServiceRequest(
  bridge: ServiceBridge,
  url: string,
  method = 'GET',
  body?: unknown,
): Promise<HttpResponse> {
  if (bridge) {
    const request: HttpRequest = { method, url, body: body === undefined ? null : body };
    // A refused or failed command rejects with its own sentence; it passes through untouched.
    return bridge.invoke('http_request', { request });
  }
  const init: RequestInit = { method };
  if (body !== undefined) {
    init.headers = { 'Content-Type': 'application/json' };
    init.body = JSON.stringify(body);
  }
  const response = await fetch(url, init);
  return {
    status: response.status,
    body: await response.text(),
    contentType: response.headers.get('content-type') ?? '',
    finalUrl: response.url,
  };
}

function hasErrorField(value: unknown): value is { error: unknown } {
  return typeof value === 'object' && value !== null && Object.prototype.hasOwnProperty.call(value, 'error');
}

/**
 * Sends a request for a service path and gives the parsed JSON answer. The body is parsed before
 * the status is looked at, so a non-JSON error page fails as a format error.
 */
export async function fetchServiceJson(bridge: ServiceBridge, path: string, method = 'GET', body?: unknown): Promise<unknown> {
  const response = await sendServiceRequest(bridge, resolveServiceUrl(path), method, body);
  let parsed: unknown;
  try {
    parsed = JSON.parse(response.body);
  } catch {
    throw new Error(SERVICE_FORMAT_ERROR);
  }
  if (response.status < 200 || response.status >= 300) {
    throw new Error(hasErrorField(parsed) ? String(parsed.error) : SERVICE_REQUEST_ERROR);
  }
  return parsed;
}
