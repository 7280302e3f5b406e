// The server-request endpoint table and the rules built on it, written against Node's WHATWG
// URL: the reference the native URL rules are compared with.

export const ENDPOINTS = [
  ['/api/spy', 'view', 'GET'],
  ['/api/game', 'view', 'GET'],
  ['/api/freeze', 'view', 'GET'],
  ['/api/tamborix', 'view', 'GET'],
  ['/api/fendrel', 'view', 'GET'],
  ['/api/octopull-relay', 'path', 'GET'],
  ['/api/onair', 'none', 'GET'],
  ['/api/plumoki/bgm', 'none', 'GET'],
  ['/api/plumoki/dialogue', 'none', 'GET'],
  ['/api/plumoki/backgrounds', 'none', 'GET'],
  ['/api/plumoki/avatar-assets', 'none', 'GET'],
  ['/api/plumoki/avatar-palettes', 'none', 'GET'],
  ['/api/plumoki/avatar-age14-runtime', 'none', 'GET'],
  ['/api/plumoki/desktop-snapshot', 'none', 'GET'],
  ['/api/plumoki/desktop-alerts', 'none', 'GET'],
  ['/api/plumoki/desktop-release', 'none', 'GET'],
  ['/api/plumoki/messages', 'none', 'POST'],
  ['/api/plumoki/community', 'none', 'POST'],
  ['/api/plumoki/desktop-telemetry', 'none', 'POST'],
].map(([path, query, method]) => ({ path, query, method }));

export const BAD_ADDRESS = '요청 주소가 올바르지 않아요.';
export const NOT_ALLOWED = '허용되지 않은 서버 요청이에요.';
export const BAD_METHOD = '지원하지 않는 요청 방식이에요.';
export const METHOD_NOT_ALLOWED = '이 API에서 허용하지 않는 요청 방식이에요.';
export const BAD_LINK = '열 주소가 올바르지 않아요.';
export const UNSAFE_LINK = '안전하지 않은 링크는 열 수 없어요.';

function parse(text) {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

// URL's `hash` and `search` are empty both for a missing part and for a lone "#" or "?".
function parts(url) {
  const hasFragment = url.hash !== '' || url.href.endsWith('#');
  const withoutFragment = hasFragment ? url.href.slice(0, url.href.length - Math.max(url.hash.length, 1)) : url.href;
  const hasQuery = url.search !== '' || withoutFragment.endsWith('?');
  return { hasFragment, hasQuery, query: url.search.slice(1) };
}

function querySatisfies(rule, { hasQuery, query }) {
  if (rule === 'none') return !hasQuery;
  if (!hasQuery) return false;
  // The constructor drops one leading "?" of a string; the query's own "?" must stay a name.
  const pairs = [...new URLSearchParams(`?${query}`)];
  const [name, value] = rule === 'view' ? ['view', 'overlay'] : ['path', '/octopull/overlay'];
  return pairs.length === 1 && pairs[0][0] === name && pairs[0][1] === value;
}

export function parseOrigin(originText) {
  const origin = new URL(originText);
  return { host: origin.hostname, port: origin.port };
}

// The decision for one server request: 'ok' or the first error, in the order the proxy checks.
export function requestDecision(origin, method, text) {
  const url = parse(text);
  if (!url) return BAD_ADDRESS;
  const endpoint = ENDPOINTS.find((e) => e.path === url.pathname);
  const p = parts(url);
  const allowed =
    url.protocol === 'https:' &&
    url.hostname === origin.host &&
    url.port === origin.port &&
    endpoint !== undefined &&
    querySatisfies(endpoint.query, p) &&
    !p.hasFragment &&
    url.username === '' &&
    url.password === '';
  if (!allowed) return NOT_ALLOWED;
  if (!/^[!#$%&'*+\-.^_`|~0-9A-Za-z]+$/.test(method)) return BAD_METHOD;
  if (method !== endpoint.method) return METHOD_NOT_ALLOWED;
  return 'ok';
}

export function linkDecision(origin, text) {
  const url = parse(text);
  if (!url) return BAD_LINK;
  const hosts = [origin.host, `www.${origin.host}`, 'youtube.com', 'www.youtube.com', 'youtu.be'];
  return url.protocol === 'https:' && hosts.includes(url.hostname) ? 'ok' : UNSAFE_LINK;
}

export function serialization(text) {
  const url = parse(text);
  return url ? url.href : '-';
}

// Node 20's URL leaves a ".." segment unresolved after a segment that starts with a dot
// ("/a/.x/../b" stays as it is instead of "/a/b"). A serialised path can never hold a dot
// segment, so such a result is a fault of the reference, not an answer to compare with.
// It also keeps a first file path segment such as "a:b" when ".." follows, as if it were the
// drive letter "a:".
export function referenceIsUnsound(text) {
  const url = parse(text);
  if (!url) return false;
  const special = ['http:', 'https:', 'ws:', 'wss:', 'ftp:', 'file:'].includes(url.protocol);
  if (!special) return false;
  const segments = url.pathname.split('/').slice(1);
  if (segments.some((segment) => /^(\.|%2e){1,2}$/i.test(segment))) return true;
  return url.protocol === 'file:' && /^[A-Za-z]:./.test(segments[0]) && /\.\.|%2e/i.test(text);
}

// One output line, as the native driver prints it.
export function referenceLine(origin, method, text) {
  return [requestDecision(origin, method, text), linkDecision(origin, text), serialization(text)].join('\t');
}
