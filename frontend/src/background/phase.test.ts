import { describe, expect, it } from 'vitest';
import { BUILT_IN_BACKGROUND_CATALOG, validateBackgroundCatalog } from './catalog';
import { backgroundImagePath, backgroundPhase } from './phase';

const at = (hour: number, minute: number) => new Date(2026, 8, 6, hour, minute, 30).getTime();

describe('backgroundPhase', () => {
  it.each([
    [5, 59, 'night'],
    [6, 0, 'morning'],
    [17, 59, 'morning'],
    [18, 0, 'sunset'],
    [19, 59, 'sunset'],
    [20, 0, 'night'],
    [0, 0, 'night'],
  ])('%i:%i local time is %s', (hour, minute, phase) => {
    expect(backgroundPhase(at(hour, minute))).toBe(phase);
  });
});

describe('backgroundImagePath', () => {
  const own = validateBackgroundCatalog({
    revision: 'r1',
    backgrounds: [
      { id: 'room', sources: { morning: '/plumoki/rooms/m.png', sunset: '/plumoki/rooms/s.png', night: '/plumoki/rooms/n.png' } },
      {
        id: 'sea',
        sources: { morning: '/plumoki/rooms/sea-m.png', sunset: '/plumoki/rooms/sea-s.png', night: '/plumoki/rooms/sea-n.png' },
      },
    ],
  })!;

  it('takes the entry of the id for the phase of the time', () => {
    expect(backgroundImagePath('sea', at(18, 30), own)).toBe('/plumoki/rooms/sea-s.png');
  });

  it('shows the room of the catalogue for an id it lacks', () => {
    expect(backgroundImagePath('spaceship', at(7, 0), own)).toBe('/plumoki/rooms/m.png');
  });

  it('shows the built-in room when the catalogue has neither', () => {
    const broken = { revision: 'x', backgrounds: [] };
    expect(backgroundImagePath('sea', at(7, 0), broken)).toBe('/plumoki/rooms/room-morning.png');
    expect(backgroundImagePath('room', at(21, 0), BUILT_IN_BACKGROUND_CATALOG)).toBe('/plumoki/rooms/room-night.png');
  });
});
