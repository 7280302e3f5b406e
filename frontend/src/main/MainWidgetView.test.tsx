import { useEffect } from 'react';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createDefaultSettings, type DesktopSettings } from '../settings/desktopSettings';
import { ALERT_HISTORY_STORAGE_KEY, MEMOS_STORAGE_KEY, SETTINGS_STORAGE_KEY } from '../storage/storageKeys';
import { CLOSE_REQUESTED_EVENT } from '../shell/windowOps';
import { MainWidgetView } from './MainWidgetView';
import { fakeShell, type FakeAnswer } from '../shell/testing/fakeShell';
import { AUTOSTART_ON_TEXT } from './useWidgetActions';

interface Setup {
  answers?: Record<string, FakeAnswer>;
  settings?: Partial<DesktopSettings>;
  storage?: Record<string, unknown>;
}

async function renderView({ answers = {}, settings, storage = {} }: Setup = {}) {
  if (settings) localStorage.setItem(SETTINGS_STORAGE_KEY, JSON.stringify({ ...createDefaultSettings(), ...settings }));
  for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, JSON.stringify(value));
  const shell = fakeShell(answers);
  const view = render(<MainWidgetView bridge={shell.bridge} />);
  // Let the start-up reads and subscriptions settle.
  await act(async () => {});
  return { shell, view, user: userEvent.setup() };
}

function storedSettings(): Record<string, unknown> {
  return JSON.parse(localStorage.getItem(SETTINGS_STORAGE_KEY) ?? '{}') as Record<string, unknown>;
}

function dockButton(name: string) {
  return within(screen.getByRole('navigation', { name: '플루모키 메뉴' })).getByRole('button', { name });
}

function openPanels(): string[] {
  const names = ['메모', '할 일', '설정', '최근 알림 보관함'];
  return names.filter((name) => screen.queryByRole('region', { name }) !== null);
}

beforeEach(() => localStorage.clear());
afterEach(() => localStorage.clear());

describe('MainWidgetView panels', () => {
  it('keeps at most one panel open; a second press closes it', async () => {
    const { user } = await renderView();
    expect(openPanels()).toEqual([]);
    expect(screen.queryByRole('button', { name: '열린 창 닫기' })).toBeNull();

    await user.click(dockButton('메모'));
    expect(openPanels()).toEqual(['메모']);
    expect(dockButton('메모').getAttribute('data-active')).toBe('true');

    await user.click(dockButton('할 일'));
    expect(openPanels()).toEqual(['할 일']);
    expect(dockButton('메모').hasAttribute('data-active')).toBe(false);

    await user.click(screen.getByRole('button', { name: '알림 보관함' }));
    expect(openPanels()).toEqual(['최근 알림 보관함']);

    await user.click(screen.getByRole('button', { name: '알림 보관함' }));
    expect(openPanels()).toEqual([]);
  });

  it.each([
    ['Escape', async (user: ReturnType<typeof userEvent.setup>) => user.keyboard('{Escape}')],
    [
      'the scrim',
      async (user: ReturnType<typeof userEvent.setup>) => user.click(screen.getByRole('button', { name: '열린 창 닫기' })),
    ],
    [
      'the panel close button',
      async (user: ReturnType<typeof userEvent.setup>) => user.click(screen.getByRole('button', { name: '설정 닫기' })),
    ],
  ])('closes the open panel with %s', async (_how, close) => {
    const { user } = await renderView();
    await user.click(dockButton('설정'));
    expect(openPanels()).toEqual(['설정']);
    await close(user);
    expect(openPanels()).toEqual([]);
    expect(screen.queryByRole('button', { name: '열린 창 닫기' })).toBeNull();
  });

  it('shows the unread count on the alert button, the badge capped at 99', async () => {
    const now = Date.now();
    const alerts = Array.from({ length: 100 }, (_, index) => ({
      id: `other-${index}`,
      kind: 'other',
      title: `소식 ${index}`,
      body: '',
      createdAt: now - index * 1000,
      readAt: null,
    }));
    await renderView({ storage: { [ALERT_HISTORY_STORAGE_KEY]: { version: 1, alerts } } });
    const button = screen.getByRole('button', { name: '알림 보관함, 안 읽음 100개' });
    expect(button.querySelector('.floating-badge')?.textContent).toBe('99');
  });

  it('has no badge without unread alerts', async () => {
    await renderView();
    const button = screen.getByRole('button', { name: '알림 보관함' });
    expect(button.querySelector('.floating-badge')).toBeNull();
  });

  it('reloads the memos when a sticky-note window changes them', async () => {
    const { user } = await renderView();
    await user.click(dockButton('메모'));
    expect(screen.queryByText('다른 창에서 쓴 메모')).toBeNull();

    const memo = { id: 'memo-1', text: '다른 창에서 쓴 메모', color: 'yellow', pinned: false, createdAt: 1, updatedAt: 1 };
    localStorage.setItem(MEMOS_STORAGE_KEY, JSON.stringify([memo]));
    act(() => {
      window.dispatchEvent(new StorageEvent('storage', { key: MEMOS_STORAGE_KEY }));
    });
    expect(await screen.findByText('다른 창에서 쓴 메모')).toBeTruthy();
  });

  it('never writes back a memo list it reloaded after another window wrote it', async () => {
    // An echo written after that window typed on would put its older text back.
    await renderView();
    const memo = { id: 'memo-1', text: '포스트잇에서 쓰는 중', color: 'yellow', pinned: true, createdAt: 1, updatedAt: 2 };
    localStorage.setItem(MEMOS_STORAGE_KEY, JSON.stringify([memo]));
    const writes = vi.spyOn(Storage.prototype, 'setItem');
    try {
      act(() => {
        window.dispatchEvent(new StorageEvent('storage', { key: MEMOS_STORAGE_KEY }));
      });
      await act(async () => {});
      expect(writes.mock.calls.filter(([key]) => key === MEMOS_STORAGE_KEY)).toEqual([]);
    } finally {
      writes.mockRestore();
    }
  });
});

