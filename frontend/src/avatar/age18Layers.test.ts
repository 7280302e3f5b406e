import { describe, expect, it } from 'vitest';
import { serviceOrigin } from '../service/origin';
import { buildAge18Layers } from './age18Layers';
import { defaultEquipment } from './equipment';
import type { AvatarAsset, AvatarEquipment, AvatarPalette } from './types';

const base = `${serviceOrigin}/plumoki/avatar-v2/age18`;
const wear = (patch: Partial<AvatarEquipment>): AvatarEquipment => ({ ...defaultEquipment(), ...patch });
const srcOf = (layers: ReturnType<typeof buildAge18Layers>, slot: string) =>
  layers.filter((layer) => layer.slot === slot).map((layer) => layer.src);

describe('buildAge18Layers with the built-in art', () => {
  it('draws the defaults with empty catalogues as six layers', () => {
    expect(buildAge18Layers(defaultEquipment(), [], [])).toEqual([
      { slot: 'hairBack', src: `${base}/hair/long-wave/cocoa-brown/hair_back.png` },
      { slot: 'baseSkin', src: `${base}/base_skin.png` },
      { slot: 'eyes', src: `${base}/eyes/default/purple/eyes.png` },
      { slot: 'blush', src: `${base}/blush/blush4/blush.png` },
      { slot: 'hairFront', src: `${base}/hair/long-wave/cocoa-brown/hair_front.png` },
      { slot: 'outfitBody', src: `${base}/outfits/basic-clo/outfit_body.png` },
    ]);
  });

  it.each([
    [
      'rabbit-ears',
      [`${base}/accessories/bunny-ears/accessory_back.png`],
      [`${base}/accessories/bunny-ears/accessory_front.png`],
    ],
    ['star', [], [`${base}/accessories/gold-star/accessory_front.png`]],
    ['none', [], []],
    ['unknown-clip', [], []],
  ])('draws the built-in accessory %s', (hairAccessory, back, front) => {
    const layers = buildAge18Layers(wear({ hairAccessory }), [], []);
    expect(srcOf(layers, 'accessoryBack')).toEqual(back);
    expect(srcOf(layers, 'accessoryFront')).toEqual(front);
    // The back part sits behind the hair, the front part after the outfit.
    const slots = layers.map((layer) => layer.slot);
    if (back.length) expect(slots.indexOf('accessoryBack')).toBeLessThan(slots.indexOf('hairBack'));
    if (front.length) expect(slots.at(-1)).toBe('accessoryFront');
  });

  it.each([
    [{ lens: 'gray' }, 'eyes', `${base}/eyes/default/light-brown/eyes.png`],
    [{ lens: 'violet' }, 'eyes', `${base}/eyes/default/purple/eyes.png`],
    [{ hairColor: 'mint' }, 'hairBack', `${base}/hair/long-wave/peach-coral/hair_back.png`],
    [{ hairColor: 'custom-night-sky' }, 'hairFront', `${base}/hair/long-wave/custom-night-sky/hair_front.png`],
    [{ hairColor: 'teal' }, 'hairFront', `${base}/hair/long-wave/cocoa-brown/hair_front.png`],
    [{ hairStyle: 'shop-hair' }, 'hairBack', `${base}/hair/long-wave/cocoa-brown/hair_back.png`],
    [{ blush: 'stripe' }, 'blush', `${base}/blush/shy2/blush.png`],
    [{ outfit: 'maid' }, 'outfitBody', `${base}/outfits/maid/outfit_body.png`],
    [{ outfit: 'shop-dress' }, 'outfitBody', `${base}/outfits/basic-clo/outfit_body.png`],
  ])('uses the folder tables: %o', (patch, slot, expected) => {
    expect(srcOf(buildAge18Layers(wear(patch), [], []), slot)).toEqual([expected]);
  });

  it('draws no blush for "none"', () => {
    expect(srcOf(buildAge18Layers(wear({ blush: 'none' }), [], []), 'blush')).toEqual([]);
  });
});

