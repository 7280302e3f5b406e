import { describe, expect, it } from 'vitest';
import { FakeDocument } from './testing/pageVisibility';
import { whileVisible } from './whileVisible';

// What runs, as the calls `whileVisible` makes: 'start', 'stop' and 'catch-up'.
function watch(doc: FakeDocument) {
  const calls: string[] = [];
  const stop = whileVisible(
    () => {
      calls.push('start');
      return () => calls.push('stop');
    },
    () => calls.push('catch-up'),
    doc,
  );
  return { calls, stop };
}

describe('whileVisible', () => {
  it('runs while visible, stops while hidden and catches up before running again', () => {
    const doc = new FakeDocument();
    const { calls, stop } = watch(doc);
    doc.turn('hidden');
    doc.turn('visible');
    expect(calls).toEqual(['start', 'stop', 'catch-up', 'start']);

    stop();
    doc.turn('hidden');
    doc.turn('visible');
    expect(calls).toEqual(['start', 'stop', 'catch-up', 'start', 'stop']);
  });

  it('starts asleep on a hidden page and never runs twice at once', () => {
    const doc = new FakeDocument();
    doc.visibilityState = 'hidden';
    const { calls } = watch(doc);
    expect(calls).toEqual([]);
    doc.turn('visible');
    doc.turn('visible');
    expect(calls).toEqual(['catch-up', 'start']);
  });
});
