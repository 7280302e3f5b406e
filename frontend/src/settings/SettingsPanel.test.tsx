import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { createDefaultSettings, type DesktopSettings } from './desktopSettings';
import {
  DEFAULT_UPDATE_LABEL,
  IMPORT_CHECKING_TEXT,
  IMPORT_FAILED_TEXT,
  SettingsPanel,
  type SettingsPanelProps,
} from './SettingsPanel';

function renderPanel(overrides: Partial<SettingsPanelProps> = {}, settings: Partial<DesktopSettings> = {}) {
  const props: SettingsPanelProps = {
    settings: { ...createDefaultSettings(), ...settings },
    permissionGranted: true,
    lastSyncAt: null,
    onChange: vi.fn(),
    onAutostart: vi.fn(),
    onAlwaysOnTop: vi.fn(),
    onRequestPermission: vi.fn(),
    onClose: vi.fn(),
    onExportData: vi.fn(),
    onImportData: vi.fn(async () => '3개 메모와 2개 할 일을 병합했어요.'),
    ...overrides,
  };
  const view = render(<SettingsPanel {...props} />);
  return { props, view, user: userEvent.setup() };
}

describe('SettingsPanel', () => {
  it('passes the opposite value to the window switches', async () => {
    const { props, user } = renderPanel({}, { autostart: false, alwaysOnTop: true });
    await user.click(screen.getByRole('switch', { name: '로그인 시 자동 실행' }));
    await user.click(screen.getByRole('switch', { name: '항상 위에 표시' }));
    await user.click(screen.getByRole('button', { name: '설정 닫기' }));
    expect(props.onAutostart).toHaveBeenCalledWith(true);
    expect(props.onAlwaysOnTop).toHaveBeenCalledWith(false);
    expect(props.onClose).toHaveBeenCalled();
  });

  describe('notification switch', () => {
    it('calls only onNotifications when it is given', async () => {
      const onNotifications = vi.fn();
      const { props, user } = renderPanel({ onNotifications, permissionGranted: false }, { notifications: false });
      await user.click(screen.getByRole('switch', { name: '네이티브 알림 켜기 또는 끄기' }));
      expect(onNotifications).toHaveBeenCalledWith(true);
      expect(props.onRequestPermission).not.toHaveBeenCalled();
      expect(props.onChange).not.toHaveBeenCalled();
    });

    it('asks for permission first when switching on without it', async () => {
      const order: string[] = [];
      const { user } = renderPanel(
        {
          permissionGranted: false,
          onRequestPermission: async () => {
            order.push('permission');
          },
          onChange: (patch) => order.push(JSON.stringify(patch)),
        },
        { notifications: false },
      );
      await user.click(screen.getByRole('switch', { name: '네이티브 알림 켜기 또는 끄기' }));
      expect(order).toEqual(['permission', '{"notifications":true}']);
    });

    it.each([
      [true, true, '운영체제 알림을 보내요'],
      [true, false, '필요할 때만 알림을 켤 수 있어요'],
      [false, true, '필요할 때만 알림을 켤 수 있어요'],
    ])('notifications %s, permission %s shows its note', (notifications, permissionGranted, note) => {
      renderPanel({ permissionGranted }, { notifications });
      expect(screen.getByText(note)).toBeTruthy();
    });
  });

  it('flips one category and disables the group while notifications are off', async () => {
    const { props, user, view } = renderPanel();
    const labels = screen
      .getAllByRole('checkbox')
      .slice(0, 9)
      .map((box) => box.closest('label')?.textContent);
    expect(labels).toEqual([
      '라이브',
      '문자 답장',
      '할 일',
      '방송 계획',
      '새 영상',
      '신상 아이템',
      '게임방',
      '펫 탐사',
      '포만감',
    ]);
    await user.click(screen.getByRole('checkbox', { name: '신상 아이템' }));
    expect(props.onChange).toHaveBeenCalledWith({
      notificationCategories: { ...createDefaultSettings().notificationCategories, shop: false },
    });
    view.rerender(<SettingsPanel {...props} settings={{ ...props.settings, notifications: false }} />);
    expect(screen.getByRole('checkbox', { name: '라이브' }).matches(':disabled')).toBe(true);
  });

  it('keeps the quiet-hours times when switched off and writes the whole record', async () => {
    const quietHours = { enabled: false, start: '23:00', end: '06:30' };
    const { props, user } = renderPanel({}, { quietHours });
    const start = screen.getByLabelText('시작') as HTMLInputElement;
    expect(start.disabled).toBe(true);
    expect(start.value).toBe('23:00');
    expect((screen.getByLabelText('끝') as HTMLInputElement).value).toBe('06:30');
    await user.click(screen.getByRole('checkbox', { name: '사용' }));
    expect(props.onChange).toHaveBeenCalledWith({ quietHours: { ...quietHours, enabled: true } });
  });

  it('marks the current interface scale and sets another', async () => {
    const { props, user } = renderPanel({}, { uiScale: 1.15 });
    expect(screen.getByRole('button', { name: '115%' }).getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByRole('button', { name: '100%' }).getAttribute('aria-pressed')).toBe('false');
    await user.click(screen.getByRole('button', { name: '85%' }));
    expect(props.onChange).toHaveBeenCalledWith({ uiScale: 0.85 });
  });

  it.each([
    ['1234567', '123456'],
    ['12a4', '124'],
  ])('keeps only six digits of %j typed into the access code', async (typed, stored) => {
    const onChange = vi.fn();
    const { user } = renderPanel({ onChange });
    const input = screen.getByLabelText(/플루모키 문자함 번호/) as HTMLInputElement;
    expect(input.type).toBe('password');
    // The field's own length limit would cut the paste first; lift it to check the panel's rule.
    input.removeAttribute('maxlength');
    await user.click(input);
    await user.paste(typed);
    expect(onChange).toHaveBeenLastCalledWith({ messageAccessCode: stored });
  });

  it('shows the status lines', () => {
    const lastSyncAt = new Date(2024, 4, 10, 9, 5).getTime();
    const { view } = renderPanel({ lastSyncAt });
    const status = screen.getByRole('status').textContent;
    expect(status).toContain(new Date(lastSyncAt).toLocaleTimeString('ko-KR', { hour: '2-digit', minute: '2-digit' }));
    expect(status).toContain(DEFAULT_UPDATE_LABEL);
    view.unmount();
    renderPanel({ updateLabel: '최신 버전이에요' });
    expect(screen.getByRole('status').textContent).toContain('아직 동기화 전');
    expect(screen.getByRole('status').textContent).toContain('최신 버전이에요');
  });

  describe('backup import', () => {
    const backupFile = () => new File(['{}'], 'plumoki-backup.json', { type: 'application/json' });

    it('imports the same file twice with the chosen mode and shows the result', async () => {
      let finish: (text: string) => void = () => undefined;
      const onImportData = vi.fn(
        () =>
          new Promise<string>((resolve) => {
            finish = resolve;
          }),
      );
      const { user, view } = renderPanel({ onImportData });
      const input = view.container.querySelector('input[type="file"]') as HTMLInputElement;
      await user.selectOptions(screen.getByRole('combobox', { name: '백업 가져오기 방식' }), 'replace');
      const file = backupFile();
      await user.upload(input, file);
      expect(screen.getByText(IMPORT_CHECKING_TEXT)).toBeTruthy();
      finish('1개 메모와 0개 할 일을 교체했어요.');
      expect(await screen.findByText('1개 메모와 0개 할 일을 교체했어요.')).toBeTruthy();
      expect(input.value).toBe('');
      await user.upload(input, file);
      expect(onImportData).toHaveBeenCalledTimes(2);
      expect(onImportData).toHaveBeenNthCalledWith(2, file, 'replace');
    });

    it.each([
      ['with its message', new Error('백업 파일 형식이 올바르지 않아요.'), '백업 파일 형식이 올바르지 않아요.'],
      ['without one', 'nope', IMPORT_FAILED_TEXT],
    ])('shows a failure %s', async (_name, failure, shown) => {
      const { user, view } = renderPanel({ onImportData: async () => Promise.reject(failure) });
      await user.upload(view.container.querySelector('input[type="file"]') as HTMLInputElement, backupFile());
      expect(await screen.findByText(shown)).toBeTruthy();
    });

    it('shows no status line before an import', () => {
      const { view } = renderPanel();
      expect(view.container.querySelector('.settings-backup__status')).toBeNull();
    });
  });
});
