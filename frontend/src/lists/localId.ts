// Ids for memos and to-dos. They double as sticky-note window names, so they stay within
// lower-case letters, digits and "-" and well under the shell's 64-character limit.

export interface LocalIdSource {
  randomUUID?: () => string;
  getRandomValues?: (array: Uint32Array) => Uint32Array;
  now?: () => number;
  random?: () => number;
}

function defaultSource(): LocalIdSource {
  const webCrypto = (globalThis as { crypto?: Crypto }).crypto;
  return {
    randomUUID: typeof webCrypto?.randomUUID === 'function' ? () => webCrypto.randomUUID() : undefined,
    getRandomValues:
      typeof webCrypto?.getRandomValues === 'function' ? (array: Uint32Array) => webCrypto.getRandomValues(array) : undefined,
  };
}

export function createLocalId(prefix: string, source: LocalIdSource = defaultSource()): string {
  if (source.randomUUID) return source.randomUUID().toLowerCase();
  const now = source.now ?? Date.now;
  let words: number[];
  if (source.getRandomValues) {
    words = Array.from(source.getRandomValues(new Uint32Array(4)));
  } else {
    const random = source.random ?? Math.random;
    words = [0, 1, 2, 3].map(() => Math.floor(random() * 2 ** 32));
  }
  return [prefix, now().toString(36), ...words.map((word) => word.toString(36))].join('-');
}