describe('MainWidgetView memos written by a window that had not seen our save', () => {
  type StoredMemo = { id: string; text: string; color: string; pinned: boolean; createdAt: number; updatedAt: number };
  const memoA: StoredMemo = { id: 'memo-a', text: '원래 메모', color: 'yellow', pinned: true, createdAt: 1, updatedAt: 1 };
  const memoD: StoredMemo = { id: 'memo-d', text: '지울 메모', color: 'pink', pinned: true, createdAt: 2, updatedAt: 2 };

  function storedMemoTexts(): string[] {
    return (JSON.parse(localStorage.getItem(MEMOS_STORAGE_KEY) ?? '[]') as StoredMemo[]).map((memo) => memo.text);
  }

  // What a sticky note writes from its older copy: page storage hands it to us with an event.
  function noteWrites(list: StoredMemo[]) {
    localStorage.setItem(MEMOS_STORAGE_KEY, JSON.stringify(list));
    act(() => {
      window.dispatchEvent(new StorageEvent('storage', { key: MEMOS_STORAGE_KEY }));
    });
  }

  it("keeps a memo added in the panel and the note's edit, on screen and in storage", async () => {
    const { user } = await renderView({ storage: { [MEMOS_STORAGE_KEY]: [memoA] } });
    await user.click(dockButton('메모'));
    await user.type(screen.getByPlaceholderText('기억해 둘 내용을 적어 줘…'), '새로 쓴 메모');
    await user.click(screen.getByRole('button', { name: '메모 저장' }));
    expect(storedMemoTexts()).toEqual(['새로 쓴 메모', '원래 메모']);

    noteWrites([{ ...memoA, text: '포스트잇에서 고침', updatedAt: Date.now() + 1000 }]);
    expect(await screen.findByText('포스트잇에서 고침')).toBeTruthy();
    expect(screen.getByText('새로 쓴 메모')).toBeTruthy();
    expect(storedMemoTexts()).toEqual(['새로 쓴 메모', '포스트잇에서 고침']);
  });

  it.each([
    ['unchanged', memoD, ['원래 메모']],
    [
      'edited after the deletion',
      { ...memoD, text: '포스트잇에서 고친 메모', updatedAt: Date.now() + 60_000 },
      ['원래 메모', '포스트잇에서 고친 메모'],
    ],
  ])('after a delete in the panel, a stale list holding the memo %s', async (_case, staleD, expected) => {
    const { user } = await renderView({ storage: { [MEMOS_STORAGE_KEY]: [memoA, memoD] } });
    await user.click(dockButton('메모'));
    const card = screen.getByText('지울 메모').closest('.memo-card') as HTMLElement;
    await user.click(within(card).getByRole('button', { name: '메모 삭제' }));
    expect(storedMemoTexts()).toEqual(['원래 메모']);

    noteWrites([memoA, staleD]);
    await act(async () => {});
    const shown = screen.getByRole('region', { name: '메모' }).querySelectorAll('.memo-copy');
    expect([...shown].map((node) => node.textContent)).toEqual(expected);
    expect(storedMemoTexts()).toEqual(expected);
  });
});