describe('buildAge18Layers with palettes', () => {
  it('takes the lens image from the built-in art, with a purple fallback, when the palette has no file', () => {
    const palettes: AvatarPalette[] = [{ kind: 'lens', id: 'gray', revision: 'r1', files: { other: { eyes: true } } }];
    const [eyes] = buildAge18Layers(wear({ lens: 'gray' }), [], palettes).filter((l) => l.slot === 'eyes');
    expect(eyes).toEqual({
      slot: 'eyes',
      src: `${base}/eyes/default/light-brown/eyes.png`,
      fallbackSrc: `${base}/eyes/default/purple/eyes.png`,
    });
    const [plum] = buildAge18Layers(wear({ lens: 'plum' }), [], [{ ...palettes[0], id: 'plum' }]).filter(
      (l) => l.slot === 'eyes',
    );
    expect(plum).toEqual({ slot: 'eyes', src: `${base}/eyes/default/purple/eyes.png` });
  });

  it('asks the palette service for lenses it can render', () => {
    const palettes: AvatarPalette[] = [{ kind: 'lens', id: 'custom-a', revision: 'r 2', files: { default: { eyes: 1 } } }];
    const [eyes] = buildAge18Layers(wear({ lens: 'custom-a' }), [], palettes).filter((l) => l.slot === 'eyes');
    expect(eyes.src).toBe(
      `${serviceOrigin}/api/plumoki/avatar-palettes/file?kind=lens&id=custom-a&styleId=default&slot=eyes&revision=r+2`,
    );
    expect(eyes.fallbackSrc).toBe(`${base}/eyes/default/purple/eyes.png`);
  });

  it('recolours a catalogue hair style through the palette, its own image as fallback', () => {
    const assets: AvatarAsset[] = [
      { category: 'hairStyle', id: 'shop-hair', revision: 'h3', layers: { hairBack: '/art/shop-hair/back.png', hairFront: '' } },
    ];
    const palettes: AvatarPalette[] = [
      { kind: 'hair', id: 'custom-x', revision: 'p1', files: { 'shop-hair': { hairFront: true } } },
    ];
    const layers = buildAge18Layers(wear({ hairStyle: 'shop-hair', hairColor: 'custom-x' }), assets, palettes);
    const file = `${serviceOrigin}/api/plumoki/avatar-palettes/file?kind=hair&id=custom-x&styleId=shop-hair`;
    expect(layers.filter((l) => l.slot.startsWith('hair'))).toEqual([
      {
        slot: 'hairBack',
        src: `${file}&slot=hairBack&revision=p1&renderVersion=7&sourceRevision=h3`,
        fallbackSrc: `${serviceOrigin}/art/shop-hair/back.png`,
      },
      { slot: 'hairFront', src: `${file}&slot=hairFront&revision=p1&renderVersion=7&sourceRevision=h3` },
    ]);
  });

  it('recolours a catalogue hair image by query when there is no palette, and drops a slot nothing can draw', () => {
    const assets: AvatarAsset[] = [
      {
        category: 'hairStyle',
        id: 'shop-hair',
        hairColorRenderVersion: '5',
        layers: { hairFront: '/art/front.png?hairColor=x' },
      },
    ];
    const layers = buildAge18Layers(wear({ hairStyle: 'shop-hair', hairColor: 'pink' }), assets, []);
    expect(layers.filter((l) => l.slot.startsWith('hair'))).toEqual([
      {
        slot: 'hairFront',
        src: `${serviceOrigin}/art/front.png?hairColor=rose-pink&hairRenderVersion=5`,
        fallbackSrc: `${serviceOrigin}/art/front.png?hairColor=x`,
      },
    ]);
  });
});

describe('buildAge18Layers with specials', () => {
  const assets: AvatarAsset[] = [
    {
      category: 'special',
      id: 'wing-spac',
      layers: { specialBack: '/s/wing-back.png', accessoryBack: '/s/wing-ab.png', accessoryFront: '/s/wing-af.png' },
    },
    { category: 'special', id: 'phone-pink', layers: { accessoryBack: '/s/phone-ab.png', specialTop: '/s/phone-top.png' } },
    {
      category: 'hairAccessory',
      id: 'ending-23',
      layers: {
        accessoryBack: '/s/e23-ab.png',
        specialMiddle: '/s/e23-mid.png',
        accessoryFront: '/s/e23-af.png',
        specialTop: '/s/e23-top.png',
      },
    },
  ];

  it('places every part of wings, phones and plain specials in its step', () => {
    const equipment = wear({ special: ['ending-23', 'phone-pink', 'wing-spac', 'missing'] });
    const layers = buildAge18Layers(equipment, assets, []).map((l) => `${l.slot} ${l.src.replace(serviceOrigin, '')}`);
    const q = '?specialRenderVersion=2';
    expect(layers).toEqual([
      `specialBack /s/wing-back.png${q}`,
      `accessoryBack /s/wing-ab.png${q}`,
      `specialFront /s/wing-af.png${q}`,
      `accessoryBack /s/e23-ab.png${q}`,
      'hairBack /plumoki/avatar-v2/age18/hair/long-wave/cocoa-brown/hair_back.png',
      `accessoryBack /s/phone-ab.png${q}`,
      `accessoryBack /s/phone-top.png${q}`,
      'baseSkin /plumoki/avatar-v2/age18/base_skin.png',
      'eyes /plumoki/avatar-v2/age18/eyes/default/purple/eyes.png',
      'blush /plumoki/avatar-v2/age18/blush/blush4/blush.png',
      'hairFront /plumoki/avatar-v2/age18/hair/long-wave/cocoa-brown/hair_front.png',
      `specialMiddle /s/e23-mid.png${q}`,
      'outfitBody /plumoki/avatar-v2/age18/outfits/basic-clo/outfit_body.png',
      `specialFront /s/e23-af.png${q}`,
      `specialTop /s/e23-top.png${q}`,
    ]);
  });
});

describe('catalogue images off the service', () => {
  it.each([
    ['another host', 'https://elsewhere.example/x.png'],
    ['plain http on the service host', serviceOrigin.replace('https:', 'http:') + '/x.png'],
    ['a scheme-relative reference', '//elsewhere.example/x.png'],
    ['a data URL', 'data:image/png;base64,AAAA'],
  ])('leaves out an image on %s', (_name, path) => {
    const assets: AvatarAsset[] = [
      { category: 'outfit', id: 'shop-dress', layers: { outfitHead: path, outfitBody: '/ok/body.png' } },
    ];
    const layers = buildAge18Layers(wear({ outfit: 'shop-dress' }), assets, []);
    expect(layers.some((l) => l.slot === 'outfitHead')).toBe(false);
    expect(srcOf(layers, 'outfitBody')).toEqual([`${serviceOrigin}/ok/body.png`]);
  });

  it('keeps absolute https URLs on the service origin', () => {
    const assets: AvatarAsset[] = [{ category: 'outfit', id: 'shop-dress', layers: { outfitHead: `${serviceOrigin}/h.png` } }];
    expect(srcOf(buildAge18Layers(wear({ outfit: 'shop-dress' }), assets, []), 'outfitHead')).toEqual([`${serviceOrigin}/h.png`]);
  });
});
