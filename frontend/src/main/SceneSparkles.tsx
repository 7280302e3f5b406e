// The two decorative sparkles of the scene, floating in steps; the second runs ahead of the first.
import { FLOATY, SECOND_SPARKLE_DELAY_MS } from '../motion/motions';
import { useSteppedMotion } from '../motion/useSteppedMotion';

export function SceneSparkles() {
  const first = useSteppedMotion<HTMLSpanElement>(FLOATY);
  const second = useSteppedMotion<HTMLSpanElement>(FLOATY, { delayMs: SECOND_SPARKLE_DELAY_MS });
  return (
    <>
      <span ref={first} className="float-spark spark-one" aria-hidden="true">
        ✦
      </span>
      <span ref={second} className="float-spark spark-two" aria-hidden="true">
        ·
      </span>
    </>
  );
}
