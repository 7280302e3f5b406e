import { describe, expect, it, vi } from 'vitest';
import type { ShellBridge } from '../shell/bridge';
import { openLink, openReplyWindow } from './windowOpeners';

const ORIGIN = 'https://plumoki.example';

function shell() {
  const invoke = vi.fn(async () => null);
  return { bridge: { invoke, listen: vi.fn() } as unknown as ShellBridge, invoke };
}

describe('openLink', () => {
  it.each([
    ['a service page', 'https://plumoki.example/plumoki', 'open_link_window', 'https://plumoki.example/plumoki'],
    ['a video', 'https://youtu.be/abc', 'open_link_window', 'https://youtu.be/abc'],
    [
      'an installer',
      'https://WWW.plumoki.example/downloads/App.DMG',
      'opener.open_url',
      'https://www.plumoki.example/downloads/App.DMG',
    ],
    [
      'an installer over http',
      'http://plumoki.example/downloads/a.dmg',
      'open_link_window',
      'http://plumoki.example/downloads/a.dmg',
    ],
    ['an installer elsewhere', 'https://other.example/a.dmg', 'open_link_window', 'https://other.example/a.dmg'],
  ])('sends %s inside the shell to %s', async (_label, url, command, sent) => {
    const { bridge, invoke } = shell();
    await openLink(url, { bridge, windows: false, origin: ORIGIN });
    expect(invoke).toHaveBeenCalledWith(command, { url: sent });
  });

  it('sends every link to the system browser on Windows', async () => {
    const { bridge, invoke } = shell();
    await openLink('https://PLUMOKI.example/a', { bridge, windows: true, origin: ORIGIN });
    expect(invoke).toHaveBeenCalledWith('open_external_url', { url: 'https://plumoki.example/a' });
  });

  it('rejects a link that does not parse and passes a refusal on', async () => {
    const { bridge, invoke } = shell();
    await expect(openLink('not a link', { bridge, windows: false, origin: ORIGIN })).rejects.toThrow();
    expect(invoke).not.toHaveBeenCalled();
    invoke.mockRejectedValueOnce(new Error('안전하지 않은 링크는 열 수 없어요.'));
    await expect(openLink('https://evil.example/', { bridge, windows: false, origin: ORIGIN })).rejects.toThrow();
  });

  it('opens a pop-up in the browser preview and fails when it is blocked', async () => {
    const openPopup = vi.fn(() => ({}));
    await openLink('https://youtu.be/abc', { bridge: null, openPopup, origin: ORIGIN });
    expect(openPopup).toHaveBeenCalledWith('https://youtu.be/abc', 'plumoki-link', 'popup,width=1040,height=760');
    await expect(openLink('https://youtu.be/abc', { bridge: null, openPopup: () => null, origin: ORIGIN })).rejects.toThrow();
  });
});

describe('openReplyWindow', () => {
  it('opens the reply window with a six-digit code', async () => {
    const { bridge, invoke } = shell();
    const openSettings = vi.fn();
    await expect(openReplyWindow({ bridge, accessCode: '012345', openSettings })).resolves.toBe(true);
    expect(invoke).toHaveBeenCalledWith('open_reply_window', { accessCode: '012345' });
    expect(openSettings).not.toHaveBeenCalled();
  });

  it.each(['', '12345', '1234567'])('opens the settings instead for the code "%s"', async (accessCode) => {
    const { bridge, invoke } = shell();
    const openSettings = vi.fn();
    await expect(openReplyWindow({ bridge, accessCode, openSettings })).resolves.toBe(false);
    expect(openSettings).toHaveBeenCalled();
    expect(invoke).not.toHaveBeenCalled();
  });

  it('opens the service page as a pop-up in the browser preview', async () => {
    const openPopup = vi.fn(() => ({}));
    await openReplyWindow({ bridge: null, accessCode: '123456', openSettings: vi.fn(), openPopup, origin: ORIGIN });
    expect(openPopup).toHaveBeenCalledWith(`${ORIGIN}/plumoki`, 'plumoki-reply', 'popup,width=1180,height=820');
  });
});
