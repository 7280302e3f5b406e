// Specials come in three kinds that are layered differently: wings, phones and the rest.

export type SpecialClass = 'wing' | 'phone' | 'plain';

const WING_SUFFIX = '-spac';

export function classifySpecial(id: string): SpecialClass {
  if (id.endsWith(WING_SUFFIX)) {
    const stem = id.slice(0, -WING_SUFFIX.length);
    // "wing2", "wing_2" and "wing-02" are numbered copies of the same wing.
    const unnumbered = stem.replace(/[-_]?[0-9]+$/, '');
    if ((unnumbered === '' ? stem : unnumbered) === 'wing') return 'wing';
  }
  if (id.startsWith('phone-')) return 'phone';
  return 'plain';
}

export function splitSpecials<T>(items: readonly T[], idOf: (item: T) => string) {
  const wings: T[] = [];
  const phones: T[] = [];
  const plain: T[] = [];
  for (const item of items) {
    const kind = classifySpecial(idOf(item));
    (kind === 'wing' ? wings : kind === 'phone' ? phones : plain).push(item);
  }
  return { wings, phones, plain };
}
