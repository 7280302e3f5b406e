import { useEffect, useRef } from 'react';
import { drawSadLens, loadFreshImage, SAD_LENS_SIZE } from './sadLens';

interface SadLensCanvasProps {
  eyesSrc: string;
  maskSrc: string;
}

export function SadLensCanvas({ eyesSrc, maskSrc }: SadLensCanvasProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    let superseded = false;
    Promise.all([loadFreshImage(eyesSrc), loadFreshImage(maskSrc)])
      .then(([eyes, mask]) => {
        if (superseded || !canvas.current) return;
        drawSadLens(canvas.current, eyes, mask, () => document.createElement('canvas'));
      })
      // A failed image leaves the canvas showing what it showed before.
      .catch(() => undefined);
    return () => {
      superseded = true;
    };
  }, [eyesSrc, maskSrc]);
  return (
    <canvas
      ref={canvas}
      className="avatar-layer expression-sad-lens"
      width={SAD_LENS_SIZE}
      height={SAD_LENS_SIZE}
      aria-hidden="true"
    />
  );
}
