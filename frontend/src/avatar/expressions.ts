// Expression presets of stage 18 and the random expression a tap on the avatar shows.
import { EXPRESSION_IMAGES } from './builtins';
import { itemsOfCategory, layerPath } from './catalog';
import type { Age14Asset, AvatarAsset, Expression, ExpressionOverlay, GrowthStage } from './types';

export const EXPRESSIONS: readonly Expression[] = ['idle', 'happy', 'closed', 'sad', 'talk'];

export function age18ExpressionPreset(expression: string): ExpressionOverlay {
  switch (expression) {
    case 'happy':
      return { mouth: EXPRESSION_IMAGES.smileMouth };
    case 'closed':
      return { eyes: EXPRESSION_IMAGES.closedEyes, hideDefaultEyes: true };
    case 'sad':
      return {
        eyes: EXPRESSION_IMAGES.sadEyes,
        lensMask: EXPRESSION_IMAGES.sadLensMask,
        mouth: EXPRESSION_IMAGES.sadMouth,
        hideDefaultEyes: true,
      };
    case 'talk':
      return { mouth: EXPRESSION_IMAGES.openMouth };
    default:
      return {};
  }
}

/** A random source: a number drawn uniformly from [0, 1). */
export type RandomSource = () => number;

export function randomPick<T>(list: readonly T[], random: RandomSource): T {
  const n = list.length;
  const index = Math.min(n - 1, Math.max(0, Math.floor(random() * n)));
  return list[index];
}

type EyeCandidate = Pick<ExpressionOverlay, 'eyes' | 'lensMask' | 'hideDefaultEyes'>;

export function pickTapExpression(
  stage: GrowthStage,
  assets: readonly AvatarAsset[],
  age14Assets: readonly Age14Asset[],
  random: RandomSource,
): ExpressionOverlay {
  if (stage === '14') {
    const eyes = randomPick([null, ...itemsOfCategory(age14Assets, 'eyes').filter((item) => layerPath(item, 'eyes'))], random);
    const mouth = randomPick([null, ...itemsOfCategory(age14Assets, 'mouth').filter((item) => layerPath(item, 'mouth'))], random);
    return {
      eyesAssetId: typeof eyes?.id === 'string' ? eyes.id : null,
      mouthAssetId: typeof mouth?.id === 'string' ? mouth.id : null,
    };
  }

  const eyeCandidates: EyeCandidate[] = [
    {},
    { eyes: EXPRESSION_IMAGES.smileEyes, hideDefaultEyes: true },
    { eyes: EXPRESSION_IMAGES.closedEyes, hideDefaultEyes: true },
    { eyes: EXPRESSION_IMAGES.sadEyes, lensMask: EXPRESSION_IMAGES.sadLensMask, hideDefaultEyes: true },
  ];
  for (const item of itemsOfCategory(assets, 'eyes')) {
    const eyes = layerPath(item, 'eyes');
    if (!eyes) continue;
    eyeCandidates.push(
      item.id === 'sad-eyes'
        ? { eyes, lensMask: EXPRESSION_IMAGES.sadLensMask, hideDefaultEyes: true }
        : { eyes, hideDefaultEyes: true },
    );
  }
  const mouthCandidates: Array<string | null> = [
    null,
    EXPRESSION_IMAGES.smileMouth,
    EXPRESSION_IMAGES.openMouth,
    EXPRESSION_IMAGES.sadMouth,
  ];
  for (const item of itemsOfCategory(assets, 'mouth')) {
    const mouth = layerPath(item, 'mouth');
    if (mouth) mouthCandidates.push(mouth);
  }

  const overlay: ExpressionOverlay = { ...randomPick(eyeCandidates, random) };
  const mouth = randomPick(mouthCandidates, random);
  if (mouth !== null) overlay.mouth = mouth;
  return overlay;
}
