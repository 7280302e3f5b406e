// A seeded generator of URL texts around the server-request allow-list: the listed endpoints
// with small mutations of every part, and a share of wilder texts.
//
// International hosts come from a list of classes where libidn2 (the native domain to ASCII) and
// Node's URL agree. They disagree on names that IDNA2008 refuses and UTS #46 allows (symbols and
// emoji, code points newer than libidn2's tables, hyphens at the ends of a non-ASCII label,
// right-to-left text beside digits, labels over 63 bytes): the native rules refuse those as
// unparseable where Node's URL would have the host rule refuse them, so they are left out.

import { ENDPOINTS } from './allow-list.mjs';

export function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export function createGenerator(seed, origin) {
  const random = mulberry32(seed);
  const int = (n) => Math.floor(random() * n);
  const chance = (p) => random() < p;
  const pick = (items) => items[int(items.length)];
  // Per URL, how likely each part is to be mutated; many URLs keep every part but one.
  let rate = 0.2;
  // [weight, value or function] pairs; the first entry is the part's usual form.
  const weighted = (entries) => {
    if (entries.length > 1 && entries[0][0] >= 40) {
      const [, usual] = entries[0];
      if (!chance(rate)) return typeof usual === 'function' ? usual() : usual;
      entries = entries.slice(1);
    }
    return anyOf(entries);
  };
  const anyOf = (entries) => {
    const total = entries.reduce((sum, [w]) => sum + w, 0);
    let r = random() * total;
    for (const [w, v] of entries) {
      r -= w;
      if (r < 0) return typeof v === 'function' ? v() : v;
    }
    const last = entries[entries.length - 1][1];
    return typeof last === 'function' ? last() : last;
  };

  const hex = (code) => '%' + code.toString(16).toUpperCase().padStart(2, '0');
  const hexLower = (code) => '%' + code.toString(16).padStart(2, '0');
  const encodeOne = (ch) => (chance(0.5) ? hex(ch.charCodeAt(0)) : hexLower(ch.charCodeAt(0)));

  const flipCase = (text) => {
    if (!text) return text;
    const i = int(text.length);
    const ch = text[i];
    const flipped = ch === ch.toUpperCase() ? ch.toLowerCase() : ch.toUpperCase();
    return text.slice(0, i) + flipped + text.slice(i + 1);
  };
  const randomCase = (text) => [...text].map((c) => (chance(0.5) ? c.toUpperCase() : c.toLowerCase())).join('');
  const encodeSome = (text, p) => [...text].map((c) => (c.charCodeAt(0) < 128 && chance(p) ? encodeOne(c) : c)).join('');

  const ASCII_NOISE = [' ', '"', '#', '%', '&', "'", '+', '/', ':', ';', '<', '=', '>', '?', '@', '[', '\\', ']', '^',
    '`', '{', '|', '}', '~', '.', '-', '_', '!', '$', '(', ')', '*', ',', '\t', '\n', '\r', '\x00', '\x01', '\x1f', '\x7f'];
  const WIDE_NOISE = ['é', '한', '글', '😀', '\u00ad', '\u200b', '\ufeff', 'ß'];

  const originHost = origin.host;
  const originPort = origin.port;

  const fullWidth = (text) =>
    [...text].map((c) => (c >= '!' && c <= '~' ? String.fromCharCode(c.charCodeAt(0) + 0xfee0) : c)).join('');
  const insertAnywhere = (text, piece) => {
    const i = int(text.length + 1);
    return text.slice(0, i) + piece + text.slice(i);
  };
  const percentEncodeUtf8 = (text) =>
    [...new TextEncoder().encode(text)].map((byte) => (byte < 0x80 ? String.fromCharCode(byte) : hex(byte))).join('');
  const ALLOWED_ELSEWHERE = ['youtube.com', 'www.youtube.com', 'youtu.be'];
  // Code points that UTS #46 drops: soft hyphen, zero-width space, BOM, grapheme joiner, a variation selector.
  const IGNORED = ['\u00ad', '\u200b', '\ufeff', '\u034f', '\ufe0f'];
  const WIDE_DOTS = ['\u3002', '\uff0e', '\uff61'];
  // Full-width forms of characters a host may not hold.
  const WIDE_FORBIDDEN = ['\uff05', '\u3000', '\uff0f', '\uff1a', '\uff20', '\uff3c', '\uff3b', '\uff5c'];

  const internationalHost = () =>
    anyOf([
      [4, () => fullWidth(originHost)],
      [3, () => [...originHost].map((c) => (chance(0.4) ? fullWidth(c) : c)).join('')],
      [2, () => randomCase(fullWidth(originHost))],
      [3, () => fullWidth(pick(ALLOWED_ELSEWHERE))],
      [2, () => `www.${fullWidth('youtube')}.com`],
      [4, () => insertAnywhere(originHost, pick(IGNORED))],
      [3, () => insertAnywhere(pick(ALLOWED_ELSEWHERE), pick(IGNORED))],
      [2, () => originHost.replace(/s/g, '\u017f')],
      [1, () => fullWidth(originHost).replace(/\uff53/g, '\u017f')],
      [1, '\u017foftware.example'],
      [3, () => originHost.replace(/\./g, () => pick(WIDE_DOTS)) + (chance(0.2) ? pick(WIDE_DOTS) : '')],
      [1, () => pick(ALLOWED_ELSEWHERE).replace(/\./g, () => pick(WIDE_DOTS))],
      [3, () => percentEncodeUtf8(pick([fullWidth(originHost), insertAnywhere(originHost, pick(IGNORED))]))],
      // Look-alikes: letters of other scripts, umlauts, sharp s (kept: the mapping is not transitional).
      [3, () => originHost.replace('o', pick(['\u043e', '\u03bf', '\u00f6', '\u00f8']))],
      [2, () => pick(['y\u03bfutube.com', 'www.y\u043eutube.com', 'youtu.b\u0435', 'www.youtube.c\u00f6m'])],
      [2, () => pick(['b\u00fccher.example', 'BÜCHER.example', 'fa\u00df.example', '\ud55c\uae00.example', 'caf\u00e9.example',
        'cafe\u0301.example', '\u212aelvin.example', '\u0130stanbul.example', '\u03c3\u03bf\u03c6\u03bf\u03c2.example'])],
      [2, () => `${pick(['-x', 'x-', 'a--b', 'ab--c'])}.${fullWidth('example')}`],
      [1, () => `${fullWidth('127')}.${fullWidth('0')}\uff0e0.${fullWidth('1')}`],
      // A-labels, valid and not.
      [3, () => pick(['xn--bcher-kva.example', 'XN--BCHER-KVA.example', 'Xn--fa-hia.example', 'xn--nxasmq6b.com',
        'xn--plumoki.example', 'www.xn--yutube-wqf.com', 'xn--bcher-kva\u3002example', `xn--${originHost}`])],
      [2, () => pick(['xn--.example', 'xn--zz.example', 'xn--a.example', 'xn--ss-zca.example', 'xn---abc.example',
        'xn--xn--a.example', 'xn--1ug.example', `${originHost}.xn--`])],
      // Joiners out of context, and full-width forms of forbidden characters.
      [1, () => insertAnywhere(originHost, pick(['\u200c', '\u200d']))],
      [2, () => insertAnywhere(originHost, pick(WIDE_FORBIDDEN))],
      [1, () => pick(IGNORED).repeat(1 + int(2))],
    ]);

  const scheme = () =>
    weighted([
      [40, 'https'],
      [6, () => randomCase('https')],
      [5, 'http'],
      [2, 'HTTP'],
      [2, 'wss'],
      [1, 'ws'],
      [1, 'ftp'],
      [2, 'file'],
      [1, 'foo'],
      [1, 'web+x'],
      [1, 'mailto'],
      [1, 'javascript'],
      [1, 'https+x'],
      [1, 'h.ttps'],
      [1, '1https'],
      [1, 'ht tps'],
      [1, ''],
    ]);

  const afterScheme = () =>
    weighted([
      [50, '://'],
      [3, ':/'],
      [3, ':'],
      [3, ':\\\\'],
      [2, ':///'],
      [2, ':/\\'],
      [2, ':\\/'],
      [1, '://///'],
      [1, '//'],
      [1, ': //'],
    ]);

  const userinfo = () =>
    weighted([
      [70, ''],
      [3, 'user@'],
      [3, 'user:pass@'],
      [3, ':@'],
      [2, ':pass@'],
      [2, '@'],
      [2, 'a@b@'],
      [1, 'a:b:c@'],
      [1, 'us er@'],
      [1, 'u%40x@'],
      [1, () => `${originHost}@`],
      [1, 'youtube.com@'],
      [1, 'u;=[]^|@'],
    ]);

  const ipv4 = () =>
    pick(['127.0.0.1', '0x7f.0.0.1', '0177.0.0.1', '2130706433', '0x7F000001', '127.1', '127.0.1', '127.0.0.1.',
      '256.0.0.1', '1.2.3.4.5', '1.2.3', '08.1.1.1', '09', '0x', '0x.0x.0', '4294967295', '4294967296', '0xffffffff',
      '0x100000000', '1..2', '.1.2.3', '1.2.3.4..', '0xG', '00000000000000000001', '192.168.0.257']);

  const ipv6 = () =>
    pick(['[::1]', '[0:0:0:0:0:0:0:1]', '[::]', '[1::]', '[1:0::0:2]', '[::ffff:192.168.0.1]', '[::ffff:c0a8:1]',
      '[1:2:3:4:5:6:7:8]', '[1:2:3:4:5:6:7:8:9]', '[1::2::3]', '[::1', '::1]', '[]', '[:1]', '[1:]', '[::01.2.3.4]',
      '[::1.2.3]', '[::1.2.3.4.5]', '[::256.0.0.1]', '[0:0:1:0:0:0:0:0]', '[1:0:0:2:0:0:0:3]', '[FFFF::ABCD]',
      '[::%31]', '[v1.x]', '[1:2:3:4:5:6:1.2.3.4]', '[1:2:3:4:5:6:7:1.2.3.4]']);

  const host = () =>
    weighted([
      [50, originHost],
      [6, () => flipCase(originHost)],
      [3, () => randomCase(originHost)],
      [5, `www.${originHost}`],
      [2, () => randomCase(`www.${originHost}`)],
      [2, `api.${originHost}`],
      [2, `${originHost}.`],
      [1, `${originHost}..`],
      [2, `${originHost}.evil.example`],
      [2, () => originHost.replace(/\./g, pick(['%2E', '%2e']))],
      [2, () => encodeSome(originHost, 0.3)],
      [1, () => originHost.replace(/\./g, '%252E')],
      [1, () => originHost.slice(0, -1)],
      [1, () => originHost + 'x'],
      [4, 'youtube.com'],
      [3, 'www.youtube.com'],
      [3, 'youtu.be'],
      [1, 'YouTu.Be'],
      [1, 'm.youtube.com'],
      [1, 'youtube.com.'],
      [4, ipv4],
      [4, ipv6],
      [2, ''],
      [1, () => `${originHost}${pick(ASCII_NOISE)}x`],
      [1, () => `a${pick(ASCII_NOISE)}${originHost}`],
      [1, 'a%25b'],
      [1, 'a%00b'],
      [1, 'a%zzb'],
      [1, 'localhost'],
      [1, 'plumoki.1'],
      [1, '1.plumoki'],
      [1, 'example.0x1g'],
      [12, internationalHost],
    ]);

  const port = () =>
    weighted([
      [60, originPort ? `:${originPort}` : ''],
      [6, ':443'],
      [3, ':0443'],
      [2, ':000000000000000000443'],
      [3, ':'],
      [3, ':8443'],
      [2, ':80'],
      [1, ':0'],
      [1, ':65535'],
      [1, ':65536'],
      [1, ':99999999999999999999'],
      [1, ':4a'],
      [1, ':-1'],
      [1, ': 443'],
      [1, originPort ? '' : ':47443'],
    ]);

  const endpoint = () => pick(ENDPOINTS);

  const mutatePath = (path) => {
    const segments = path.split('/');
    return weighted([
      [40, path],
      [4, () => flipCase(path)],
      [4, path + '/'],
      [2, path + '//'],
      [3, () => path.replace(/\//g, '\\')],
      [2, () => path.replace('/', pick(['\\', '//', '/./', '/%2e/', '/%2E/']))],
      [3, () => `/x/..${path}`],
      [2, () => `/x/%2e%2e${path}`],
      [2, () => `/x/.%2E${path}`],
      [2, () => `/x/%2E.${path}`],
      [2, () => `/a/b/../..${path}`],
      [2, () => `/..${path}`],
      [2, () => `${path}/.`],
      [2, () => `${path}/..`],
      [2, () => `${path}/%2e`],
      [1, () => `${path}/x/..`],
      [1, () => `${path}/x/%2e%2E`],
      [1, () => `${path}/x/..%2f`],
      [2, () => encodeSome(path, 0.15)],
      [1, () => path.replace(/\//g, '%2F')],
      [2, () => {
        const i = 1 + int(path.length - 1);
        return path.slice(0, i) + path.slice(i + 1);
      }],
      [2, () => {
        const i = 1 + int(path.length);
        return path.slice(0, i) + pick(ASCII_NOISE) + path.slice(i);
      }],
      [1, () => segments.slice(0, -1).join('/') || '/'],
      [1, () => ''],
      [1, () => '/'],
      [1, () => pick(['/api/plumoki/avatar-palettes/file', '/api/plumoki', '/api', '/plumoki', '/api/plumoki/bgm.json'])],
    ]);
  };

  const goodQuery = (rule) =>
    rule === 'view' ? 'view=overlay' : rule === 'path' ? pick(['path=%2Foctopull%2Foverlay', 'path=/octopull/overlay']) : null;

  const mutateQuery = (rule) => {
    const good = goodQuery(rule) ?? pick(['view=overlay', 'path=%2Foctopull%2Foverlay']);
    return weighted([
      [40, goodQuery(rule)],
      [6, null],
      [5, ''],
      [3, `${good}&`],
      [3, `&${good}`],
      [2, `&&${good}&&`],
      [3, () => flipCase(good)],
      [3, `${good}&x=1`],
      [3, `x=1&${good}`],
      [2, `${good}&${good}`],
      [3, () => encodeSome(good, 0.25)],
      [2, () => good.replace('=', '%3D')],
      [2, `${good}+`],
      [1, `+${good}`],
      [1, () => good.replace('/', '%2f').replace('/', '%2F')],
      [1, () => good.replace(/\//g, '%252F')],
      [2, `${good}=`],
      [1, () => good.split('=')[0]],
      [1, () => `${good.split('=')[0]}=`],
      [1, '='],
      [1, '&'],
      [1, () => good + pick(ASCII_NOISE)],
      [1, () => good.replace('=', '=' + pick(ASCII_NOISE))],
      [1, () => `${good}#`],
      [1, () => good.replace('o', '%6F')],
      [1, () => good + pick(WIDE_NOISE)],
      [1, () => `${good}%FF`],
      [1, () => `'${good}'`],
    ]);
  };

  const fragment = () =>
    weighted([
      [80, null],
      [6, ''],
      [4, 'top'],
      [2, 'a b'],
      [1, '#'],
      [1, () => pick(ASCII_NOISE) + 'x' + pick(WIDE_NOISE)],
      [1, '`<"'],
    ]);

  const method = (allowed) =>
    weighted([
      [60, allowed],
      [10, allowed === 'GET' ? 'POST' : 'GET'],
      [4, allowed.toLowerCase()],
      [2, () => flipCase(allowed)],
      [2, 'HEAD'],
      [2, 'PUT'],
      [1, 'PATCH'],
      [1, 'OPTIONS'],
      [3, ''],
      [2, `${allowed} `],
      [1, ` ${allowed}`],
      [1, () => allowed.slice(0, 1) + ' ' + allowed.slice(1)],
      [1, `${allowed}\n`],
      [1, 'X-CUSTOM'],
      [1, "!#$%&'*+-.^_`|~"],
      [1, 'G:ET'],
      [1, '겟'],
    ]);

  // Whole-text mutations, applied only while the text is ASCII so that no non-ASCII character
  // can drift into the host.
  const mutateText = (text) =>
    weighted([
      [70, text],
      [6, () => {
        const i = int(text.length + 1);
        return text.slice(0, i) + pick(['\t', '\n', '\r', '\r\n']) + text.slice(i);
      }],
      [4, () => pick([' ', '\t', '\x00', '\x01', '\x1f', '\n', '  ']) + text],
      [4, () => text + pick([' ', '\t', '\x00', '\x1f', '\n', '  '])],
      [3, () => {
        const i = int(text.length);
        return text.slice(0, i) + text.slice(i + 1);
      }],
      [3, () => {
        const i = int(text.length + 1);
        return text.slice(0, i) + pick(ASCII_NOISE) + text.slice(i);
      }],
      [2, () => {
        const i = int(text.length);
        return text.slice(0, i) + text.slice(i, i + 1).repeat(2) + text.slice(i + 1);
      }],
      [1, () => text.replace(/\//g, '\\')],
      [1, () => randomCase(text)],
    ]);

  const wildText = () => {
    const alphabet = [...'htps:/\\.?#@[]%&=+ 0123456789abcdefxABCDEFX', ...ASCII_NOISE, ...originHost];
    let text = pick(['https://', 'https:', 'http://', 'file:', 'foo:', '']);
    const length = int(30);
    for (let i = 0; i < length; ++i) text += pick(alphabet);
    return text;
  };

  const one = () => {
    if (chance(0.04)) return [pick(['GET', 'POST', '', 'get']), wildText()];
    rate = pick([0.02, 0.05, 0.1, 0.2, 0.4, 0.7]);
    const e = endpoint();
    const query = mutateQuery(e.query);
    const frag = fragment();
    let text = `${scheme()}${afterScheme()}${userinfo()}${host()}${port()}${mutatePath(e.path)}`;
    if (query !== null) text += `?${query}`;
    if (frag !== null) text += `#${frag}`;
    if (/^[\x00-\x7f]*$/.test(text) && !/xn--/i.test(text)) text = mutateText(text);
    if (chance(0.03)) text += pick(['/한글', '?q=한', '#한']);
    return [method(e.method), text];
  };

  return one;
}

export function generateCorpus(size, seed, origin) {
  const next = createGenerator(seed, origin);
  return Array.from({ length: size }, next);
}
