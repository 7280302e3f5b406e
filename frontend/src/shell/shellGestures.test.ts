import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ShellBridge } from './bridge';
import { installShellGestures } from './shellGestures';

function fakeBridge() {
  const invoke = vi.fn(async (_command: string, _args?: Record<string, unknown>) => null);
  return { bridge: { invoke, listen: vi.fn() } as unknown as ShellBridge, invoke };
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('drag region', () => {
  it.each([
    ['a primary press on the marked element', 'header', 0, true],
    ['a press on a child of the marked element', 'button', 0, false],
    ['a secondary press on the marked element', 'header', 2, false],
  ])('%s', (_name, pressed, button, drags) => {
    document.body.innerHTML = '<header data-plumoki-drag-region><button>x</button></header>';
    const { bridge, invoke } = fakeBridge();
    const uninstall = installShellGestures(bridge);
    document.querySelector(pressed)!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button }));
    uninstall();
    expect(invoke.mock.calls.some(([name]) => name === 'window.start_dragging')).toBe(drags);
  });
});

describe('link clicks', () => {
  it.each([
    ['target _blank', '<a href="https://example.com/x" target="_blank">l</a>', {}, 'https://example.com/x'],
    ['ctrl held', '<a href="https://example.com/y">l</a>', { ctrlKey: true }, 'https://example.com/y'],
    ['shift held', '<a href="mailto:a@b.c">l</a>', { shiftKey: true }, 'mailto:a@b.c'],
    ['a plain click stays in the page', '<a href="https://example.com/z">l</a>', {}, null],
    ['meta held', '<a href="https://example.com/x" target="_blank">l</a>', { metaKey: true }, null],
    ['alt held', '<a href="https://example.com/x" target="_blank">l</a>', { altKey: true }, null],
    ['another scheme', '<a href="ftp://example.com/x" target="_blank">l</a>', {}, null],
  ])('%s', (_name, markup, modifiers, opened) => {
    document.body.innerHTML = markup;
    const { bridge, invoke } = fakeBridge();
    const uninstall = installShellGestures(bridge);
    document
      .querySelector('a')!
      .dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...modifiers }));
    uninstall();
    const calls = invoke.mock.calls.filter(([name]) => name === 'opener.open_url');
    expect(calls.map(([, args]) => (args as { url: string }).url)).toEqual(opened === null ? [] : [opened]);
  });

  it('leaves a click the page already handled', () => {
    document.body.innerHTML = '<a href="https://example.com/x" target="_blank">l</a>';
    const { bridge, invoke } = fakeBridge();
    const uninstall = installShellGestures(bridge);
    const link = document.querySelector('a')!;
    link.addEventListener('click', (event) => event.preventDefault());
    link.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, button: 0 }));
    uninstall();
    expect(invoke).not.toHaveBeenCalled();
  });
});
