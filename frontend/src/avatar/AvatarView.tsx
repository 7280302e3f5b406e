// The avatar in the scene: the shown composition as stacked images, replaced only once the
// next one has loaded in full; the blink, the stage-18 expression images and the sad lens.
import { Fragment, useEffect, useMemo, useState } from 'react';
import { BLINK } from '../motion/motions';
import { useSteppedMotion } from '../motion/useSteppedMotion';
import './avatar.css';
import {
  buildPreloadPlan,
  buildTargetComposition,
  compositionIdentity,
  overlayImages,
  type AvatarComposition,
} from './composition';
import type { Timers } from './imageLoader';
import { AvatarLoadCycle, avatarPageState, type AvatarPageState } from './loadCycle';
import { browserIdleScheduler, startPreload, type IdleScheduler } from './preload';
import { SadLensCanvas } from './SadLensCanvas';
import type {
  Age14Asset,
  AvatarAsset,
  AvatarEquipment,
  AvatarLayer,
  AvatarPalette,
  ExpressionOverlay,
  GrowthStage,
} from './types';

export interface AvatarViewProps {
  equipped: AvatarEquipment;
  assets: readonly AvatarAsset[];
  palettes: readonly AvatarPalette[];
  age14Assets: readonly Age14Asset[];
  age: GrowthStage;
  expression?: string;
  expressionOverlay?: ExpressionOverlay | null;
  onClick?: () => void;
  /** The page-wide loader and last compositions; tests hand in their own. */
  pageState?: AvatarPageState;
  timers?: Timers;
  idleScheduler?: IdleScheduler;
}

interface ViewState {
  shown: AvatarComposition;
  /** Identity of the last composition that finished loading. */
  loadedIdentity: string | null;
}

/** Keys that stay distinct even when two layers share a slot and an image. */
function layerKeys(layers: readonly AvatarLayer[]): string[] {
  const seen = new Map<string, number>();
  return layers.map((layer) => {
    const base = JSON.stringify([layer.slot, layer.src]);
    const occurrence = seen.get(base) ?? 0;
    seen.set(base, occurrence + 1);
    return `${base}#${occurrence}`;
  });
}

export function AvatarView({
  equipped,
  assets,
  palettes,
  age14Assets,
  age,
  expression = 'idle',
  expressionOverlay,
  onClick,
  pageState,
  timers,
  idleScheduler,
}: AvatarViewProps) {
  const page = pageState ?? avatarPageState;
  const target = useMemo(
    () => buildTargetComposition({ equipped, assets, palettes, age14Assets, age, expression, expressionOverlay }),
    [equipped, assets, palettes, age14Assets, age, expression, expressionOverlay],
  );

  const [view, setView] = useState<ViewState>(() => {
    const last = page.lastComplete.get(age);
    return last ? { shown: last, loadedIdentity: compositionIdentity(last) } : { shown: target, loadedIdentity: null };
  });

  useEffect(() => {
    const cycle = new AvatarLoadCycle({
      page,
      timers,
      onLoaded: (composition) => setView({ shown: composition, loadedIdentity: compositionIdentity(composition) }),
    });
    cycle.setTarget(target);
    return () => cycle.dispose();
  }, [target, page, timers]);

  const { shown } = view;
  const shownIdentity = useMemo(() => compositionIdentity(shown), [shown]);
  const loadedShown = view.loadedIdentity === shownIdentity;
  const ready = loadedShown && shown.age === age;

  const plan = useMemo(
    () => buildPreloadPlan({ equipped, assets, palettes, age14Assets, age }),
    [equipped, assets, palettes, age14Assets, age],
  );
  const idle = useMemo(() => idleScheduler ?? browserIdleScheduler(timers), [idleScheduler, timers]);
  useEffect(() => {
    if (!loadedShown) return undefined;
    return startPreload(plan, page.loader, idle);
  }, [loadedShown, plan, shown, page, idle]);

  const overlay = overlayImages(shown);
  const hideEyes = shown.age === '18' && shown.overlay.hideDefaultEyes === true;
  const firstEyes = shown.layers.find((layer) => layer.slot === 'eyes');
  const keys = layerKeys(shown.layers);
  const readyText = String(ready);
  const blink = useSteppedMotion<HTMLButtonElement>(BLINK, { active: shown.dataExpression === 'idle' });

  return (
    <button
      ref={blink}
      type="button"
      className="avatar"
      data-expression={shown.dataExpression}
      data-age={shown.age}
      data-ready={readyText}
      aria-label="켈로에게 말 걸기"
      onClick={onClick}
    >
      <span className="avatar-shadow" />
      <span className="avatar-canvas" data-ready={readyText}>
        {shown.layers.map((layer, index) => {
          const isEyes = layer.slot === 'eyes';
          const className = `avatar-layer avatar-${layer.slot}${isEyes && hideEyes ? ' is-hidden-eyes' : ''}`;
          return (
            <Fragment key={keys[index]}>
              <img className={className} src={layer.src} alt="" draggable={false} />
              {isEyes && shown.shouldBlink && shown.closedEyesSrc && (
                <img className="avatar-layer expression-eyes blink-eyes" src={shown.closedEyesSrc} alt="" draggable={false} />
              )}
              {isEyes && overlay.eyes && (
                <img className="avatar-layer expression-eyes" src={overlay.eyes} alt="" draggable={false} />
              )}
              {isEyes && overlay.lensMask && firstEyes && <SadLensCanvas eyesSrc={firstEyes.src} maskSrc={overlay.lensMask} />}
            </Fragment>
          );
        })}
        {overlay.mouth && <img className="avatar-layer expression-mouth" src={overlay.mouth} alt="" draggable={false} />}
      </span>
    </button>
  );
}
