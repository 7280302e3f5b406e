import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resolveServiceUrl } from '../service/origin';
import { BGM_PLAYER_STORAGE_KEY } from '../storage/storageKeys';
import { memoryStorage } from '../storage/testing/memoryStorage';
import { fallbackBgmCatalog, type BgmCatalog } from './catalog';
import { MusicPanel, type MusicPanelProps } from './MusicPanel';
import { fakeMediaSession, installFakeMedia, type FakeMedia } from './testing/fakeMedia';

let media: FakeMedia;
beforeEach(() => {
  media = installFakeMedia();
});
afterEach(() => media.restore());

function catalog(ids: string[], playbackMode = 'sequential'): BgmCatalog {
  return {
    playbackMode,
    revision: 'test',
    tracks: ids.map((id, i) => ({ id, name: `곡 ${id}`, src: `/plumoki/audio/${id}.mp3`, sortOrder: i + 1 })),
  };
}

interface Setup extends Partial<MusicPanelProps> {
  stored?: Record<string, unknown>;
}

function renderPanel({ stored, ...overrides }: Setup = {}) {
  const storage = memoryStorage(stored ? { [BGM_PLAYER_STORAGE_KEY]: JSON.stringify(stored) } : {});
  const session = fakeMediaSession();
  const onVolume = vi.fn();
  let props: MusicPanelProps = {
    catalog: catalog(['a', 'b', 'c']),
    volume: 0.5,
    visible: true,
    onVolume,
    onClose: vi.fn(),
    storage,
    mediaSession: session,
    random: () => 0.5,
    ...overrides,
  };
  const view = render(<MusicPanel {...props} />);
  return {
    session,
    onVolume,
    storedRecord: () => JSON.parse(storage.entries.get(BGM_PLAYER_STORAGE_KEY) ?? 'null'),
    update(patch: Partial<MusicPanelProps>) {
      props = { ...props, ...patch };
      view.rerender(<MusicPanel {...props} />);
    },
    unmount: view.unmount,
  };
}

const audio = () => document.querySelector('audio') as HTMLAudioElement;
const source = () => audio().getAttribute('src');
const urlOf = (id: string) => resolveServiceUrl(`/plumoki/audio/${id}.mp3`);
const statusText = () => screen.getByRole('status').textContent;
const nowPlaying = () => document.querySelector('.now-playing strong')?.textContent;
const button = (name: string) => screen.getByRole('button', { name });
const settle = () => act(async () => undefined);

async function press(name: string) {
  fireEvent.click(button(name));
  await settle();
}

async function endTrack() {
  fireEvent.ended(audio());
  await settle();
}

describe('MusicPanel at creation', () => {
  it('falls back to the first track for an unknown stored track and rewrites the record at once', () => {
    const panel = renderPanel({
      volume: 0.6,
      stored: { trackId: 'gone', position: 40, volume: 3, mode: 'repeat-one', favoriteTrackIds: ['b'] },
    });
    expect(nowPlaying()).toBe('곡 a');
    expect(source()).toBe(urlOf('a'));
    expect(audio().preload).toBe('metadata');
    expect(audio().volume).toBe(0.6);
    expect(statusText()).toBe('곡을 불러오는 중…');
    expect(media.state().plays).toBe(0);
    expect(panel.storedRecord()).toEqual({
      trackId: 'a',
      position: 0,
      volume: 0.6,
      mode: 'repeat-one',
      favoriteOnly: false,
      favoriteTrackIds: ['b'],
    });
  });

  it('resumes a remembered position, kept clear of the end of a shorter track', () => {
    const panel = renderPanel({ stored: { trackId: 'b', position: 125 } });
    expect(nowPlaying()).toBe('곡 b');
    expect(screen.getByText('2:05')).toBeTruthy();
    expect(panel.storedRecord()).toMatchObject({ trackId: 'b', position: 125 });

    media.state().duration = 120;
    fireEvent.loadedMetadata(audio());
    expect(media.state().currentTime).toBe(119.75);
    expect(screen.getByText('1:59')).toBeTruthy();
    expect(screen.getByText('2:00')).toBeTruthy();
    expect(panel.session.positions.at(-1)).toEqual({ duration: 120, playbackRate: 1, position: 119.75 });
  });

  it('starts in the catalogue mode only when the stored record has none, and shows an empty list plainly', () => {
    renderPanel({ catalog: { playbackMode: 'random', revision: 'x', tracks: [] } });
    expect(button('재생 모드 랜덤. 눌러서 변경')).toBeTruthy();
    expect(nowPlaying()).toBe('등록된 곡이 없어요');
    expect(statusText()).toBe('등록된 곡이 없어요');
    expect(audio()).toBeNull();
    expect((button('재생') as HTMLButtonElement).disabled).toBe(true);
  });
});

