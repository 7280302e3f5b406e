import { describe, expect, it } from 'vitest';
import { isOpenableLink } from './linkRule';

const ORIGIN = 'https://plumoki.example';

describe('isOpenableLink', () => {
  it.each([
    ['https://plumoki.example/plumoki', true],
    ['https://www.plumoki.example/downloads/App.DMG', true],
    ['https://PLUMOKI.example/a', true],
    ['https://youtube.com/watch?v=1', true],
    ['https://www.youtube.com/watch?v=1', true],
    ['https://youtu.be/1', true],
    ['https://youtu.be:8443/1', true],
    ['http://plumoki.example/plumoki', false],
    ['http://youtu.be/1', false],
    ['https://m.youtube.com/watch?v=1', false],
    ['https://shop.plumoki.example/', false],
    ['https://plumoki.example.evil.test/', false],
    ['https://evil.test/?u=https://plumoki.example', false],
    ['javascript:alert(1)', false],
    ['not a url', false],
  ])('%s -> %s', (url, openable) => {
    expect(isOpenableLink(url, ORIGIN)).toBe(openable);
  });
});
