import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeShell } from '../shell/testing/fakeShell';
import { resolveServiceUrl } from '../service/origin';
import { BGM_PLAYER_STORAGE_KEY } from '../storage/storageKeys';
import { memoryStorage } from '../storage/testing/memoryStorage';
import { MusicPlayer } from './MusicPlayer';
import { fakeMediaSession, installFakeMedia, type FakeMedia } from './testing/fakeMedia';

let media: FakeMedia;
beforeEach(() => {
  media = installFakeMedia();
});
afterEach(() => media.restore());

const serviceCatalog = (src2: string) => ({
  playbackMode: 'sequential',
  revision: 'r1',
  tracks: [
    { id: 'svc-1', name: '서비스 1', src: '/plumoki/audio/svc-1.mp3', sortOrder: 1 },
    { id: 'svc-2', name: '서비스 2', src: src2, sortOrder: 2 },
  ],
});

const answer = (value: unknown) => ({
  status: 200,
  body: JSON.stringify(value),
  contentType: 'application/json',
  finalUrl: resolveServiceUrl('/api/plumoki/bgm'),
});

async function mountPlayer(httpAnswer: unknown) {
  const shell = fakeShell({ http_request: httpAnswer });
  const storage = memoryStorage({ [BGM_PLAYER_STORAGE_KEY]: JSON.stringify({ trackId: 'svc-2', position: 80 }) });
  render(
    <MusicPlayer
      bridge={shell.bridge}
      volume={0.5}
      visible
      onVolume={vi.fn()}
      onClose={vi.fn()}
      storage={storage}
      mediaSession={fakeMediaSession()}
    />,
  );
  await act(async () => undefined);
  return {
    shell,
    stored: () => JSON.parse(storage.entries.get(BGM_PLAYER_STORAGE_KEY) as string),
    nowPlaying: () => document.querySelector('.now-playing strong')?.textContent,
  };
}

describe('MusicPlayer', () => {
  it('asks the service once and resumes the remembered track from its catalogue', async () => {
    const player = await mountPlayer(answer(serviceCatalog('/plumoki/audio/svc-2.mp3')));
    expect(player.shell.argsOf('http_request')).toEqual([
      { request: { method: 'GET', url: resolveServiceUrl('/api/plumoki/bgm'), body: null } },
    ]);
    expect(player.nowPlaying()).toBe('서비스 2');
    expect(player.stored()).toMatchObject({ trackId: 'svc-2', position: 80 });
  });

  it.each([
    ['a source off the service', answer(serviceCatalog('https://elsewhere.test/svc-2.mp3'))],
    ['an answer without a track list', answer({ tracks: null })],
    ['a failed request', new Error('서버 요청을 처리하지 못했어요.')],
  ])('keeps the built-in list after %s and then remembers its first track', async (_case, httpAnswer) => {
    const player = await mountPlayer(httpAnswer);
    expect(player.nowPlaying()).toBe('BGM 01');
    expect(player.stored()).toMatchObject({ trackId: 'bgm-01', position: 0 });
  });
});
