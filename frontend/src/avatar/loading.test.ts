import { describe, expect, it } from 'vitest';
import { serviceOrigin } from '../service/origin';
import { buildTargetComposition, compositionIdentity, type AvatarComposition } from './composition';
import { defaultEquipment } from './equipment';
import { createImageLoader } from './imageLoader';
import { loadComposition } from './loadComposition';
import { AvatarLoadCycle, createAvatarPageState } from './loadCycle';
import { answerUntilIdle, FakeImages, flush, ManualTimers } from './testing/fakes';
import type { AvatarLayer } from './types';

const u = (name: string) => `${serviceOrigin}/t/${name}.png`;

function composition(layers: AvatarLayer[], patch: Partial<AvatarComposition> = {}): AvatarComposition {
  return { age: '18', layers, overlay: {}, closedEyesSrc: u('blink'), shouldBlink: true, dataExpression: 'idle', ...patch };
}

const fullLayers = (tag = ''): AvatarLayer[] => [
  { slot: 'hairBack', src: u(`hb${tag}`) },
  { slot: 'baseSkin', src: u(`skin${tag}`) },
  { slot: 'eyes', src: u(`eyes${tag}`), fallbackSrc: u(`eyes-plain${tag}`) },
  { slot: 'blush', src: u(`blush${tag}`) },
  { slot: 'hairFront', src: u(`hf${tag}`) },
  { slot: 'outfitBody', src: u(`body${tag}`) },
];

function setup() {
  const images = new FakeImages();
  const timers = new ManualTimers();
  const page = createAvatarPageState(createImageLoader({ createImage: images.create, timers }));
  return { images, timers, page };
}

describe('loadComposition', () => {
  it('loads hair and eyes first, the rest once they are in, then the extra images', async () => {
    const { images, page } = setup();
    const done = loadComposition(page.loader, composition(fullLayers()));
    expect(images.requested).toEqual([u('hb'), u('eyes'), u('hf')]);
    images.answerAll();
    await flush();
    expect(images.requested.slice(3)).toEqual([u('skin'), u('blush'), u('body')]);
    images.answerAll();
    await flush();
    expect(images.requested.slice(6)).toEqual([u('blink')]);
    // A failed extra image does not hold the composition back.
    images.fail(u('blink'));
    expect(await done).toEqual(fullLayers());
  });

  it('uses fallbacks, drops optional layers whose images fail and keeps the order', async () => {
    const { images, page } = setup();
    const layers = fullLayers();
    layers[3] = { slot: 'blush', src: u('blush'), fallbackSrc: u('blush-plain') };
    const done = loadComposition(page.loader, composition(layers, { shouldBlink: false }));
    await answerUntilIdle(images, [u('eyes'), u('blush'), u('blush-plain')]);
    const loaded = await done;
    expect(loaded.map((layer) => layer.slot)).toEqual(['hairBack', 'baseSkin', 'eyes', 'hairFront', 'outfitBody']);
    expect(loaded[2]).toEqual({ slot: 'eyes', src: u('eyes-plain') });
  });

  it('fails on a required layer and does not start the second group', async () => {
    const { images, page } = setup();
    const done = loadComposition(page.loader, composition(fullLayers()));
    const outcome = done.catch((error: Error) => error.message);
    images.answerAll([u('eyes'), u('eyes-plain')]);
    await flush();
    images.answerAll([u('eyes-plain')]);
    expect(await outcome).toBe(`아바타 이미지를 불러오지 못했어요: ${u('eyes')}`);
    expect(images.requested).not.toContain(u('skin'));
  });
});

