import { describe, expect, it } from 'vitest';
import { serviceOrigin } from '../service/origin';
import { buildAge14Layers, matchAge14Item } from './age14Layers';
import { defaultEquipment } from './equipment';
import type { Age14Asset, AvatarAsset, AvatarEquipment, AvatarPalette } from './types';

const url = (path: string) => `${serviceOrigin}${path}`;
const wear = (patch: Partial<AvatarEquipment> = {}): AvatarEquipment => ({ ...defaultEquipment(), ...patch });

/** A small stage-14 catalogue with the fixed items the builder relies on. */
const base14: Age14Asset[] = [
  { category: 'hairStyle', id: 'long-wave', layers: { hairBack: '/14/hair-back.png', hairFront: '/14/hair-front.png' } },
  { category: 'outfit', id: 'basic-clo', layers: { outfitBody: '/14/basic-clo.png' } },
  { category: 'eyes', id: '14-basic-eyes', layers: { eyes: '/14/eyes.png' } },
  { category: 'eyes', id: '14-eyes-smile', layers: { eyes: '/14/eyes-smile.png' } },
  { category: 'eyes', id: '14-eyes-close', layers: { eyes: '/14/eyes-close.png' } },
  { category: 'eyes', id: '14-eyes-sad', layers: { eyes: '/14/eyes-sad.png' } },
  { category: 'mouth', id: '14-mouse-smile', layers: { mouth: '/14/mouth-smile.png' } },
  { category: 'mouth', id: '14-mouse-oh', layers: { mouth: '/14/mouth-oh.png' } },
  { category: 'mouth', id: '14-mouse-sad', layers: { mouth: '/14/mouth-sad.png' } },
];

const lensUrl = (path: string) => `${url(path)}?paletteKind=lens&paletteId=plum&paletteRevision=catalog-v1&age14ColorVersion=4`;

describe('matchAge14Item', () => {
  const outfit18: AvatarAsset[] = [{ category: 'outfit', id: 'sky-dress', name: '  Sky   Dress ' }];

  it('picks the newest of several items carrying the name, the earlier one on a tie', () => {
    const items: Age14Asset[] = [
      { category: 'outfit', id: 'a', name: 'Sky Dress', publishedAt: 10 },
      { category: 'outfit', id: 'b', name: 'Sky  Dress', publishedAt: 30 },
      { category: 'outfit', id: 'c', name: 'Sky Dress', publishedAt: 30 },
      { category: 'outfit', id: 'd', name: 'Other', publishedAt: 99 },
    ];
    expect(matchAge14Item('outfit', 'sky-dress', items, outfit18)?.id).toBe('b');
  });

  it('prefers among the named items the target id, then one that stands for the worn item', () => {
    const standing: Age14Asset[] = [
      { category: 'outfit', id: 'a', name: 'Sky Dress', publishedAt: 50 },
      { category: 'outfit', id: 'b', name: 'Sky Dress', sourceEquipment: { outfit: ['x', 'sky-dress'] }, publishedAt: 1 },
    ];
    expect(matchAge14Item('outfit', 'sky-dress', standing, outfit18)?.id).toBe('b');
    const exact = [...standing, { category: 'outfit', id: 'sky-dress', name: 'Sky Dress', publishedAt: 0 }];
    expect(matchAge14Item('outfit', 'sky-dress', exact, outfit18)?.id).toBe('sky-dress');
  });

  it('falls back to ids when no item carries the name', () => {
    const items: Age14Asset[] = [
      { category: 'outfit', id: 'other', sourceAge18Id: 'lavender-casual' },
      { category: 'outfit', id: 'basic-clo' },
      { category: 'skin', id: 'lavender-casual' },
    ];
    const named: AvatarAsset[] = [{ category: 'outfit', id: 'lavender-casual', name: 'Lavender Casual' }];
    // The alias is tried before the item that stands for the worn id.
    expect(matchAge14Item('outfit', 'lavender-casual', items, named)?.id).toBe('basic-clo');
    expect(matchAge14Item('outfit', 'lavender-casual', items.slice(0, 1), named)?.id).toBe('other');
    expect(matchAge14Item('outfit', 'lavender-casual', items.slice(2), named)).toBeUndefined();
  });

  it('uses the alias table per field', () => {
    const items: Age14Asset[] = [
      { category: 'skin', id: '14-base-skin-tan' },
      { category: 'hairStyle', id: '0827-05-front-hair' },
    ];
    expect(matchAge14Item('skin', 'base-skin-tan', items, [])?.id).toBe('14-base-skin-tan');
    expect(matchAge14Item('hairStyle', '0827-05-hair', items, [])?.id).toBe('0827-05-front-hair');
    expect(matchAge14Item('outfit', 'base-skin-tan', items, [])).toBeUndefined();
  });
});