describe('MainWidgetView window commands', () => {
  it('applies the stored opacity and always-on-top flag at mount and on every change', async () => {
    const { shell } = await renderView({ settings: { opacity: 0.6, alwaysOnTop: false } });
    expect(shell.argsOf('set_window_opacity')).toEqual([{ opacity: 0.6 }]);
    expect(shell.argsOf('set_current_window_always_on_top')).toEqual([{ enabled: false }]);

    fireEvent.change(screen.getByRole('slider', { name: '앱 투명도' }), { target: { value: '0.35' } });
    await waitFor(() => expect(shell.argsOf('set_window_opacity')).toEqual([{ opacity: 0.6 }, { opacity: 0.35 }]));
    expect(storedSettings().opacity).toBe(0.35);
  });

  it.each([
    ['the flag was set', null, '항상 위 켜기', true],
    ['the flag could not be set', new Error('창의 항상 위 설정을 바꾸지 못했어요.'), '항상 위 끄기', false],
    ['only the layout save failed', new Error('창 배치를 저장하지 못했어요.'), '항상 위 켜기', true],
  ])('the pin button when %s', async (_case, answer, label, switched) => {
    const { shell, user } = await renderView({
      settings: { alwaysOnTop: true },
      answers: {
        set_current_window_always_on_top: (args: Record<string, unknown> | undefined) =>
          args?.enabled === false ? answer : null,
      },
    });
    await user.click(screen.getByRole('button', { name: '항상 위 끄기' }));
    await waitFor(() => expect(shell.argsOf('set_current_window_always_on_top')).toContainEqual({ enabled: false }));
    expect(await screen.findByRole('button', { name: label })).toBeTruthy();
    expect(storedSettings().alwaysOnTop).toBe(!switched);
  });

  it('hides the window on a close request and on the hide button', async () => {
    const { shell, user } = await renderView();
    expect(shell.listenerCount(CLOSE_REQUESTED_EVENT)).toBe(1);
    act(() => shell.emit(CLOSE_REQUESTED_EVENT));
    await waitFor(() => expect(shell.count('window.hide')).toBe(1));

    await user.click(screen.getByRole('button', { name: '창 숨기기' }));
    await waitFor(() => expect(shell.count('window.hide')).toBe(2));
  });

  it('stops listening for close requests at unmount', async () => {
    const { shell, view } = await renderView();
    view.unmount();
    expect(shell.listenerCount(CLOSE_REQUESTED_EVENT)).toBe(0);
  });

  it('starts the resize drag only on a primary press of the grip', async () => {
    const { shell } = await renderView();
    const grip = screen.getByRole('button', { name: '창 크기 조절' });
    fireEvent.pointerDown(grip, { button: 2 });
    fireEvent.pointerDown(grip, { button: 0 });
    await waitFor(() => expect(shell.count('window.start_resize_dragging')).toBe(1));
  });

  it('opens the game window from the dock', async () => {
    const { shell, user } = await renderView();
    await user.click(dockButton('실행'));
    await waitFor(() => expect(shell.count('open_game_window')).toBe(1));
  });
});

