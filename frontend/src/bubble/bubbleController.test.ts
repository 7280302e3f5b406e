import { describe, expect, it } from 'vitest';
import { FakeScheduler } from '../util/testing/fakeScheduler';
import { BubbleController } from './bubbleController';
import type { BubbleMessage } from './bubbleMessage';

const START = new Date(2026, 0, 5, 9, 7).getTime();

function setup() {
  const clock = new FakeScheduler(START);
  let alertActive = false;
  const bubble = new BubbleController({
    scheduler: clock,
    now: clock.now,
    isAlertActive: () => alertActive,
    random: () => 0,
  });
  return { clock, bubble, setAlertActive: (value: boolean) => (alertActive = value) };
}

const line = (id: string, extra: Partial<BubbleMessage> = {}): BubbleMessage => ({ id, text: id, tone: 'mint', ...extra });

describe('BubbleController', () => {
  it('starts on the clock and returns to it 6,500 ms after a passing message', () => {
    const { clock, bubble } = setup();
    expect(bubble.message).toMatchObject({ id: 'clock', text: '01.05(월) 09:07' });
    bubble.showBubbleMessage(line('permission'));
    clock.advance(6499);
    expect(bubble.message.id).toBe('permission');
    clock.advance(1);
    expect(bubble.message).toMatchObject({ id: 'clock', text: '01.05(월) 09:07' });
  });

  it('a replaced message keeps the first message timer from touching the second', () => {
    const { clock, bubble } = setup();
    bubble.showBubbleMessage(line('first'));
    expect(clock.pendingCount).toBe(1);
    clock.advance(3000);
    bubble.showBubbleMessage(line('second'));
    // The first timer was cancelled, not left to fire.
    expect(clock.pendingCount).toBe(1);
    clock.advance(3500);
    expect(bubble.message.id).toBe('second');
    clock.advance(3000);
    expect(bubble.message.id).toBe('clock');
  });

  it('an alert message set directly is not undone by a passing message timer', () => {
    const { clock, bubble } = setup();
    bubble.showBubbleMessage(line('autostart-true'));
    bubble.showAlertMessage(line('reply-1', { sticky: true }));
    expect(clock.pendingCount).toBe(0);
    clock.advance(60_000);
    expect(bubble.message.id).toBe('reply-1');
  });

  it('drops passing messages and tap lines while an alert is active', () => {
    const { bubble, setAlertActive } = setup();
    bubble.showAlertMessage(line('live-1', { sticky: true }));
    setAlertActive(true);
    bubble.showBubbleMessage(line('permission'));
    expect(bubble.showTapLine(['하나', '둘'])).toBeNull();
    expect(bubble.message.id).toBe('live-1');
    setAlertActive(false);
    bubble.returnToClock();
    // Nothing was queued.
    expect(bubble.message.id).toBe('clock');
  });

  it('keeps a sticky passing message until something replaces it', () => {
    const { clock, bubble } = setup();
    bubble.showBubbleMessage(line('sticky', { sticky: true }));
    clock.advance(600_000);
    expect(bubble.message.id).toBe('sticky');
  });

  it('shows a tap line for 3,000 ms under a tap id and never repeats it', () => {
    const { clock, bubble } = setup();
    const first = bubble.showTapLine(['하나']);
    expect(bubble.message).toEqual({ id: `tap-${START}`, text: first, tone: 'pink' });
    clock.advance(3000);
    expect(bubble.message.id).toBe('clock');
    const second = bubble.showTapLine(['하나']);
    expect(second).not.toBe(first);
  });

  it('advances the clock only while the clock is shown', () => {
    const { clock, bubble } = setup();
    clock.time += 60_000;
    bubble.refreshClock();
    expect(bubble.message.text).toBe('01.05(월) 09:08');
    bubble.showBubbleMessage(line('permission'));
    clock.time += 1000;
    bubble.refreshClock();
    expect(bubble.message.id).toBe('permission');
  });
});
