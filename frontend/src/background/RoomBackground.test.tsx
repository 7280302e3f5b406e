import { act, fireEvent, render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { serviceOrigin } from '../service/origin';
import { BUILT_IN_BACKGROUND_CATALOG } from './catalog';
import { RoomBackground } from './RoomBackground';

const at = (hour: number) => new Date(2026, 8, 6, hour, 10).getTime();

/** A service clock standing at `time` until the test moves it. */
function clockAt(time: number) {
  const listeners = new Set<() => void>();
  return {
    now: () => time,
    subscribe(onTick: () => void) {
      listeners.add(onTick);
      return () => listeners.delete(onTick);
    },
    moveTo(next: number) {
      time = next;
      act(() => listeners.forEach((listener) => listener()));
    },
  };
}

describe('RoomBackground', () => {
  it('shows the room image of the phase from the service origin', () => {
    const { container } = render(
      <RoomBackground backgroundId="room" catalog={BUILT_IN_BACKGROUND_CATALOG} serverClock={clockAt(at(10))} />,
    );
    const scene = container.querySelector('.scene-background');
    expect(scene?.getAttribute('data-background')).toBe('room');
    expect(scene?.getAttribute('aria-hidden')).toBe('true');
    const image = scene?.querySelector('img');
    expect(image?.getAttribute('src')).toBe(`${serviceOrigin}/plumoki/rooms/room-morning.png`);
    expect(image?.getAttribute('alt')).toBe('');
    expect(image?.getAttribute('draggable')).toBe('false');
  });

  it('follows the clock estimate across a phase boundary', () => {
    const clock = clockAt(at(17));
    const { container } = render(<RoomBackground backgroundId="sea" catalog={BUILT_IN_BACKGROUND_CATALOG} serverClock={clock} />);
    expect(container.querySelector('img')?.getAttribute('src')).toMatch(/\/sea\/morning\.webp$/);
    clock.moveTo(at(18));
    expect(container.querySelector('img')?.getAttribute('src')).toMatch(/\/sea\/sunset\.webp$/);
  });

  it.each([
    ['matsuri', 'scene-background-sparkle'],
    ['airport', 'scene-background-sparkle'],
    ['subway', 'scene-background-subway'],
    ['room', null],
    ['subway-station', null],
  ])('decorates %s with %s', (id, decoration) => {
    const { container } = render(
      <RoomBackground backgroundId={id} catalog={BUILT_IN_BACKGROUND_CATALOG} serverClock={clockAt(at(12))} />,
    );
    const decor = container.querySelector('.scene-background-decor');
    if (decoration === null) expect(decor).toBeNull();
    else expect(decor?.classList.contains(decoration)).toBe(true);
  });
});

describe('RoomBackground with an image that fails', () => {
  it('hides the broken image until the address changes', () => {
    const { container, rerender } = render(
      <RoomBackground backgroundId="room" catalog={BUILT_IN_BACKGROUND_CATALOG} serverClock={clockAt(at(10))} />,
    );
    const image = () => container.querySelector('img')!;
    fireEvent.error(image());
    expect(image().dataset.failed).toBe('true');
    rerender(<RoomBackground backgroundId="room" catalog={BUILT_IN_BACKGROUND_CATALOG} serverClock={clockAt(at(19))} />);
    expect(image().dataset.failed).toBeUndefined();
  });
});
