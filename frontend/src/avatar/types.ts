// Records the avatar reads: the worn items, the three catalogue lists as the service sends
// them (fields may be missing or of the wrong type, so readers check), and the layer stack.

export type GrowthStage = '14' | '18';

export type Expression = 'idle' | 'happy' | 'closed' | 'sad' | 'talk';

export interface AvatarEquipment {
  skin: string;
  blush: string;
  hairStyle: string;
  hairColor: string;
  hairAccessory: string;
  special: string[];
  bubbleGum: string;
  outfit: string;
  lens: string;
}

/** An item of the stage-18 catalogue. */
export interface AvatarAsset {
  category?: unknown;
  id?: unknown;
  name?: unknown;
  layers?: unknown;
  revision?: unknown;
  hairColorRenderVersion?: unknown;
  publishedAt?: unknown;
}

export interface AvatarPalette {
  kind?: unknown;
  id?: unknown;
  name?: unknown;
  revision?: unknown;
  files?: unknown;
  hairRenderVersion?: unknown;
  age14ColorVersion?: unknown;
  publishedAt?: unknown;
}

/** An item of the stage-14 catalogue. */
export interface Age14Asset {
  category?: unknown;
  id?: unknown;
  name?: unknown;
  layers?: unknown;
  sourceAge18Id?: unknown;
  sourceEquipment?: unknown;
  publishedAt?: unknown;
}

export interface AvatarCatalog {
  assets: AvatarAsset[];
  palettes: AvatarPalette[];
  age14Assets: Age14Asset[];
}

export interface AvatarLayer {
  slot: string;
  src: string;
  fallbackSrc?: string;
}

/**
 * Expression overlay. Stage 18 draws image paths over the stack (`eyes`, `mouth`,
 * `lensMask`, `hideDefaultEyes`); stage 14 swaps items by id (`eyesAssetId`,
 * `mouthAssetId`). One record type, because an overlay can outlive a change of stage.
 */
export interface ExpressionOverlay {
  eyes?: string;
  mouth?: string;
  lensMask?: string;
  hideDefaultEyes?: boolean;
  eyesAssetId?: string | null;
  mouthAssetId?: string | null;
}

export interface GrowthClock {
  cycleStartedAt: number;
  clockOffsetMs: number;
}
