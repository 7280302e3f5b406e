import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { LAYOUT_SAVE_ERRORS, windowFlagWasApplied } from './layoutSaveErrors';

// The shell's layout store and window geometry: every failure they report comes after the
// always-on-top command has set the window's flag.
const LAYOUT_SOURCES = join(dirname(fileURLToPath(import.meta.url)), '../../../src/lib/layout');

function nativeSentences(): string[] {
  const sentences: string[] = [];
  for (const name of readdirSync(LAYOUT_SOURCES).filter((file) => file.endsWith('.cpp'))) {
    const source = readFileSync(join(LAYOUT_SOURCES, name), 'utf8');
    // The user's sentences are the string literals that end like a Korean sentence.
    for (const [, literal] of source.matchAll(/"((?:[^"\\\n]|\\.)*[요다]\.)"/g)) sentences.push(literal);
  }
  return sentences;
}

describe('layout save sentences', () => {
  it('are exactly the sentences the shell writes in its layout sources', () => {
    const native = nativeSentences();
    expect(native.length).toBeGreaterThan(0);
    expect([...new Set(native)].sort()).toEqual([...LAYOUT_SAVE_ERRORS].sort());
  });

  it.each<[string, unknown, boolean]>([
    ...LAYOUT_SAVE_ERRORS.map((sentence): [string, unknown, boolean] => [sentence, new Error(sentence), true]),
    ['the flag itself failing', new Error('창의 항상 위 설정을 바꾸지 못했어요.'), false],
    ['a sentence with a trailing blank', new Error('창 배치를 저장하지 못했어요. '), false],
    ['a bare string', '창 배치를 저장하지 못했어요.', false],
  ])('tells whether the flag was applied: %s', (_, error, applied) => {
    expect(windowFlagWasApplied(error)).toBe(applied);
  });
});
