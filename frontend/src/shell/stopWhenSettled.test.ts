import { describe, expect, it, vi } from 'vitest';
import { stopWhenSettled } from './bridge';

describe('stopWhenSettled', () => {
  it.each([
    ['stopped after the subscription settled', true],
    ['stopped while it was on its way', false],
  ])('ends the subscription exactly once when %s', async (_, settleFirst) => {
    const unlisten = vi.fn();
    let settle!: (stop: () => void) => void;
    const stop = stopWhenSettled(new Promise((resolve) => (settle = resolve)));
    if (settleFirst) {
      settle(unlisten);
      await Promise.resolve();
    }
    stop();
    stop();
    if (!settleFirst) {
      expect(unlisten).not.toHaveBeenCalled();
      settle(unlisten);
    }
    await Promise.resolve();
    await Promise.resolve();
    expect(unlisten).toHaveBeenCalledTimes(1);
  });

  it('drops a refused subscription', async () => {
    const stop = stopWhenSettled(Promise.reject(new Error('refused')));
    await Promise.resolve();
    expect(() => stop()).not.toThrow();
  });
});
