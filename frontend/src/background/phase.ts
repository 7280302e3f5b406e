// Which of a room's three images fits a moment: by the hour in the local time zone.
import { BUILT_IN_BACKGROUND_CATALOG, type BackgroundCatalog } from './catalog';

export type BackgroundPhase = 'morning' | 'sunset' | 'night';

export function backgroundPhase(timeMs: number): BackgroundPhase {
  const hour = new Date(timeMs).getHours();
  if (hour >= 6 && hour < 18) return 'morning';
  if (hour >= 18 && hour < 20) return 'sunset';
  return 'night';
}

export function backgroundImagePath(id: string, timeMs: number, catalog: BackgroundCatalog): string {
  const entry =
    catalog.backgrounds.find((candidate) => candidate.id === id) ??
    catalog.backgrounds.find((candidate) => candidate.id === 'room') ??
    BUILT_IN_BACKGROUND_CATALOG.backgrounds[0];
  return entry.sources[backgroundPhase(timeMs)];
}
