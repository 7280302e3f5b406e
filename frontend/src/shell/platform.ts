// Which desktop the page runs on, as told by the web view's user agent.

import { hasShellBridge } from './bridge';

/** What the page reports as its platform; a Linux build reports "linux". */
export type PlatformName = 'windows' | 'macos' | 'linux';

function currentUserAgent(): string {
  return typeof navigator === 'undefined' ? '' : navigator.userAgent;
}

export function isWindows(userAgent: string = currentUserAgent()): boolean {
  return /windows/i.test(userAgent);
}

export function isWindowsShell(userAgent: string = currentUserAgent()): boolean {
  return hasShellBridge() && isWindows(userAgent);
}

/** The document's platform value, which only the "windows" look reads. */
export function documentPlatform(userAgent: string = currentUserAgent()): 'windows' | 'other' {
  return isWindows(userAgent) ? 'windows' : 'other';
}

/** The platform the page reports to the service; this desktop build reports "linux". */
export function platformName(userAgent: string = currentUserAgent()): PlatformName {
  if (isWindows(userAgent)) return 'windows';
  if (/macintosh|mac os x/i.test(userAgent)) return 'macos';
  return 'linux';
}
