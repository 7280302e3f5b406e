import { act } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { bootPage, type BootResult } from './boot';
import { fakeShell } from '../shell/testing/fakeShell';

// The two root views are what the boot chooses between; stand-ins show which one it mounted.
vi.mock('./MainWidgetView', () => ({
  MainWidgetView: () => <p data-view-mounted="main" />,
}));
vi.mock('../memos/StickyNoteView', () => ({
  StickyNoteView: ({ noteId }: { noteId: string }) => <p data-view-mounted="sticky" data-note-id={noteId} />,
}));

const LINUX_AGENT = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)';
const mounted: BootResult[] = [];

function boot(hash: string, search = '', userAgent = LINUX_AGENT) {
  const root = document.createElement('div');
  const documentElement = document.createElement('html');
  let result: BootResult | undefined;
  act(() => {
    result = bootPage({ address: { hash, search }, root, documentElement, bridge: null, features: {}, userAgent });
  });
  mounted.push(result as BootResult);
  const shown = root.querySelector('[data-view-mounted]');
  return {
    view: shown?.getAttribute('data-view-mounted') ?? null,
    noteId: shown?.getAttribute('data-note-id') ?? null,
    dataView: documentElement.getAttribute('data-view'),
    dataPlatform: documentElement.getAttribute('data-platform'),
  };
}

afterEach(() => {
  act(() => {
    for (const result of mounted.splice(0)) result.dispose();
  });
  document.body.innerHTML = '';
});

describe('bootPage', () => {
  it.each([
    ['', '', 'main', null, 'main'],
    ['#sticky/abc-123', '', 'sticky', 'abc-123', 'sticky'],
    ['#sticky/ABC-def', '', 'sticky', 'ABC-def', 'sticky'],
    ['', '?view=sticky&noteId=x1', 'sticky', 'x1', 'sticky'],
    ['', '?view=sticky', 'main', null, 'main'],
    // A sticky-note address the shell would refuse is never a second widget.
    ['#sticky/', '', null, null, 'sticky'],
    [`#sticky/${'b'.repeat(65)}`, '', null, null, 'sticky'],
    ['#sticky/a_b', '', null, null, 'sticky'],
  ])('hash %j, query %j mounts %s', (hash, search, view, noteId, dataView) => {
    const result = boot(hash, search);
    expect(result.view).toBe(view);
    expect(result.noteId).toBe(noteId);
    expect(result.dataView).toBe(dataView);
  });

  it.each([
    [LINUX_AGENT, 'other'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', 'other'],
    ['', 'other'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'windows'],
    ['something on WINDOWS', 'windows'],
  ])('marks the document with the platform of %j', (userAgent, platform) => {
    expect(boot('', '', userAgent).dataPlatform).toBe(platform);
  });
});

describe('bootPage with the shell', () => {
  it.each([
    ['the widget', '', 1],
    ['a sticky note', '#sticky/abc', 1],
    ['a refused sticky-note address', '#sticky/a_b', 0],
  ])('%s lets a press on a drag region move the window', (_name, hash, drags) => {
    const shell = fakeShell();
    document.body.innerHTML = '<header data-plumoki-drag-region="true"></header>';
    act(() => {
      mounted.push(
        bootPage({
          address: { hash, search: '' },
          root: document.createElement('div'),
          documentElement: document.createElement('html'),
          bridge: shell.bridge,
          features: {},
        }),
      );
    });
    document.querySelector('header')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }));
    expect(shell.count('window.start_dragging')).toBe(drags);
  });
});
