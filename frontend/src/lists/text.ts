// Length rules for user text: limits count UTF-16 code units, previews count code points.
// A cut never leaves half of a surrogate pair behind.

function isHighSurrogate(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}

/** The first `limit` UTF-16 code units of `text`, one less when that would split a pair. */
export function cutCodeUnits(text: string, limit: number): string {
  if (text.length <= limit) return text;
  const end = Math.max(0, Math.floor(limit));
  if (end > 0 && isHighSurrogate(text.charCodeAt(end - 1))) return text.slice(0, end - 1);
  return text.slice(0, end);
}

/** Whether `text` has more than `limit` code points. */
export function exceedsCodePoints(text: string, limit: number): boolean {
  if (text.length <= limit) return false;
  let count = 0;
  for (let i = 0; i < text.length; i += 1) {
    // The low half of a pair belongs to the code point already counted.
    const code = text.charCodeAt(i);
    if (code >= 0xdc00 && code <= 0xdfff && i > 0 && isHighSurrogate(text.charCodeAt(i - 1))) continue;
    count += 1;
    if (count > limit) return true;
  }
  return false;
}

/** The first `limit` code points of `text`. */
export function firstCodePoints(text: string, limit: number): string {
  let out = '';
  let count = 0;
  for (const point of text) {
    if (count >= limit) break;
    out += point;
    count += 1;
  }
  return out;
}
