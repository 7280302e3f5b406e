import { describe, expect, it } from 'vitest';
import { age18ExpressionPreset, pickTapExpression, randomPick } from './expressions';
import type { Age14Asset, AvatarAsset } from './types';

const E = '/plumoki/avatar-v2/age18/expressions';
const JUST_BELOW_ONE = 1 - Number.EPSILON / 2;

/** A random source that plays back the given values. */
const sequence =
  (...values: number[]) =>
  () =>
    values.shift() ?? 0;

describe('randomPick', () => {
  it.each([
    [0, 'a'],
    [0.5, 'b'],
    [JUST_BELOW_ONE, 'c'],
    [1, 'c'],
    [-0.2, 'a'],
  ])('r = %d picks %s', (r, expected) => {
    expect(randomPick(['a', 'b', 'c'], () => r)).toBe(expected);
  });
});

describe('age18ExpressionPreset', () => {
  it('describes sad with its mask and hidden default eyes, and idle with nothing', () => {
    expect(age18ExpressionPreset('sad')).toEqual({
      eyes: `${E}/sad_eyes.png`,
      lensMask: `${E}/sad_lens_mask.png`,
      mouth: `${E}/sad_mouse.png`,
      hideDefaultEyes: true,
    });
    expect(age18ExpressionPreset('idle')).toEqual({});
    expect(age18ExpressionPreset('talk')).toEqual({ mouth: `${E}/oh_mouse.png` });
  });
});

describe('pickTapExpression', () => {
  const assets: AvatarAsset[] = [
    { category: 'eyes', id: 'star-eyes', layers: { eyes: '/e/star.png' } },
    { category: 'eyes', id: 'sad-eyes', layers: { eyes: '/e/sad.png' } },
    { category: 'eyes', id: 'blank-eyes', layers: { eyes: '' } },
    { category: 'mouth', id: 'cat-mouth', layers: { mouth: '/m/cat.png' } },
  ];

  it('at stage 18 draws the first candidates for 0: no eye change and no mouth', () => {
    expect(pickTapExpression('18', assets, [], () => 0)).toEqual({});
  });

  it('at stage 18 draws the last candidates just below 1: catalogue eyes and mouth', () => {
    expect(pickTapExpression('18', assets, [], () => JUST_BELOW_ONE)).toEqual({
      eyes: '/e/sad.png',
      lensMask: `${E}/sad_lens_mask.png`,
      hideDefaultEyes: true,
      mouth: '/m/cat.png',
    });
  });

  it('at stage 18 picks eyes first, then the mouth', () => {
    // Eye candidates: 4 built-in + 2 catalogue; mouth candidates: 4 + 1.
    expect(pickTapExpression('18', assets, [], sequence(2 / 6, 1 / 5))).toEqual({
      eyes: `${E}/close_eyes.png`,
      hideDefaultEyes: true,
      mouth: `${E}/smile.png`,
    });
    expect(pickTapExpression('18', assets, [], sequence(4 / 6, 0))).toEqual({ eyes: '/e/star.png', hideDefaultEyes: true });
  });

  it('at stage 14 names stage-14 items that have the image, or null', () => {
    const age14: Age14Asset[] = [
      { category: 'eyes', id: '14-eyes-smile', layers: { eyes: '/14/s.png' } },
      { category: 'eyes', id: 'no-image', layers: {} },
      { category: 'mouth', id: '14-mouse-oh', layers: { mouth: '/14/o.png' } },
    ];
    expect(pickTapExpression('14', assets, age14, () => 0)).toEqual({ eyesAssetId: null, mouthAssetId: null });
    expect(pickTapExpression('14', assets, age14, () => JUST_BELOW_ONE)).toEqual({
      eyesAssetId: '14-eyes-smile',
      mouthAssetId: '14-mouse-oh',
    });
  });
});
