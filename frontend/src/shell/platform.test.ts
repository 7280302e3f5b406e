import { describe, expect, it } from 'vitest';
import { isWindows, platformName } from './platform';

describe('platformName', () => {
  it.each([
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15', 'linux'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/120.0', 'windows'],
    ['something on WINDOWS', 'windows'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15', 'macos'],
    ['', 'linux'],
  ])('%s -> %s', (userAgent, expected) => {
    expect(platformName(userAgent)).toBe(expected);
    expect(isWindows(userAgent)).toBe(expected === 'windows');
  });
});