describe('buildAge14Layers faces', () => {
  const faceLayers = (expression: string, overlay?: object | null) =>
    buildAge14Layers(wear(), base14, [], expression, overlay, []).layers.filter((l) => l.slot === 'eyes' || l.slot === 'mouth');

  it.each([
    ['idle', [{ slot: 'eyes', src: lensUrl('/14/eyes.png'), fallbackSrc: url('/14/eyes.png') }], true],
    ['happy', [{ slot: 'eyes', src: url('/14/eyes-smile.png') }], false],
    ['closed', [{ slot: 'eyes', src: url('/14/eyes-close.png') }], false],
    [
      'sad',
      [
        { slot: 'eyes', src: lensUrl('/14/eyes-sad.png'), fallbackSrc: url('/14/eyes-sad.png') },
        { slot: 'mouth', src: url('/14/mouth-sad.png') },
      ],
      false,
    ],
    [
      'talk',
      [
        { slot: 'eyes', src: lensUrl('/14/eyes.png'), fallbackSrc: url('/14/eyes.png') },
        { slot: 'mouth', src: url('/14/mouth-oh.png') },
      ],
      false,
    ],
  ])('"%s" draws its eyes and mouth', (expression, expected, blink) => {
    expect(faceLayers(expression)).toEqual(expected);
    expect(buildAge14Layers(wear(), base14, [], expression, null, []).idleBlink).toBe(blink);
  });

  it('a tap overlay with both ids null draws the basic eyes, no mouth and no blink', () => {
    const result = buildAge14Layers(wear(), base14, [], 'idle', { eyesAssetId: null, mouthAssetId: null }, []);
    expect(result.idleBlink).toBe(false);
    expect(result.layers.filter((l) => l.slot === 'eyes' || l.slot === 'mouth')).toEqual([
      { slot: 'eyes', src: lensUrl('/14/eyes.png'), fallbackSrc: url('/14/eyes.png') },
    ]);
  });

  it('a tap overlay names its items; an unknown eyes id falls back to the basic eyes', () => {
    expect(faceLayers('idle', { eyesAssetId: '14-eyes-smile', mouthAssetId: '14-mouse-oh' })).toEqual([
      { slot: 'eyes', src: url('/14/eyes-smile.png') },
      { slot: 'mouth', src: url('/14/mouth-oh.png') },
    ]);
    expect(faceLayers('idle', { eyesAssetId: 'gone', mouthAssetId: 'gone' })).toEqual([
      { slot: 'eyes', src: lensUrl('/14/eyes.png'), fallbackSrc: url('/14/eyes.png') },
    ]);
  });

  it('translates a stage-18 overlay by its image names', () => {
    const overlay = { eyes: '/plumoki/avatar-v2/age18/expressions/sad_eyes.png', mouth: '/x/smile.png' };
    expect(faceLayers('idle', overlay)).toEqual([
      { slot: 'eyes', src: lensUrl('/14/eyes-sad.png'), fallbackSrc: url('/14/eyes-sad.png') },
      { slot: 'mouth', src: url('/14/mouth-smile.png') },
    ]);
  });

  it('gives the closed-eyes image for the blink', () => {
    expect(buildAge14Layers(wear(), base14, [], 'idle', null, []).closedEyesSrc).toBe(url('/14/eyes-close.png'));
  });
});