describe('MainWidgetView launch at login', () => {
  it('stores what the plug-in reports at start', async () => {
    await renderView({ settings: { autostart: false }, answers: { 'autostart.is_enabled': true } });
    await waitFor(() => expect(storedSettings().autostart).toBe(true));
  });

  it('switches through the plug-in, then stores the setting and says so', async () => {
    const { shell, user } = await renderView({ answers: { 'autostart.is_enabled': false } });
    await user.click(dockButton('설정'));
    await user.click(screen.getByRole('switch', { name: '로그인 시 자동 실행' }));
    await waitFor(() => expect(storedSettings().autostart).toBe(true));
    expect(shell.count('autostart.enable')).toBe(1);
    expect(screen.getByText(AUTOSTART_ON_TEXT)).toBeTruthy();
  });

  it('leaves the setting and the bubble alone when the plug-in fails', async () => {
    const { shell, user } = await renderView({
      answers: { 'autostart.is_enabled': false, 'autostart.enable': new Error('refused') },
    });
    await user.click(dockButton('설정'));
    await user.click(screen.getByRole('switch', { name: '로그인 시 자동 실행' }));
    await waitFor(() => expect(shell.count('autostart.enable')).toBe(1));
    await act(async () => {});
    expect(storedSettings().autostart).toBe(false);
    expect(screen.queryByText(AUTOSTART_ON_TEXT)).toBeNull();
  });
});

describe('MainWidgetView in the browser preview', () => {
  it('runs without the shell and still stores window settings', async () => {
    render(<MainWidgetView bridge={null} />);
    await act(async () => {});
    fireEvent.change(screen.getByRole('slider', { name: '앱 투명도' }), { target: { value: '0.5' } });
    fireEvent.click(screen.getByRole('button', { name: '항상 위 끄기' }));
    expect(await screen.findByRole('button', { name: '항상 위 켜기' })).toBeTruthy();
    expect(storedSettings()).toMatchObject({ opacity: 0.5, alwaysOnTop: false });
  });
});

