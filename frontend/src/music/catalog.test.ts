import { describe, expect, it } from 'vitest';
import { acceptBgmCatalog, fallbackBgmCatalog, trackSourceUrl } from './catalog';

const ORIGIN = 'https://plumoki.example';
const track = (id: string, src = `/plumoki/audio/${id}.mp3`) => ({ id, name: `곡 ${id}`, src, sortOrder: 1 });

describe('fallbackBgmCatalog', () => {
  it('holds the four built-in tracks and passes its own check', () => {
    expect(fallbackBgmCatalog.playbackMode).toBe('random');
    expect(fallbackBgmCatalog.revision).toBe('desktop-fallback');
    expect(fallbackBgmCatalog.tracks.map((entry) => [entry.id, entry.name, entry.src, entry.sortOrder])).toEqual([
      ['bgm-01', 'BGM 01', '/plumoki/audio/bgm-01.mp3', 1],
      ['bgm-02', 'BGM 02', '/plumoki/audio/bgm-02.mp3', 2],
      ['bgm-03', 'BGM 03', '/plumoki/audio/bgm-03.mp3', 3],
      ['bgm-04', 'BGM 04', '/plumoki/audio/bgm-04.mp3', 4],
    ]);
    expect(acceptBgmCatalog(fallbackBgmCatalog, ORIGIN)).toEqual(fallbackBgmCatalog);
  });
});

describe('acceptBgmCatalog', () => {
  it('accepts service paths and https addresses on the service origin, keeping only known fields', () => {
    const accepted = acceptBgmCatalog(
      {
        playbackMode: 'sequential',
        revision: 'r2',
        extra: true,
        tracks: [
          { ...track('a'), lyrics: 'x' },
          track('b', 'https://PLUMOKI.example:443/plumoki/audio/b.mp3'),
          { id: 'c', name: '', src: 'audio/c.mp3' },
        ],
      },
      ORIGIN,
    );
    expect(accepted).toEqual({
      playbackMode: 'sequential',
      revision: 'r2',
      tracks: [
        track('a'),
        track('b', 'https://PLUMOKI.example:443/plumoki/audio/b.mp3'),
        { id: 'c', name: '', src: 'audio/c.mp3', sortOrder: 3 },
      ],
    });
  });

  it.each([
    ['not an object', 'tracks'],
    ['no track list', { playbackMode: 'random' }],
    ['tracks not a list', { tracks: { 0: track('a') } }],
    ['a track that is not a record', { tracks: [track('a'), null] }],
    ['a numeric id', { tracks: [{ ...track('a'), id: 1 }] }],
    ['a missing name', { tracks: [{ id: 'a', src: '/a.mp3' }] }],
    ['a source that is not text', { tracks: [{ ...track('a'), src: ['/a.mp3'] }] }],
    ['an empty id', { tracks: [track('')] }],
    ['a repeated id', { tracks: [track('a'), track('a', '/other.mp3')] }],
    ['plain http', { tracks: [track('a', 'http://plumoki.example/a.mp3')] }],
    ['another host', { tracks: [track('a', 'https://cdn.example/a.mp3')] }],
    ['a look-alike host', { tracks: [track('a', 'https://plumoki.example.evil.test/a.mp3')] }],
    ['a protocol-relative source', { tracks: [track('a', '//evil.test/a.mp3')] }],
    ['another port', { tracks: [track('a', 'https://plumoki.example:8443/a.mp3')] }],
    ['a script address', { tracks: [track('a', 'javascript:alert(1)')] }],
  ])('refuses %s', (_case, value) => {
    expect(acceptBgmCatalog(value, ORIGIN)).toBeNull();
  });

  it('compares against a test origin with its port', () => {
    expect(trackSourceUrl('/a.mp3', 'https://127.0.0.1:8443')).toBe('https://127.0.0.1:8443/a.mp3');
    expect(trackSourceUrl('https://127.0.0.1/a.mp3', 'https://127.0.0.1:8443')).toBeNull();
  });
});
