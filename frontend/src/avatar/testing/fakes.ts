// Test doubles for the avatar's image loading: images the test answers by hand, and timers
// and idle moments that advance only when told.
import type { LoadableImage, Timers } from '../imageLoader';
import type { IdleScheduler } from '../preload';

export class FakeImage implements LoadableImage {
  src = '';
  decoding = '';
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  decodeResult: Promise<void> = Promise.resolve();
  decode = () => this.decodeResult;
}

/** Hands out fake images and answers them by URL. */
export class FakeImages {
  readonly created: FakeImage[] = [];
  readonly create = () => {
    const image = new FakeImage();
    this.created.push(image);
    return image;
  };

  /** URLs requested so far, in order. */
  get requested(): string[] {
    return this.created.map((image) => image.src);
  }

  private pending(url: string): FakeImage[] {
    return this.created.filter((image) => image.src === url && (image.onload || image.onerror));
  }

  succeed(url: string): void {
    const images = this.pending(url);
    if (images.length === 0) throw new Error(`no pending image for ${url}`);
    for (const image of images) image.onload?.();
  }

  fail(url: string): void {
    const images = this.pending(url);
    if (images.length === 0) throw new Error(`no pending image for ${url}`);
    for (const image of images) image.onerror?.();
  }

  isPending(url: string): boolean {
    return this.pending(url).length > 0;
  }

  /** Answers every pending image: failing the listed URLs, loading the rest. */
  answerAll(failing: readonly string[] = []): void {
    for (const image of this.created) {
      if (!image.onload && !image.onerror) continue;
      if (failing.includes(image.src)) image.onerror?.();
      else image.onload?.();
    }
  }
}

export class ManualTimers implements Timers {
  now = 0;
  private nextId = 1;
  private readonly timers = new Map<number, { at: number; callback: () => void }>();

  setTimeout = (callback: () => void, ms: number): unknown => {
    const id = this.nextId++;
    this.timers.set(id, { at: this.now + ms, callback });
    return id;
  };

  clearTimeout = (handle: unknown): void => {
    this.timers.delete(handle as number);
  };

  get pendingCount(): number {
    return this.timers.size;
  }

  /** Moves the clock forward, firing due timers in time order. */
  advance(ms: number): void {
    const end = this.now + ms;
    for (;;) {
      let due: [number, { at: number; callback: () => void }] | undefined;
      for (const entry of this.timers) if (entry[1].at <= end && (!due || entry[1].at < due[1].at)) due = entry;
      if (!due) break;
      this.timers.delete(due[0]);
      this.now = due[1].at;
      due[1].callback();
    }
    this.now = end;
  }
}

export class ManualIdle implements IdleScheduler {
  private nextId = 1;
  readonly waiting = new Map<number, () => void>();
  request = (callback: () => void): unknown => {
    const id = this.nextId++;
    this.waiting.set(id, callback);
    return id;
  };
  cancel = (handle: unknown): void => {
    this.waiting.delete(handle as number);
  };
  /** Runs the callbacks waiting now. */
  fire(): void {
    const callbacks = [...this.waiting.values()];
    this.waiting.clear();
    for (const callback of callbacks) callback();
  }
}

/** Lets pending promise callbacks run. */
export async function flush(): Promise<void> {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
}

/** Answers images round after round until no request is left pending. */
export async function answerUntilIdle(images: FakeImages, failing: readonly string[] = []): Promise<void> {
  for (let round = 0; round < 20; round += 1) {
    await flush();
    if (!images.created.some((image) => image.onload || image.onerror)) return;
    images.answerAll(failing);
  }
  throw new Error('images kept being requested');
}
