// The page-wide image loader of the avatar: each URL is downloaded once per page life,
// concurrent requests share one load, and a failure is not remembered.
import { globalTimers, type Timers } from '../util/timers';
import { isServiceImageUrl } from './urls';

export type { Timers };
export const browserTimers = globalTimers;

export const IMAGE_LOAD_ERROR_PREFIX = '아바타 이미지를 불러오지 못했어요: ';

/** A web view that never answers an image request would otherwise hold the avatar forever. */
export const IMAGE_STALL_TIMEOUT_MS = 30_000;

/** The part of an image element the loader uses. */
export interface LoadableImage {
  src: string;
  decoding: string;
  onload: (() => void) | null;
  onerror: (() => void) | null;
  decode?: () => Promise<void>;
}

export interface ImageLoaderOptions {
  createImage?: () => LoadableImage;
  timers?: Timers;
  stallTimeoutMs?: number;
}

export interface ImageLoader {
  load(url: string): Promise<void>;
  isLoaded(url: string): boolean;
}

export function imageLoadError(url: string): Error {
  return new Error(`${IMAGE_LOAD_ERROR_PREFIX}${url}`);
}

export function createImageLoader(options: ImageLoaderOptions = {}): ImageLoader {
  const createImage = options.createImage ?? (() => new Image() as unknown as LoadableImage);
  const timers = options.timers ?? browserTimers;
  const stallTimeoutMs = options.stallTimeoutMs ?? IMAGE_STALL_TIMEOUT_MS;
  const loaded = new Set<string>();
  const inFlight = new Map<string, Promise<void>>();

  function start(url: string): Promise<void> {
    let resolve!: () => void;
    let reject!: (error: Error) => void;
    const load = new Promise<void>((onLoaded, onFailed) => {
      resolve = onLoaded;
      reject = onFailed;
    });
    // Entered before the image starts, so even an answer that comes at once finds it.
    inFlight.set(url, load);

    const image = createImage();
    let settled = false;
    const finish = (ok: boolean) => {
      if (settled) return;
      settled = true;
      timers.clearTimeout(timer);
      image.onload = null;
      image.onerror = null;
      inFlight.delete(url);
      if (ok) {
        loaded.add(url);
        resolve();
      } else {
        reject(imageLoadError(url));
      }
    };
    const timer = timers.setTimeout(() => {
      finish(false);
      // Let the web view drop the stalled request.
      image.src = '';
    }, stallTimeoutMs);
    image.decoding = 'async';
    image.onload = () => {
      // Counted as loaded only once decoded, so a switch never shows a half-drawn layer.
      const decoded = image.decode ? image.decode().catch(() => undefined) : Promise.resolve();
      void decoded.then(() => finish(true));
    };
    image.onerror = () => finish(false);
    image.src = url;
    return load;
  }

  return {
    load(url: string): Promise<void> {
      if (loaded.has(url)) return Promise.resolve();
      const pending = inFlight.get(url);
      if (pending) return pending;
      if (!isServiceImageUrl(url)) return Promise.reject(imageLoadError(url));
      return start(url);
    },
    isLoaded: (url) => loaded.has(url),
  };
}