describe('MusicPanel playback', () => {
  it('in repeat-one restarts at the end, while the skip buttons move and wrap around', async () => {
    renderPanel({ stored: { trackId: 'a', mode: 'repeat-one' } });
    await press('재생');
    expect(statusText()).toBe('재생 중');
    expect(button('일시정지').textContent).toBe('Ⅱ');
    expect(document.querySelector('.record')?.classList.contains('spinning')).toBe(true);

    media.state().currentTime = 50;
    await endTrack();
    expect(source()).toBe(urlOf('a'));
    expect(media.state().currentTime).toBe(0);
    expect(media.state().plays).toBe(2);

    await press('다음 곡');
    expect(source()).toBe(urlOf('b'));
    expect(media.state().plays).toBe(3);

    await press('이전 곡');
    await press('이전 곡');
    expect(nowPlaying()).toBe('곡 c');
    expect(source()).toBe(urlOf('c'));
  });

  it('in random mode alternates between two tracks, and with one track replays it from 0', async () => {
    const panel = renderPanel({ catalog: catalog(['a', 'b']), stored: { mode: 'random' }, random: () => 0.99 });
    await press('재생');
    await endTrack();
    expect(nowPlaying()).toBe('곡 b');
    await endTrack();
    expect(nowPlaying()).toBe('곡 a');
    panel.unmount();

    renderPanel({ catalog: catalog(['solo']), stored: { mode: 'random' } });
    await press('재생');
    media.state().currentTime = 30;
    await press('다음 곡');
    expect(source()).toBe(urlOf('solo'));
    expect(media.state().currentTime).toBe(0);
    expect(media.state().plays).toBe(2);
  });

  it('restarts the current track when it is chosen in the list', async () => {
    renderPanel();
    await press('재생');
    media.state().currentTime = 42;
    fireEvent.click(screen.getByRole('button', { name: /^01/ }));
    await settle();
    expect(media.state().currentTime).toBe(0);
    expect(media.state().plays).toBe(2);
    expect(source()).toBe(urlOf('a'));
  });

  it('stores the position on pause and, while playing, only once it moved a second or more', async () => {
    const panel = renderPanel();
    await press('재생');
    media.state().currentTime = 0.6;
    fireEvent.timeUpdate(audio());
    expect(panel.storedRecord().position).toBe(0);
    media.state().currentTime = 1.4;
    fireEvent.timeUpdate(audio());
    expect(panel.storedRecord().position).toBe(1.4);
    expect(screen.getByText('0:01')).toBeTruthy();

    media.state().currentTime = 2.1;
    await press('일시정지');
    expect(media.state().paused).toBe(true);
    expect(statusText()).toBe('일시정지');
    expect(panel.storedRecord().position).toBe(2.1);
  });

  it('shows what went wrong and retries on request', async () => {
    renderPanel();
    media.state().refusePlay = true;
    await press('재생');
    expect(statusText()).toContain('재생할 수 없어요. 다시 시도해 주세요.');
    expect(button('재생')).toBeTruthy();

    media.state().error = { code: 2 };
    fireEvent.error(audio());
    expect(statusText()).toContain('인터넷 연결을 확인해 주세요.');
    media.state().error = { code: 4 };
    fireEvent.error(audio());
    expect(statusText()).toContain('곡을 불러오지 못했어요.');

    media.state().refusePlay = false;
    fireEvent.click(button('재시도'));
    expect(statusText()).toBe('다시 불러오는 중…');
    await settle();
    expect(media.state().loads).toBe(1);
    expect(statusText()).toBe('재생 중');
    expect(screen.queryByRole('button', { name: '재시도' })).toBeNull();
  });
});

describe('MusicPanel favourites', () => {
  it('filters only the list: next still walks the whole catalogue, the counter counts every stored id', async () => {
    const panel = renderPanel({ stored: { trackId: 'a', favoriteTrackIds: ['gone', 'c'] } });
    expect(screen.getByText('2곡')).toBeTruthy();
    await press('★ 즐겨찾기만');
    const list = () => within(document.querySelector('.track-list') as HTMLElement);
    expect(
      list()
        .getAllByRole('listitem')
        .map((item) => item.textContent),
    ).toEqual(['03곡 c★']);

    await press('현재 곡 즐겨찾기');
    expect(button('현재 곡 즐겨찾기 해제').getAttribute('aria-pressed')).toBe('true');
    expect(list().getAllByRole('listitem')).toHaveLength(2);
    expect(panel.storedRecord()).toMatchObject({ favoriteOnly: true, favoriteTrackIds: ['gone', 'c', 'a'] });

    await press('다음 곡');
    expect(nowPlaying()).toBe('곡 b');
    expect(list().queryByText('곡 b')).toBeNull();

    await press('곡 a 즐겨찾기 해제');
    await press('곡 c 즐겨찾기 해제');
    expect(screen.getByText('즐겨찾기한 곡이 아직 없어요.')).toBeTruthy();
    expect(screen.getByText('1곡')).toBeTruthy();
  });
});

