// The companion web service origin the page talks to, and how service paths become URLs.

const DEFAULT_SERVICE_ORIGIN = 'https://plumoki.example';

function buildTimeOrigin(): string {
  // A missing define (for instance a tool that loads this module without the page build)
  // behaves like an empty setting.
  return typeof __SERVICE_ORIGIN__ === 'string' ? __SERVICE_ORIGIN__.trim() : '';
}

/** Scheme and host (and a port only in test builds), never a trailing slash. */
export const serviceOrigin: string = (buildTimeOrigin() || DEFAULT_SERVICE_ORIGIN).replace(/\/+$/, '');

const ABSOLUTE_HTTP = /^https?:\/\//;

/**
 * A path or URL as the web view should load it: absolute http(s) URLs stay as they are, anything
 * else is resolved against the service origin. A reference that cannot be resolved (such as "//")
 * gives the empty string rather than throwing inside a render.
 */
export function resolveServiceUrl(pathOrUrl: string, origin: string = serviceOrigin): string {
  if (ABSOLUTE_HTTP.test(pathOrUrl)) return pathOrUrl;
  try {
    return new URL(pathOrUrl, `${origin}/`).toString();
  } catch {
    return '';
  }
}
