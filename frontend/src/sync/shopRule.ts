// New shop items: every catalogue item is remembered as seen; unseen ones are announced once,
// one alert per category. The very first catalogue of an installation announces nothing.
import type { AvatarCatalog } from '../avatar/types';
import type { DesktopSettings } from '../settings/desktopSettings';
import type { RuntimeState, RuntimeStatePatch } from './runtimeState';
import { shopAlert, type RaisedAlert, type ShopGroup, type ShopItem } from './alertTable';

const NOT_SHOP_CATEGORIES = new Set(['skin', 'eyes', 'mouth']);

function text(value: unknown): string {
  return typeof value === 'string' ? value : String(value ?? '');
}

function sortTime(item: ShopItem): number {
  return Number.isFinite(item.publishedAt) ? item.publishedAt : 0;
}

function compareItems(a: ShopItem, b: ShopItem): number {
  return sortTime(a) - sortTime(b) || a.id.localeCompare(b.id);
}

/** The catalogue's shop items, oldest first (ties by id). */
export function buildShopItems(catalog: Pick<AvatarCatalog, 'assets' | 'palettes'>): ShopItem[] {
  const items: ShopItem[] = [];
  for (const asset of Array.isArray(catalog.assets) ? catalog.assets : []) {
    const category = text(asset?.category);
    if (NOT_SHOP_CATEGORIES.has(category)) continue;
    const itemId = text(asset.id);
    items.push({
      id: `${category}:${itemId}`,
      category,
      itemId,
      displayName: text(asset.name),
      publishedAt: asset.publishedAt as number,
    });
  }
  for (const palette of Array.isArray(catalog.palettes) ? catalog.palettes : []) {
    const category = palette?.kind === 'hair' ? 'hairColor' : 'lens';
    const itemId = text(palette?.id);
    items.push({
      id: `${category}:${itemId}`,
      category,
      itemId,
      displayName: text(palette?.name),
      publishedAt: palette?.publishedAt as number,
    });
  }
  return items.sort(compareItems);
}

export interface ShopUpdateResult {
  baseline: boolean;
  changed: boolean;
  nextSeenIds: string[];
  groups: ShopGroup[];
}

export function detectShopUpdates(
  items: readonly ShopItem[],
  seen: readonly string[] | undefined,
  shopCategoryOn: boolean,
): ShopUpdateResult {
  const currentIds = [...new Set(items.map((item) => item.id))];
  if (seen === undefined) return { baseline: true, changed: true, nextSeenIds: currentIds, groups: [] };

  const current = new Set(currentIds);
  // Items that left the catalogue stay in front; the list only grows.
  const nextSeenIds = [...seen.filter((id) => !current.has(id)), ...currentIds];
  const changed = nextSeenIds.length !== seen.length || nextSeenIds.some((id, index) => id !== seen[index]);
  if (!shopCategoryOn) return { baseline: false, changed, nextSeenIds, groups: [] };

  const seenIds = new Set(seen);
  const byCategory = new Map<string, ShopItem[]>();
  for (const item of items) {
    if (seenIds.has(item.id)) continue;
    const group = byCategory.get(item.category);
    if (group) group.push(item);
    else byCategory.set(item.category, [item]);
  }
  // Map keeps insertion order: the category of the oldest unseen item comes first.
  const groups = [...byCategory].map(([category, unseen]) => ({
    category,
    latest: unseen[unseen.length - 1],
    itemCount: unseen.length,
  }));
  return { baseline: false, changed, nextSeenIds, groups };
}

export interface ShopRuleOutcome {
  patch: RuntimeStatePatch;
  alerts: RaisedAlert[];
}

export function shopRule(
  catalog: Pick<AvatarCatalog, 'assets' | 'palettes'>,
  runtime: RuntimeState,
  settings: DesktopSettings,
  origin?: string,
): ShopRuleOutcome {
  const result = detectShopUpdates(buildShopItems(catalog), runtime.seenShopUpdateIds, settings.notificationCategories.shop);
  return {
    patch: result.changed ? { seenShopUpdateIds: result.nextSeenIds } : {},
    alerts: result.groups.map((group) => shopAlert(group, origin)),
  };
}
