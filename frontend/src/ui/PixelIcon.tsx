// The small glyph icons of the widget's buttons. Decorative: the button around each carries the
// accessible name.

import { ownEntry } from '../util/records';

export const PIXEL_ICON_GLYPHS = {
  launch: '✦',
  memo: '▤',
  todo: '✓',
  music: '♫',
  settings: '⚙',
  message: '▰',
  alert: '!',
  pin: '◆',
  close: '×',
} as const;

export type PixelIconName = keyof typeof PIXEL_ICON_GLYPHS;

function glyphOf(name: string): string {
  return ownEntry<string>(PIXEL_ICON_GLYPHS, name) ?? '';
}

/** A name outside the table renders an empty span. */
export function PixelIcon({ name }: { name: PixelIconName | (string & {}) }) {
  return (
    <span className={`pixel-icon pixel-icon-${name}`} aria-hidden="true">
      {glyphOf(name)}
    </span>
  );
}
