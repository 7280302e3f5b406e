import { describe, expect, it } from 'vitest';
import { serviceOrigin } from '../service/origin';
import { buildPreloadPlan } from './composition';
import { defaultEquipment } from './equipment';
import { createImageLoader } from './imageLoader';
import { browserIdleScheduler, startPreload } from './preload';
import { FakeImages, flush, ManualIdle, ManualTimers } from './testing/fakes';
import type { Age14Asset, AvatarAsset } from './types';

const u = (name: string) => `${serviceOrigin}/p/${name}.png`;

function setup() {
  const images = new FakeImages();
  const loader = createImageLoader({ createImage: images.create, timers: new ManualTimers() });
  return { images, loader, idle: new ManualIdle() };
}

describe('startPreload', () => {
  const plan = { immediate: [u('i1'), u('i2')], next: [u('n1')], idle: [u('a'), u('b'), u('c'), u('d'), u('e')] };

  it('loads immediate, then next, then two idle images per idle moment', async () => {
    const { images, loader, idle } = setup();
    startPreload(plan, loader, idle);
    expect(images.requested).toEqual([u('i1'), u('i2')]);
    // The first failure ends the wait; the next group follows.
    images.fail(u('i2'));
    await flush();
    expect(images.requested.slice(2)).toEqual([u('n1')]);
    images.succeed(u('n1'));
    await flush();
    expect(idle.waiting.size).toBe(1);
    expect(images.created).toHaveLength(3);

    idle.fire();
    expect(images.requested.slice(3)).toEqual([u('a'), u('b')]);
    expect(idle.waiting.size).toBe(0);
    images.succeed(u('a'));
    await flush();
    expect(idle.waiting.size).toBe(0);
    images.fail(u('b'));
    await flush();
    expect(idle.waiting.size).toBe(1);
    idle.fire();
    expect(images.requested.slice(5)).toEqual([u('c'), u('d')]);
  });

  it('skips images that are already loaded', async () => {
    const { images, loader, idle } = setup();
    const early = loader.load(u('a'));
    images.succeed(u('a'));
    await early;
    startPreload({ immediate: [], next: [], idle: [u('a'), u('b'), u('c')] }, loader, idle);
    await flush();
    idle.fire();
    expect(images.requested.slice(1)).toEqual([u('b'), u('c')]);
  });

  it('stops: the pending idle moment is cancelled and no further group starts', async () => {
    const { images, loader, idle } = setup();
    const stop = startPreload(plan, loader, idle);
    stop();
    images.answerAll();
    await flush();
    expect(images.requested).toEqual([u('i1'), u('i2')]);

    const second = setup();
    const stopLater = startPreload(plan, second.loader, second.idle);
    await (async () => {
      second.images.answerAll();
      await flush();
      second.images.answerAll();
      await flush();
    })();
    expect(second.idle.waiting.size).toBe(1);
    stopLater();
    expect(second.idle.waiting.size).toBe(0);
  });

  it('uses idle callbacks with a 2,000 ms time-out where the web view has them', () => {
    const calls: unknown[] = [];
    const host = {
      requestIdleCallback: (callback: () => void, options?: unknown) => {
        calls.push(options);
        callback();
        return 7;
      },
      cancelIdleCallback: (handle: number) => calls.push(`cancel ${handle}`),
    };
    const scheduler = browserIdleScheduler(new ManualTimers(), host as never);
    let ran = false;
    scheduler.cancel(scheduler.request(() => (ran = true)));
    expect(ran).toBe(true);
    expect(calls).toEqual([{ timeout: 2_000 }, 'cancel 7']);
  });

  it('falls back to a 250 ms timer where the web view has no idle callback', () => {
    const timers = new ManualTimers();
    const scheduler = browserIdleScheduler(timers, {});
    let ran = false;
    scheduler.request(() => (ran = true));
    timers.advance(249);
    expect(ran).toBe(false);
    timers.advance(1);
    expect(ran).toBe(true);
  });
});

describe('buildPreloadPlan', () => {
  const E = `${serviceOrigin}/plumoki/avatar-v2/age18/expressions`;

  it('at stage 18 preloads the likely expressions, then the catalogue as stored', () => {
    const assets: AvatarAsset[] = [
      { category: 'outfit', id: 'o', layers: { outfitBody: '/o/body.png', outfitHead: '' } },
      { category: 'eyes', id: 'e', layers: { eyes: '/o/body.png' } },
      { category: 'hairStyle', id: 'h', layers: { hairBack: 'https://elsewhere.example/h.png' } },
    ];
    expect(buildPreloadPlan({ equipped: defaultEquipment(), assets, palettes: [], age14Assets: [], age: '18' })).toEqual({
      immediate: [`${E}/close_eyes.png`, `${E}/smile_eyes.png`, `${E}/smile.png`],
      next: [`${E}/sad_eyes.png`, `${E}/sad_lens_mask.png`, `${E}/sad_mouse.png`],
      idle: [`${E}/oh_mouse.png`, `${serviceOrigin}/o/body.png`],
    });
  });

  it('at stage 14 preloads the eyes and mouths of the other expressions', () => {
    const age14: Age14Asset[] = [
      { category: 'eyes', id: '14-basic-eyes', layers: { eyes: '/14/e.png' } },
      { category: 'eyes', id: '14-eyes-smile', layers: { eyes: '/14/smile.png' } },
      { category: 'eyes', id: '14-eyes-close', layers: { eyes: '/14/close.png' } },
      { category: 'mouth', id: '14-mouse-sad', layers: { mouth: '/14/m-sad.png' } },
      { category: 'mouth', id: '14-mouse-oh', layers: { mouth: '/14/m-oh.png' } },
    ];
    const plan = buildPreloadPlan({ equipped: defaultEquipment(), assets: [], palettes: [], age14Assets: age14, age: '14' });
    const lens = `?paletteKind=lens&paletteId=plum&paletteRevision=catalog-v1&age14ColorVersion=4`;
    expect(plan.immediate).toEqual([`${serviceOrigin}/14/close.png`, `${serviceOrigin}/14/smile.png`]);
    expect(plan.next).toEqual([
      `${serviceOrigin}/14/e.png${lens}`,
      `${serviceOrigin}/14/m-sad.png`,
      `${serviceOrigin}/14/close.png`,
    ]);
    expect(plan.idle.slice(0, 2)).toEqual([`${serviceOrigin}/14/e.png${lens}`, `${serviceOrigin}/14/m-oh.png`]);
    expect(plan.idle).toContain(`${serviceOrigin}/14/e.png`);
  });
});
