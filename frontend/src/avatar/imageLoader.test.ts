import { describe, expect, it } from 'vitest';
import { serviceOrigin } from '../service/origin';
import { createImageLoader } from './imageLoader';
import { FakeImages, flush, ManualTimers } from './testing/fakes';

const A = `${serviceOrigin}/a.png`;
const B = `${serviceOrigin}/b.png`;

function setup() {
  const images = new FakeImages();
  const timers = new ManualTimers();
  const loader = createImageLoader({ createImage: images.create, timers, stallTimeoutMs: 10_000 });
  return { images, timers, loader };
}

/** The settled state of a promise after pending callbacks ran. */
async function state(promise: Promise<unknown>): Promise<string> {
  let result = 'pending';
  promise.then(
    () => (result = 'loaded'),
    (error: Error) => (result = error.message),
  );
  await flush();
  return result;
}

describe('avatar image loader', () => {
  it('downloads a URL once and answers later requests at once', async () => {
    const { images, loader } = setup();
    const first = loader.load(A);
    expect(images.created[0].decoding).toBe('async');
    images.succeed(A);
    expect(await state(first)).toBe('loaded');
    expect(loader.isLoaded(A)).toBe(true);
    expect(await state(loader.load(A))).toBe('loaded');
    expect(images.requested).toEqual([A]);
  });

  it('shares one pending load between concurrent requests', async () => {
    const { images, loader } = setup();
    const one = loader.load(A);
    const two = loader.load(A);
    const other = loader.load(B);
    expect(two).toBe(one);
    expect(images.requested).toEqual([A, B]);
    images.succeed(A);
    expect(await state(two)).toBe('loaded');
    expect(await state(other)).toBe('pending');
  });

  it('counts an image as loaded only after it has been decoded; a decode failure is ignored', async () => {
    const { images, loader } = setup();
    const load = loader.load(A);
    let finishDecode!: () => void;
    images.created[0].decodeResult = new Promise<void>((resolve) => (finishDecode = resolve));
    images.succeed(A);
    expect(await state(load)).toBe('pending');
    expect(loader.isLoaded(A)).toBe(false);
    finishDecode();
    expect(await state(load)).toBe('loaded');

    const failingDecode = loader.load(B);
    images.created[1].decodeResult = Promise.reject(new Error('decode'));
    images.succeed(B);
    expect(await state(failingDecode)).toBe('loaded');
  });

  it('does not remember a failure: the next request tries again', async () => {
    const { images, loader } = setup();
    const first = loader.load(A);
    images.fail(A);
    expect(await state(first)).toBe(`아바타 이미지를 불러오지 못했어요: ${A}`);
    const second = loader.load(A);
    expect(second).not.toBe(first);
    images.succeed(A);
    expect(await state(second)).toBe('loaded');
    expect(images.requested).toEqual([A, A]);
  });

  it('gives up on a stalled image after the time limit and ignores a late answer', async () => {
    const { images, timers, loader } = setup();
    const load = loader.load(A);
    timers.advance(9_999);
    expect(await state(load)).toBe('pending');
    timers.advance(1);
    expect(await state(load)).toBe(`아바타 이미지를 불러오지 못했어요: ${A}`);
    expect(images.created[0].onload).toBeNull();
    expect(loader.isLoaded(A)).toBe(false);
    // The stalled request no longer blocks a new attempt.
    loader.load(A);
    expect(images.requested.filter((url) => url === A)).toHaveLength(1);
    expect(images.created).toHaveLength(2);
  });

  it('clears the stall timer when the image answers', async () => {
    const { images, timers, loader } = setup();
    const load = loader.load(A);
    images.succeed(A);
    await state(load);
    expect(timers.pendingCount).toBe(0);
  });

  it('refuses images off the service origin without requesting them', async () => {
    const { images, loader } = setup();
    expect(await state(loader.load('https://elsewhere.example/a.png'))).toBe(
      '아바타 이미지를 불러오지 못했어요: https://elsewhere.example/a.png',
    );
    expect(await state(loader.load(A.replace('https:', 'http:')))).toMatch(/^아바타 이미지를/);
    expect(images.created).toHaveLength(0);
  });
});
