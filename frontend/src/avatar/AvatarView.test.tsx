import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { serviceOrigin } from '../service/origin';
import { AvatarView, type AvatarViewProps } from './AvatarView';
import { defaultEquipment } from './equipment';
import { createImageLoader } from './imageLoader';
import { createAvatarPageState } from './loadCycle';
import { answerUntilIdle, FakeImages, ManualIdle, ManualTimers } from './testing/fakes';
import type { Age14Asset, AvatarAsset } from './types';

const base = `${serviceOrigin}/plumoki/avatar-v2/age18`;

function setup() {
  const images = new FakeImages();
  const timers = new ManualTimers();
  const pageState = createAvatarPageState(createImageLoader({ createImage: images.create, timers }));
  const props: AvatarViewProps = {
    equipped: defaultEquipment(),
    assets: [],
    palettes: [],
    age14Assets: [],
    age: '18',
    pageState,
    timers,
    idleScheduler: new ManualIdle(),
  };
  return { images, props };
}

const avatar = () => screen.getByRole('button', { name: '켈로에게 말 걸기' });
const layerImages = () => [...avatar().querySelectorAll('.avatar-canvas > *')];
const srcOfSlot = (slot: string) => avatar().querySelector<HTMLImageElement>(`.avatar-${slot}`)?.getAttribute('src');

afterEach(() => vi.restoreAllMocks());

describe('AvatarView', () => {
  it('stays hidden at first start until every image of the first composition has loaded', async () => {
    const { images, props } = setup();
    render(<AvatarView {...props} />);
    expect(avatar().dataset.ready).toBe('false');
    expect(avatar().querySelector('.avatar-canvas')?.getAttribute('data-ready')).toBe('false');
    await act(async () => answerUntilIdle(images));
    expect(avatar().dataset.ready).toBe('true');
    expect(avatar().dataset.age).toBe('18');
    expect(avatar().dataset.expression).toBe('idle');
    expect(layerImages().map((element) => element.className)).toEqual([
      'avatar-layer avatar-hairBack',
      'avatar-layer avatar-baseSkin',
      'avatar-layer avatar-eyes',
      'avatar-layer expression-eyes blink-eyes',
      'avatar-layer avatar-blush',
      'avatar-layer avatar-hairFront',
      'avatar-layer avatar-outfitBody',
    ]);
    const blink = avatar().querySelector('.blink-eyes');
    expect(blink?.getAttribute('src')).toBe(`${base}/expressions/close_eyes.png`);
    expect(blink?.getAttribute('alt')).toBe('');
    expect(blink?.getAttribute('draggable')).toBe('false');
  });

  it('keeps the old look on screen until every image of the new one has loaded', async () => {
    const { images, props } = setup();
    const { rerender } = render(<AvatarView {...props} />);
    await act(async () => answerUntilIdle(images));
    rerender(<AvatarView {...props} equipped={{ ...props.equipped, outfit: 'maid', blush: 'soft' }} />);
    expect(srcOfSlot('outfitBody')).toBe(`${base}/outfits/basic-clo/outfit_body.png`);
    expect(avatar().dataset.ready).toBe('true');
    await act(async () => {
      images.answerAll();
    });
    // The first group (hair, eyes) was already loaded; the body is still on its way.
    expect(images.isPending(`${base}/outfits/maid/outfit_body.png`)).toBe(true);
    expect(srcOfSlot('outfitBody')).toBe(`${base}/outfits/basic-clo/outfit_body.png`);
    await act(async () => answerUntilIdle(images));
    expect(srcOfSlot('outfitBody')).toBe(`${base}/outfits/maid/outfit_body.png`);
    expect(srcOfSlot('blush')).toBe(`${base}/blush/soft-pink/blush.png`);
  });

  it('shows the last complete composition of the stage at once in a view created later', async () => {
    const { images, props } = setup();
    const first = render(<AvatarView {...props} />);
    await act(async () => answerUntilIdle(images));
    first.unmount();
    const requests = images.created.length;
    render(<AvatarView {...props} />);
    expect(avatar().dataset.ready).toBe('true');
    expect(images.created.length).toBe(requests);
  });

  it('hides the avatar after a change of stage until the new stage has loaded', async () => {
    const { images, props } = setup();
    const age14: Age14Asset[] = [
      { category: 'hairStyle', id: 'long-wave', layers: { hairFront: '/14/hair.png' } },
      { category: 'outfit', id: 'basic-clo', layers: { outfitBody: '/14/body.png' } },
      { category: 'eyes', id: '14-basic-eyes', layers: { eyes: '/14/eyes.png' } },
    ];
    const { rerender } = render(<AvatarView {...props} age14Assets={age14} />);
    await act(async () => answerUntilIdle(images));
    rerender(<AvatarView {...props} age14Assets={age14} age="14" />);
    expect(avatar().dataset.ready).toBe('false');
    expect(avatar().dataset.age).toBe('18');
    await act(async () => answerUntilIdle(images));
    expect(avatar().dataset.ready).toBe('true');
    expect(avatar().dataset.age).toBe('14');
    expect(srcOfSlot('outfitBody')).toBe(`${serviceOrigin}/14/body.png`);
  });

  it('draws the sad expression of stage 18 over hidden eyes, with the lens through the mask', async () => {
    const { images, props } = setup();
    render(<AvatarView {...props} expression="sad" />);
    await act(async () => answerUntilIdle(images));
    expect(avatar().dataset.expression).toBe('sad');
    expect(layerImages().map((element) => element.className)).toEqual([
      'avatar-layer avatar-hairBack',
      'avatar-layer avatar-baseSkin',
      'avatar-layer avatar-eyes is-hidden-eyes',
      'avatar-layer expression-eyes',
      'avatar-layer expression-sad-lens',
      'avatar-layer avatar-blush',
      'avatar-layer avatar-hairFront',
      'avatar-layer avatar-outfitBody',
      'avatar-layer expression-mouth',
    ]);
    const canvas = avatar().querySelector('canvas');
    expect(canvas?.getAttribute('width')).toBe('1254');
    expect(canvas?.getAttribute('aria-hidden')).toBe('true');
    expect(avatar().querySelector('.expression-mouth')?.getAttribute('src')).toBe(`${base}/expressions/sad_mouse.png`);
  });

  it('marks a tap overlay as "custom" and stops the blink', async () => {
    const { images, props } = setup();
    render(<AvatarView {...props} expressionOverlay={{}} />);
    await act(async () => answerUntilIdle(images));
    expect(avatar().dataset.expression).toBe('custom');
    expect(avatar().querySelector('.blink-eyes')).toBeNull();
  });

  it('keeps two layers that share a slot and an image apart', async () => {
    const { images, props } = setup();
    const assets: AvatarAsset[] = [
      { category: 'special', id: 'ribbon-a', layers: { specialTop: '/s/shared.png' } },
      { category: 'special', id: 'ribbon-b', layers: { specialTop: '/s/shared.png' } },
    ];
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    render(<AvatarView {...props} assets={assets} equipped={{ ...props.equipped, special: ['ribbon-a', 'ribbon-b'] }} />);
    await act(async () => answerUntilIdle(images));
    expect(avatar().querySelectorAll('.avatar-specialTop')).toHaveLength(2);
    expect(errors).not.toHaveBeenCalled();
  });

  it('calls the tap handler on a click', () => {
    const { props } = setup();
    const onClick = vi.fn();
    render(<AvatarView {...props} onClick={onClick} />);
    expect(avatar().getAttribute('type')).toBe('button');
    fireEvent.click(avatar());
    expect(onClick).toHaveBeenCalledTimes(1);
  });
});
