// The sad lens: the current eyes image cut out by the sad-eyes mask, so the lens colour
// shows through the sad eyes drawn over it.

export const SAD_LENS_SIZE = 1254;
export const EXPRESSION_ASSET_ERROR_PREFIX = '표정 에셋을 불러오지 못했어요: ';

export interface CanvasSurface {
  width: number;
  height: number;
  getContext(kind: '2d'): CanvasRenderingContext2D | null;
}

/** Draws eyes masked by `mask` onto `visible`, going through an offscreen canvas. */
export function drawSadLens(
  visible: CanvasSurface,
  eyes: CanvasImageSource,
  mask: CanvasImageSource,
  createCanvas: () => CanvasSurface,
): boolean {
  const offscreen = createCanvas();
  offscreen.width = SAD_LENS_SIZE;
  offscreen.height = SAD_LENS_SIZE;
  const work = offscreen.getContext('2d');
  const target = visible.getContext('2d');
  if (!work || !target) return false;
  work.imageSmoothingEnabled = false;
  work.globalCompositeOperation = 'source-over';
  work.drawImage(eyes, 0, 0, SAD_LENS_SIZE, SAD_LENS_SIZE);
  // Keep the eyes only where the mask is opaque, weighted by its alpha.
  work.globalCompositeOperation = 'destination-in';
  work.drawImage(mask, 0, 0, SAD_LENS_SIZE, SAD_LENS_SIZE);
  target.clearRect(0, 0, visible.width, visible.height);
  target.drawImage(offscreen as unknown as CanvasImageSource, 0, 0);
  return true;
}

/** A fresh image load, apart from the avatar's loader. */
export function loadFreshImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(`${EXPRESSION_ASSET_ERROR_PREFIX}${url}`));
    image.src = url;
  });
}
