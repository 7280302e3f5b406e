// What the avatar view shows: the layer list of the current stage with its expression,
// when such a composition is complete, and what else has to be loaded with it.
import { buildAge14Layers } from './age14Layers';
import { buildAge18Layers } from './age18Layers';
import { EXPRESSION_IMAGES } from './builtins';
import { allLayerPaths, listOf } from './catalog';
import { age18ExpressionPreset } from './expressions';
import { resolveImage } from './urls';
import type {
  Age14Asset,
  AvatarAsset,
  AvatarEquipment,
  AvatarLayer,
  AvatarPalette,
  ExpressionOverlay,
  GrowthStage,
} from './types';

export interface AvatarComposition {
  age: GrowthStage;
  layers: AvatarLayer[];
  overlay: ExpressionOverlay;
  closedEyesSrc: string | undefined;
  shouldBlink: boolean;
  /** "idle", "custom" (an overlay) or the expression's name; the blink runs only on "idle". */
  dataExpression: string;
}

export interface CompositionInputs {
  equipped: AvatarEquipment;
  assets: readonly AvatarAsset[];
  palettes: readonly AvatarPalette[];
  age14Assets: readonly Age14Asset[];
  age: GrowthStage;
  expression: string;
  expressionOverlay: ExpressionOverlay | null | undefined;
}

export const REQUIRED_SLOTS: readonly string[] = ['baseSkin', 'eyes', 'outfitBody'];
export const FIRST_LOAD_SLOTS: readonly string[] = ['hairBack', 'hairFront', 'eyes'];

export function buildTargetComposition(inputs: CompositionInputs): AvatarComposition {
  const { equipped, assets, palettes, age14Assets, age, expression, expressionOverlay } = inputs;
  const overlayGiven = expressionOverlay != null;
  const overlay = expressionOverlay ?? age18ExpressionPreset(expression);

  let layers: AvatarLayer[];
  let closedEyesSrc: string | undefined;
  let shouldBlink: boolean;
  if (age === '14') {
    const result = buildAge14Layers(equipped, age14Assets, palettes, expression, expressionOverlay, assets);
    layers = result.layers;
    closedEyesSrc = result.closedEyesSrc;
    shouldBlink = result.idleBlink;
  } else {
    layers = buildAge18Layers(equipped, assets, palettes);
    closedEyesSrc = resolveImage(EXPRESSION_IMAGES.closedEyes);
    shouldBlink = expression === 'idle' && !overlayGiven;
  }
  return {
    age,
    layers,
    overlay,
    closedEyesSrc,
    shouldBlink,
    dataExpression: shouldBlink ? 'idle' : overlayGiven ? 'custom' : expression,
  };
}

/** Canonical text of everything that makes two compositions look the same. */
export function compositionIdentity(composition: AvatarComposition): string {
  const { overlay } = composition;
  return JSON.stringify([
    composition.age,
    composition.layers.map((layer) => [layer.slot, layer.src, layer.fallbackSrc ?? '']),
    [overlay.eyes ?? '', overlay.mouth ?? '', overlay.lensMask ?? '', overlay.hideDefaultEyes ?? false],
    composition.closedEyesSrc ?? '',
    composition.shouldBlink,
    composition.dataExpression,
  ]);
}

export function isCompleteLayerList(layers: readonly AvatarLayer[]): boolean {
  const slots = new Set(layers.map((layer) => layer.slot));
  return REQUIRED_SLOTS.every((slot) => slots.has(slot)) && (slots.has('hairBack') || slots.has('hairFront'));
}

/** The stage-18 overlay images as URLs that may be loaded. */
export function overlayImages(composition: AvatarComposition) {
  if (composition.age !== '18') return { eyes: undefined, mouth: undefined, lensMask: undefined };
  const { overlay } = composition;
  return { eyes: resolveImage(overlay.eyes), mouth: resolveImage(overlay.mouth), lensMask: resolveImage(overlay.lensMask) };
}

/** Images drawn over the layers: the blink and the stage-18 expression images. */
export function extraImages(composition: AvatarComposition): string[] {
  const urls: Array<string | undefined> = [];
  if (composition.shouldBlink) urls.push(composition.closedEyesSrc);
  const overlay = overlayImages(composition);
  urls.push(overlay.eyes, overlay.mouth, overlay.lensMask);
  return urls.filter((url): url is string => Boolean(url));
}

export interface PreloadPlan {
  immediate: string[];
  next: string[];
  idle: string[];
}

function distinct(urls: ReadonlyArray<string | undefined>): string[] {
  return [...new Set(urls.filter((url): url is string => Boolean(url)))];
}

/** The images most likely needed next, the likeliest first; the whole catalogue last. */
export function buildPreloadPlan(inputs: Omit<CompositionInputs, 'expression' | 'expressionOverlay'>): PreloadPlan {
  const { equipped, assets, palettes, age14Assets, age } = inputs;
  if (age === '14') {
    const faceImages = (expression: string) => {
      const result = buildAge14Layers(equipped, age14Assets, palettes, expression, null, assets);
      return [
        ...result.layers.filter((layer) => layer.slot === 'eyes' || layer.slot === 'mouth').map((layer) => layer.src),
        result.closedEyesSrc,
      ];
    };
    return {
      immediate: distinct([...faceImages('closed'), ...faceImages('happy')]),
      next: distinct(faceImages('sad')),
      idle: distinct([...faceImages('talk'), ...listOf(age14Assets).flatMap(allLayerPaths).map(resolveImage)]),
    };
  }
  const image = (path: string) => resolveImage(path);
  return {
    immediate: distinct([
      image(EXPRESSION_IMAGES.closedEyes),
      image(EXPRESSION_IMAGES.smileEyes),
      image(EXPRESSION_IMAGES.smileMouth),
    ]),
    next: distinct([image(EXPRESSION_IMAGES.sadEyes), image(EXPRESSION_IMAGES.sadLensMask), image(EXPRESSION_IMAGES.sadMouth)]),
    idle: distinct([image(EXPRESSION_IMAGES.openMouth), ...listOf(assets).flatMap(allLayerPaths).map(image)]),
  };
}
