import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { PixelIcon } from './PixelIcon';

describe('PixelIcon', () => {
  it.each([
    ['launch', '✦'],
    ['memo', '▤'],
    ['todo', '✓'],
    ['music', '♫'],
    ['settings', '⚙'],
    ['message', '▰'],
    ['alert', '!'],
    ['pin', '◆'],
    ['close', '×'],
    ['rocket', ''],
    ['toString', ''],
    ['', ''],
  ])('%j renders %j', (name, glyph) => {
    const { container } = render(<PixelIcon name={name} />);
    const span = container.firstElementChild as HTMLElement;
    expect(span.tagName).toBe('SPAN');
    expect(span.className).toBe(`pixel-icon pixel-icon-${name}`);
    expect(span.getAttribute('aria-hidden')).toBe('true');
    expect(span.textContent).toBe(glyph);
  });
});
