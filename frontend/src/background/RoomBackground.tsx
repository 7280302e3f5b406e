// The room behind the character: the catalogue image for the time of day on the service's
// clock, with a shading layer and, for a few rooms, a decorative light overlay.
import { useState } from 'react';
import { BACKGROUND_SPARKLE, SUBWAY_WINDOW_RUSH } from '../motion/motions';
import { useSteppedMotion } from '../motion/useSteppedMotion';
import { resolveServiceUrl } from '../service/origin';
import { useServerTime, type ServerClock } from '../service/useServerClock';
import type { BackgroundCatalog } from './catalog';
import { backgroundImagePath } from './phase';
import './roomBackground.css';

const SPARKLE_ROOMS = new Set(['matsuri', 'amusement-park', 'airport']);

export interface RoomBackgroundProps {
  backgroundId: string;
  catalog: BackgroundCatalog;
  serverClock: ServerClock;
}

export function RoomBackground({ backgroundId, catalog, serverClock }: RoomBackgroundProps) {
  const path = useServerTime(serverClock, (serverNow) => backgroundImagePath(backgroundId, serverNow, catalog));
  const src = resolveServiceUrl(path);
  // A broken image is hidden so the placeholder gradient shows instead of a broken-image mark.
  const [failedSrc, setFailedSrc] = useState<string | null>(null);
  const decoration = SPARKLE_ROOMS.has(backgroundId) ? 'sparkle' : backgroundId === 'subway' ? 'subway' : null;
  const decorMotion = useSteppedMotion<HTMLSpanElement>(decoration === 'subway' ? SUBWAY_WINDOW_RUSH : BACKGROUND_SPARKLE, {
    active: decoration !== null,
  });
  return (
    <div className="scene-background" data-background={backgroundId} aria-hidden="true">
      <img
        className="scene-background-image"
        src={src}
        alt=""
        draggable={false}
        data-failed={failedSrc === src ? 'true' : undefined}
        onError={() => setFailedSrc(src)}
      />
      <span className="scene-background-shade" />
      {decoration && <span ref={decorMotion} className={`scene-background-decor scene-background-${decoration}`} />}
    </div>
  );
}