describe('MusicPanel media session', () => {
  it('offers the track and the controls, and withdraws them when the player ends', async () => {
    const panel = renderPanel({ stored: { mode: 'repeat-one' } });
    const { session } = panel;
    expect(session.metadata).toMatchObject({ title: '곡 a', artist: '플루모키 BGM', album: 'PLUMOKI PLAYLIST' });
    expect(session.playbackState).toBe('paused');

    await act(async () => session.act('nexttrack'));
    expect(nowPlaying()).toBe('곡 b');
    expect(session.metadata).toMatchObject({ title: '곡 b' });
    expect(session.playbackState).toBe('playing');

    media.state().duration = 100;
    fireEvent.loadedMetadata(audio());
    act(() => session.act('seekto', { seekTime: 30 }));
    expect(media.state().currentTime).toBe(30);
    expect(panel.storedRecord().position).toBe(30);
    act(() => session.act('seekbackward', {}));
    expect(media.state().currentTime).toBe(20);
    act(() => session.act('seekforward', { seekOffset: 500 }));
    expect(media.state().currentTime).toBe(100);
    expect(session.positions.at(-1)).toEqual({ duration: 100, playbackRate: 1, position: 100 });

    await act(async () => session.act('pause'));
    expect(session.playbackState).toBe('paused');
    panel.unmount();
    expect(session.handlers.size).toBe(0);
  });
});

describe('MusicPanel catalogue', () => {
  it('keeps the previous list when a replacement is not a usable catalogue', () => {
    const panel = renderPanel();
    for (const bad of [
      { tracks: [{ id: 1, name: 'x', src: '/x.mp3' }] },
      { tracks: [{ id: 'x', name: 'x', src: 'https://elsewhere.test/x.mp3' }] },
      null,
    ]) {
      panel.update({ catalog: bad as unknown as BgmCatalog });
      expect(nowPlaying()).toBe('곡 a');
      expect(source()).toBe(urlOf('a'));
    }
  });

  it('keeps the current index within a shorter list and plays on when it was playing', async () => {
    const panel = renderPanel();
    fireEvent.click(screen.getByRole('button', { name: /^03/ }));
    await settle();
    expect(source()).toBe(urlOf('c'));
    panel.update({ catalog: catalog(['x', 'y']) });
    await settle();
    expect(nowPlaying()).toBe('곡 y');
    expect(source()).toBe(urlOf('y'));
    expect(media.state().plays).toBe(2);
  });

  it('keeps a remembered service track through the built-in list and resumes it when the service list arrives', async () => {
    const panel = renderPanel({
      catalog: fallbackBgmCatalog,
      catalogPending: true,
      stored: { trackId: 'svc-2', position: 80 },
    });
    expect(nowPlaying()).toBe('BGM 01');
    expect(panel.storedRecord()).toMatchObject({ trackId: 'svc-2', position: 80 });

    panel.update({ catalog: catalog(['svc-1', 'svc-2']), catalogPending: false });
    await settle();
    expect(nowPlaying()).toBe('곡 svc-2');
    expect(source()).toBe(urlOf('svc-2'));
    expect(screen.getByText('1:20')).toBeTruthy();
    expect(panel.storedRecord()).toMatchObject({ trackId: 'svc-2', position: 80 });
    media.state().duration = 200;
    fireEvent.loadedMetadata(audio());
    expect(media.state().currentTime).toBe(80);
    expect(media.state().plays).toBe(0);
  });

  it('gives the remembered track up when the service list never brings it, or when the user plays', async () => {
    const failed = renderPanel({ catalog: fallbackBgmCatalog, catalogPending: true, stored: { trackId: 'svc-2', position: 80 } });
    failed.update({ catalogPending: false });
    expect(failed.storedRecord()).toMatchObject({ trackId: 'bgm-01', position: 0 });
    failed.unmount();

    const played = renderPanel({ catalog: fallbackBgmCatalog, catalogPending: true, stored: { trackId: 'svc-2', position: 80 } });
    await press('재생');
    expect(played.storedRecord()).toMatchObject({ trackId: 'bgm-01', position: 0 });
  });
});

describe('MusicPanel in the main view', () => {
  it('stays mounted while hidden and follows the settings volume', () => {
    const panel = renderPanel({ visible: false });
    const root = document.querySelector('.playlist-panel') as HTMLElement;
    expect(root.classList.contains('is-hidden')).toBe(true);
    expect(root.getAttribute('aria-hidden')).toBe('true');
    expect(audio()).not.toBeNull();

    panel.update({ visible: true });
    fireEvent.change(screen.getByLabelText('BGM 볼륨'), { target: { value: '0.3' } });
    expect(panel.onVolume).toHaveBeenCalledWith(0.3);
    panel.update({ volume: 0.2 });
    expect(audio().volume).toBe(0.2);
    expect(panel.storedRecord().volume).toBe(0.2);
  });
});
