// The load cycle of one avatar view: every new target is loaded in full before it replaces
// what is shown; a failed attempt is retried twice, and a newer target always wins over an
// older load that finishes later.
import { isCompleteLayerList, type AvatarComposition } from './composition';
import { browserTimers, createImageLoader, type ImageLoader, type Timers } from './imageLoader';
import { loadComposition, MISSING_REQUIRED_LAYERS } from './loadComposition';
import type { GrowthStage } from './types';

export const RETRY_DELAY_MS = 1_500;
export const LOAD_ATTEMPTS = 3;

/** What lives as long as the page and is shared by every avatar view. */
export interface AvatarPageState {
  loader: ImageLoader;
  lastComplete: Map<GrowthStage, AvatarComposition>;
}

export function createAvatarPageState(loader: ImageLoader = createImageLoader()): AvatarPageState {
  return { loader, lastComplete: new Map() };
}

export const avatarPageState: AvatarPageState = createAvatarPageState();

/** `loadAvatarImage` of the page: the shared loader. */
export function loadAvatarImage(url: string): Promise<void> {
  return avatarPageState.loader.load(url);
}

export interface LoadCycleOptions {
  page: AvatarPageState;
  timers?: Timers;
  /** Called with the loaded composition (fallbacks in place) once it may be shown. */
  onLoaded(composition: AvatarComposition): void;
}

export class AvatarLoadCycle {
  private generation = 0;
  private retryTimer: unknown = null;
  private disposed = false;
  private readonly timers: Timers;

  constructor(private readonly options: LoadCycleOptions) {
    this.timers = options.timers ?? browserTimers;
  }

  /** Starts loading a new target; an incomplete one is never loaded. */
  setTarget(target: AvatarComposition): void {
    if (this.disposed) return;
    this.generation += 1;
    this.clearRetry();
    if (!isCompleteLayerList(target.layers)) return;
    void this.attempt(target, this.generation, LOAD_ATTEMPTS - 1);
  }

  dispose(): void {
    this.disposed = true;
    this.generation += 1;
    this.clearRetry();
  }

  private isCurrent(generation: number): boolean {
    return !this.disposed && generation === this.generation;
  }

  private clearRetry(): void {
    if (this.retryTimer !== null) {
      this.timers.clearTimeout(this.retryTimer);
      this.retryTimer = null;
    }
  }

  private async attempt(target: AvatarComposition, generation: number, retriesLeft: number): Promise<void> {
    let candidate: AvatarComposition;
    try {
      const layers = await loadComposition(this.options.page.loader, target);
      if (!this.isCurrent(generation)) return;
      // A dropped hair layer can leave the loaded list without any hair.
      if (!isCompleteLayerList(layers)) throw new Error(MISSING_REQUIRED_LAYERS);
      candidate = { ...target, layers };
    } catch {
      if (!this.isCurrent(generation) || retriesLeft <= 0) return;
      this.retryTimer = this.timers.setTimeout(() => {
        this.retryTimer = null;
        if (this.isCurrent(generation)) void this.attempt(target, generation, retriesLeft - 1);
      }, RETRY_DELAY_MS);
      return;
    }
    this.options.page.lastComplete.set(candidate.age, candidate);
    this.options.onLoaded(candidate);
  }
}
