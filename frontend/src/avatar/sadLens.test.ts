import { describe, expect, it } from 'vitest';
import { drawSadLens, type CanvasSurface } from './sadLens';

/** A canvas whose 2D context records the calls made on it. */
function recordingCanvas(name: string, log: string[]): CanvasSurface {
  const context = {
    set imageSmoothingEnabled(value: boolean) {
      log.push(`${name} smoothing ${value}`);
    },
    set globalCompositeOperation(value: string) {
      log.push(`${name} composite ${value}`);
    },
    drawImage: (image: { label: string }, ...args: number[]) => log.push(`${name} draw ${image.label} ${args.join(',')}`),
    clearRect: (...args: number[]) => log.push(`${name} clear ${args.join(',')}`),
  };
  return {
    width: 300,
    height: 150,
    label: name,
    getContext: () => context as unknown as CanvasRenderingContext2D,
  } as CanvasSurface;
}

describe('drawSadLens', () => {
  it('cuts the eyes out by the mask offscreen, then replaces the visible picture', () => {
    const log: string[] = [];
    const visible = recordingCanvas('visible', log);
    let offscreen: CanvasSurface | undefined;
    const drawn = drawSadLens(
      visible,
      { label: 'eyes' } as never,
      { label: 'mask' } as never,
      () => (offscreen = recordingCanvas('offscreen', log)),
    );
    expect(drawn).toBe(true);
    expect([offscreen?.width, offscreen?.height]).toEqual([1254, 1254]);
    expect(log).toEqual([
      'offscreen smoothing false',
      'offscreen composite source-over',
      'offscreen draw eyes 0,0,1254,1254',
      'offscreen composite destination-in',
      'offscreen draw mask 0,0,1254,1254',
      'visible clear 0,0,300,150',
      'visible draw offscreen 0,0',
    ]);
  });

  it('leaves the canvas alone where no 2D context is available', () => {
    const log: string[] = [];
    const visible = { width: 1, height: 1, getContext: () => null };
    expect(drawSadLens(visible, {} as never, {} as never, () => recordingCanvas('offscreen', log))).toBe(false);
    expect(log).toEqual([]);
  });
});