describe('MainWidgetView feature wiring', () => {
  it('merges the access code from secure storage into the settings once it arrives', async () => {
    const { shell, user } = await renderView({ answers: { 'secret.get_reply_code': '123456' } });
    await user.click(dockButton('설정'));
    expect((screen.getByPlaceholderText('000000') as HTMLInputElement).value).toBe('123456');
    // The mailbox poller starts for the complete code.
    await waitFor(() =>
      expect(shell.argsOf('http_request').some((args) => JSON.stringify(args).includes('check_reply'))).toBe(true),
    );
    expect(storedSettings()).not.toHaveProperty('messageAccessCode');
  });

  it('announces a due to-do and marks it notified in the stored list', async () => {
    const now = Date.now();
    const due = {
      id: 'todo-1',
      title: '물 마시기',
      dueAt: now - 60_000,
      completed: false,
      createdAt: now - 120_000,
      updatedAt: now - 120_000,
      completedAt: null,
      repeat: 'none',
      notifiedAt: null,
    };
    await renderView({ storage: { 'plumoki-desktop:todos:v1': [due] } });
    expect(await screen.findByText('물 마시기')).toBeTruthy();
    const stored = JSON.parse(localStorage.getItem('plumoki-desktop:todos:v1') ?? '[]') as { notifiedAt: number | null }[];
    expect(stored[0].notifiedAt).not.toBeNull();
    expect(screen.getByRole('button', { name: '알림 보관함, 안 읽음 1개' })).toBeTruthy();
  });

  it('a notification click on an unread alert closes the open panel and shows the alert', async () => {
    const now = Date.now();
    const alerts = [
      { id: 'video-1', kind: 'youtube_video', title: '새 영상', body: '첫 번째 영상', createdAt: now - 2000, readAt: null },
      { id: 'live-1', kind: 'live', title: '라이브', body: '방송 중', createdAt: now - 1000, readAt: null },
    ];
    const { shell, user } = await renderView({ storage: { [ALERT_HISTORY_STORAGE_KEY]: { version: 1, alerts } } });
    await user.click(dockButton('메모'));
    expect(openPanels()).toEqual(['메모']);
    act(() => shell.emit('desktop-notification-clicked', 'video-1'));
    await waitFor(() => expect(openPanels()).toEqual([]));
  });

  it('keeps the music panel mounted while it is closed and stores its volume', async () => {
    const mounts: string[] = [];
    const seen: { visible: boolean; volume: number }[] = [];
    function FakeMusicPanel(props: { visible: boolean; volume: number; onVolume: (volume: number) => void }) {
      useEffect(() => {
        mounts.push('mount');
        return () => {
          mounts.push('unmount');
        };
      }, []);
      seen.push({ visible: props.visible, volume: props.volume });
      return (
        <section className={props.visible ? 'pixel-panel' : 'pixel-panel is-hidden'} aria-label="BGM 플레이리스트">
          <button type="button" onClick={() => props.onVolume(0.2)}>
            볼륨
          </button>
        </section>
      );
    }
    render(<MainWidgetView bridge={fakeShell().bridge} features={{ MusicPanel: FakeMusicPanel }} />);
    await act(async () => {});
    const user = userEvent.setup();
    const musicButton = screen.getByRole('button', { name: 'BGM 플레이리스트' });
    expect(seen.at(-1)?.visible).toBe(false);

    await user.click(musicButton);
    expect(seen.at(-1)?.visible).toBe(true);
    expect(musicButton.getAttribute('data-active')).toBe('true');
    await user.click(screen.getByRole('button', { name: '볼륨' }));
    expect(storedSettings().volume).toBe(0.2);

    await user.click(dockButton('메모'));
    expect(seen.at(-1)).toEqual({ visible: false, volume: 0.2 });
    // Strict mode is off here: one mount for the life of the view.
    expect(mounts).toEqual(['mount']);
  });

  it('has no music button without a music panel', async () => {
    await renderView();
    expect(screen.queryByRole('button', { name: 'BGM 플레이리스트' })).toBeNull();
  });

  it('runs the telemetry check at mount and again when the setting changes, retiring the earlier one', async () => {
    const runs: { enabled: boolean; isCurrent: () => boolean }[] = [];
    const runTelemetryCheck = async (options: { enabled: boolean; isCurrent: () => boolean }) => {
      runs.push(options);
    };
    render(<MainWidgetView bridge={fakeShell().bridge} features={{ runTelemetryCheck }} />);
    await act(async () => {});
    expect(runs.map((run) => run.enabled)).toEqual([true]);
    const user = userEvent.setup();
    await user.click(dockButton('설정'));
    await user.click(screen.getByRole('switch', { name: '익명 사용 통계 켜기 또는 끄기' }));
    expect(runs.map((run) => run.enabled)).toEqual([true, false]);
    expect(runs[0].isCurrent()).toBe(false);
    expect(runs[1].isCurrent()).toBe(true);
  });

  it('imports a backup through the settings panel and shows the result', async () => {
    const backup = {
      serializeBackup: () => '{}',
      parseBackup: () => ({
        ok: true as const,
        backup: {
          memos: [{ id: 'memo-b', text: '백업 메모', color: 'mint' as const, pinned: false, createdAt: 1, updatedAt: 1 }],
          todos: [],
        },
      }),
      applyBackup: (_current: unknown, lists: { memos: never[]; todos: never[] }) => lists,
    };
    render(<MainWidgetView bridge={fakeShell().bridge} features={{ backup }} />);
    await act(async () => {});
    const user = userEvent.setup();
    await user.click(dockButton('설정'));
    const input = document.querySelector('input[type="file"]') as HTMLInputElement;
    await user.upload(input, new File(['{}'], 'backup.json', { type: 'application/json' }));
    expect(await screen.findByText('1개 메모와 0개 할 일을 병합했어요.')).toBeTruthy();
    const stored = JSON.parse(localStorage.getItem(MEMOS_STORAGE_KEY) ?? '[]') as { id: string }[];
    expect(stored.map((memo) => memo.id)).toEqual(['memo-b']);
  });
});
