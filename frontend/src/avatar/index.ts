// The avatar feature: what the main view and the sync rules use.
export type {
  Age14Asset,
  AvatarAsset,
  AvatarCatalog,
  AvatarEquipment,
  AvatarLayer,
  AvatarPalette,
  Expression,
  ExpressionOverlay,
  GrowthClock,
  GrowthStage,
} from './types';
export { defaultEquipment, equipmentKey, normalizeEquipment } from './equipment';
export { growthStage } from './growth';
export { hasUnknownAvatarItem } from './catalog';
export { EarlyCatalogPollGate, useEarlyCatalogPoll } from './earlyCatalogPoll';
export { age18ExpressionPreset, pickTapExpression, randomPick, type RandomSource } from './expressions';
export { buildAge18Layers } from './age18Layers';
export { buildAge14Layers } from './age14Layers';
export { buildTargetComposition, compositionIdentity, type AvatarComposition } from './composition';
export { loadAvatarImage } from './loadCycle';
export {
  createExpressionController,
  showTapExpression,
  useAvatarExpression,
  TAP_OVERLAY_MS,
  type ExpressionController,
  type ExpressionState,
} from './expressionState';
export { AvatarView, type AvatarViewProps } from './AvatarView';