describe('AvatarLoadCycle', () => {
  function cycleSetup() {
    const env = setup();
    const shown: AvatarComposition[] = [];
    const cycle = new AvatarLoadCycle({ page: env.page, timers: env.timers, onLoaded: (c) => shown.push(c) });
    return { ...env, cycle, shown };
  }

  it('shows a target once all its images are in and remembers it for its stage', async () => {
    const { images, cycle, shown, page } = cycleSetup();
    const target = composition(fullLayers());
    cycle.setTarget(target);
    images.answerAll();
    await flush();
    expect(shown).toEqual([]);
    images.answerAll();
    await flush();
    images.answerAll();
    await flush();
    expect(shown).toEqual([target]);
    expect(page.lastComplete.get('18')).toEqual(target);
  });

  it('tries a failing target three times, 1,500 ms apart, then waits for the next target', async () => {
    const { images, timers, cycle, shown } = cycleSetup();
    const failing = fullLayers();
    failing[1] = { slot: 'baseSkin', src: u('broken-skin') };
    cycle.setTarget(composition(failing));
    const skinRequests = () => images.requested.filter((url) => url === u('broken-skin')).length;

    for (let attempt = 1; attempt <= 3; attempt += 1) {
      images.answerAll([u('broken-skin')]);
      await flush();
      images.answerAll([u('broken-skin')]);
      await flush();
      expect(skinRequests()).toBe(attempt);
      timers.advance(1_499);
      await flush();
      expect(skinRequests()).toBe(attempt);
      timers.advance(1);
      await flush();
    }
    expect(skinRequests()).toBe(3);
    expect(timers.pendingCount).toBe(0);
    expect(shown).toEqual([]);

    // A new target starts a new series.
    cycle.setTarget(composition(failing, { dataExpression: 'happy', shouldBlink: false }));
    await flush();
    images.answerAll([u('broken-skin')]);
    await flush();
    expect(skinRequests()).toBe(4);
  });

  it('fails an attempt whose loaded list lost both hair layers', async () => {
    const { images, timers, cycle, shown } = cycleSetup();
    cycle.setTarget(composition(fullLayers()));
    images.answerAll([u('hb'), u('hf')]);
    await flush();
    images.answerAll();
    await flush();
    images.answerAll();
    await flush();
    expect(shown).toEqual([]);
    timers.advance(1_500);
    await flush();
    expect(images.isPending(u('hb'))).toBe(true);
  });

  it('never lets an older, slower load overwrite a newer one', async () => {
    const { images, cycle, shown, page } = cycleSetup();
    const older = composition(fullLayers('-old'), { shouldBlink: false });
    const newer = composition(fullLayers('-new'), { shouldBlink: false });
    cycle.setTarget(older);
    cycle.setTarget(newer);
    for (const name of ['hb-new', 'eyes-new', 'hf-new']) images.succeed(u(name));
    await flush();
    for (const name of ['skin-new', 'blush-new', 'body-new']) images.succeed(u(name));
    await flush();
    expect(shown).toEqual([newer]);
    images.answerAll();
    await flush();
    images.answerAll();
    await flush();
    expect(shown).toEqual([newer]);
    expect(page.lastComplete.get('18')).toEqual(newer);
  });

  it('clears a pending retry when the target changes or the cycle ends', async () => {
    const { images, timers, cycle } = cycleSetup();
    const failing = fullLayers();
    failing[5] = { slot: 'outfitBody', src: u('broken-body') };
    cycle.setTarget(composition(failing, { shouldBlink: false }));
    images.answerAll();
    await flush();
    images.answerAll([u('broken-body')]);
    await flush();
    expect(timers.pendingCount).toBe(1);
    cycle.dispose();
    expect(timers.pendingCount).toBe(0);
  });

  it('never loads an incomplete target', () => {
    const { images, cycle } = cycleSetup();
    cycle.setTarget(composition(fullLayers().filter((layer) => layer.slot !== 'outfitBody')));
    cycle.setTarget(composition(fullLayers().filter((layer) => !layer.slot.startsWith('hair'))));
    expect(images.created).toHaveLength(0);
  });
});

describe('target composition', () => {
  const inputs = { equipped: defaultEquipment(), assets: [], palettes: [], age14Assets: [], age: '18' as const };
  const E = `${serviceOrigin}/plumoki/avatar-v2/age18/expressions`;

  it.each([
    ['idle', null, 'idle', true],
    ['happy', null, 'happy', false],
    ['idle', { mouth: '/m.png' }, 'custom', false],
    ['happy', {}, 'custom', false],
  ])('expression %s with overlay %o is "%s"', (expression, overlay, dataExpression, blink) => {
    const target = buildTargetComposition({ ...inputs, expression, expressionOverlay: overlay });
    expect(target.dataExpression).toBe(dataExpression);
    expect(target.shouldBlink).toBe(blink);
    expect(target.closedEyesSrc).toBe(`${E}/close_eyes.png`);
  });

  it('tells compositions apart by what they draw', () => {
    const idle = buildTargetComposition({ ...inputs, expression: 'idle', expressionOverlay: null });
    const again = buildTargetComposition({ ...inputs, expression: 'idle', expressionOverlay: undefined });
    const sad = buildTargetComposition({ ...inputs, expression: 'sad', expressionOverlay: null });
    expect(compositionIdentity(again)).toBe(compositionIdentity(idle));
    expect(compositionIdentity(sad)).not.toBe(compositionIdentity(idle));
    const withFallback = { ...idle, layers: idle.layers.map((l) => ({ ...l, fallbackSrc: u('x') })) };
    expect(compositionIdentity(withFallback)).not.toBe(compositionIdentity(idle));
  });
});