describe('buildAge14Layers list', () => {
  it('holds only the default skin image with an empty stage-14 catalogue', () => {
    expect(buildAge14Layers(wear(), [], [], 'idle', null, [])).toEqual({
      layers: [{ slot: 'baseSkin', src: url('/plumoki/avatar-age14/basic-skin.png') }],
      closedEyesSrc: undefined,
      idleBlink: true,
    });
  });

  it('paints the fallback hair and outfit in order, hair through the palette URL of its colour', () => {
    const palettes: AvatarPalette[] = [{ kind: 'hair', id: 'pink', revision: 'p9', age14ColorVersion: '6' }];
    const layers = buildAge14Layers(
      wear({ hairStyle: 'shop-hair', hairColor: 'pink', blush: 'none' }),
      base14,
      palettes,
      'idle',
      null,
      [],
    ).layers;
    const q = '?paletteKind=hair&paletteId=pink&paletteRevision=p9&age14ColorVersion=6';
    expect(layers.map((l) => [l.slot, l.src])).toEqual([
      ['hairBack', `${url('/14/hair-back.png')}${q}`],
      ['baseSkin', url('/plumoki/avatar-age14/basic-skin.png')],
      ['eyes', lensUrl('/14/eyes.png')],
      ['hairFront', `${url('/14/hair-front.png')}${q}`],
      ['outfitBody', url('/14/basic-clo.png')],
    ]);
  });

  it('draws a special back part once at the very back, and a phone right after the hair back', () => {
    const assets: AvatarAsset[] = [{ category: 'special', id: 'cape', layers: { specialBack: '/18/cape-back.png' } }];
    const catalog: Age14Asset[] = [
      ...base14,
      {
        category: 'special',
        id: '14-cape',
        sourceAge18Id: 'cape',
        layers: { accessoryBack: '/14/cape-ab.png', specialTop: '/14/cape-top.png' },
      },
      { category: 'special', id: 'phone-pink', layers: { specialTop: '/14/phone-top.png', accessoryBack: '/14/phone-ab.png' } },
      { category: 'special', id: 'wing-spac', layers: { specialBack: '/14/wing-sb.png', accessoryBack: '/14/wing-ab.png' } },
    ];
    const equipment = wear({ special: ['phone-pink', 'cape', 'wing-spac'], blush: 'none' });
    const layers = buildAge14Layers(equipment, catalog, [], 'happy', null, assets).layers;
    expect(layers.map((l) => `${l.slot} ${l.src.split('?')[0].replace(serviceOrigin, '')}`)).toEqual([
      'specialBack /14/cape-ab.png',
      'specialBack /14/wing-sb.png',
      'accessoryBack /14/wing-ab.png',
      'hairBack /14/hair-back.png',
      'accessoryBack /14/phone-ab.png',
      'accessoryBack /14/phone-top.png',
      'baseSkin /plumoki/avatar-age14/basic-skin.png',
      'eyes /14/eyes-smile.png',
      'hairFront /14/hair-front.png',
      'outfitBody /14/basic-clo.png',
      'specialTop /14/cape-top.png',
    ]);
  });

  it('draws only the chosen items in the skin, eyes and mouth slots', () => {
    const catalog: Age14Asset[] = [
      ...base14,
      { category: 'skin', id: '14-base-skin-tan', layers: { baseSkin: '/14/tan.png' } },
      {
        category: 'outfit',
        id: 'mask-dress',
        layers: { outfitBody: '/14/m.png', mouth: '/14/not-drawn.png', eyes: '/14/no.png' },
      },
    ];
    const layers = buildAge14Layers(wear({ skin: 'base-skin-tan', outfit: 'mask-dress' }), catalog, [], 'idle', null, []).layers;
    expect(layers.filter((l) => ['baseSkin', 'eyes', 'mouth'].includes(l.slot)).map((l) => l.src.split('?')[0])).toEqual([
      url('/14/tan.png'),
      url('/14/eyes.png'),
    ]);
  });
});
