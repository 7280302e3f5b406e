// The settings panel of the main widget. It owns only the backup import's mode and status line;
// every setting goes back to the main view through the callbacks.

import { useRef, useState, type ChangeEvent, type ReactNode } from 'react';
import {
  accessCodeFromInput,
  isTimeText,
  UI_SCALES,
  type DesktopSettings,
  type NotificationCategory,
  type QuietHours,
} from './desktopSettings';
import type { BackupImportMode } from '../backup/importMode';
import { PanelHeader } from '../ui/PanelHeader';
import { useMountedRef } from '../util/useMountedRef';
import './settingsPanel.css';

export interface SettingsPanelProps {
  settings: DesktopSettings;
  /** Whether the system lets the companion post notifications. */
  permissionGranted: boolean;
  lastSyncAt: number | null;
  updateLabel?: string;
  onChange: (patch: Partial<DesktopSettings>) => void;
  onAutostart: (enabled: boolean) => void;
  onAlwaysOnTop: (enabled: boolean) => void;
  onNotifications?: (enabled: boolean) => void;
  onRequestPermission: () => unknown;
  onClose: () => void;
  onExportData: () => void;
  onImportData: (file: File, mode: BackupImportMode) => Promise<string> | string;
}

export const DEFAULT_UPDATE_LABEL = '업데이트 상태를 확인 중이에요';
export const IMPORT_CHECKING_TEXT = '백업을 확인하고 있어요…';
export const IMPORT_FAILED_TEXT = '백업을 가져오지 못했어요.';

// Display order of the category switches.
const CATEGORY_ORDER: readonly NotificationCategory[] = [
  'live',
  'reply',
  'todo',
  'schedule',
  'video',
  'shop',
  'game',
  'pet',
  'hunger',
];

const CATEGORY_LABELS: Record<NotificationCategory, string> = {
  live: '라이브',
  reply: '문자 답장',
  todo: '할 일',
  schedule: '방송 계획',
  video: '새 영상',
  shop: '신상 아이템',
  game: '게임방',
  pet: '펫 탐사',
  hunger: '포만감',
};

function formatSyncTime(time: number | null): string {
  if (time === null) return '아직 동기화 전';
  return new Date(time).toLocaleTimeString('ko-KR', { hour: '2-digit', minute: '2-digit' });
}

function scaleLabel(scale: number): string {
  return `${Math.round(scale * 100)}%`;
}

interface ToggleProps {
  checked: boolean;
  label: string;
  onToggle: () => void;
}

function Toggle({ checked, label, onToggle }: ToggleProps) {
  return (
    <button
      type="button"
      role="switch"
      className="settings-toggle"
      aria-checked={checked}
      aria-label={label}
      data-active={checked}
      onClick={onToggle}
    >
      <span className="settings-toggle__knob" aria-hidden="true" />
    </button>
  );
}

interface SettingRowProps {
  title: string;
  note: string;
  children: ReactNode;
}

function SettingRow({ title, note, children }: SettingRowProps) {
  return (
    <div className="setting-row">
      <div className="setting-row__text">
        <strong className="setting-row__title">{title}</strong>
        <span className="setting-row__hint">{note}</span>
      </div>
      {children}
    </div>
  );
}

export function SettingsPanel({
  settings,
  permissionGranted,
  lastSyncAt,
  updateLabel = DEFAULT_UPDATE_LABEL,
  onChange,
  onAutostart,
  onAlwaysOnTop,
  onNotifications,
  onRequestPermission,
  onClose,
  onExportData,
  onImportData,
}: SettingsPanelProps) {
  const [importMode, setImportMode] = useState<BackupImportMode>('merge');
  const [importStatus, setImportStatus] = useState('');
  const fileInput = useRef<HTMLInputElement>(null);
  const mounted = useMountedRef();

  const toggleNotifications = async () => {
    const next = !settings.notifications;
    if (onNotifications) {
      onNotifications(next);
      return;
    }
    if (next && !permissionGranted) await onRequestPermission();
    onChange({ notifications: next });
  };

  const setQuietHours = (patch: Partial<QuietHours>) => {
    onChange({ quietHours: { ...settings.quietHours, ...patch } });
  };

  const changeQuietTime = (field: 'start' | 'end') => (event: ChangeEvent<HTMLInputElement>) => {
    // A cleared or half-typed field keeps the last whole time.
    if (isTimeText(event.target.value)) setQuietHours({ [field]: event.target.value });
  };

  const importFile = async (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.target;
    const file = input.files?.[0];
    // Reset so that choosing the same file again fires another change.
    input.value = '';
    if (!file) return;
    setImportStatus(IMPORT_CHECKING_TEXT);
    let status: string;
    try {
      status = await onImportData(file, importMode);
    } catch (error) {
      status = error instanceof Error && error.message ? error.message : IMPORT_FAILED_TEXT;
    }
    if (mounted.current) setImportStatus(status);
  };

  const notificationsNote =
    settings.notifications && permissionGranted ? '운영체제 알림을 보내요' : '필요할 때만 알림을 켤 수 있어요';

  return (
    <section className="pixel-panel settings-panel" aria-label="설정">
      <PanelHeader title="⚙ DESKTOP SETTING" closeLabel="설정 닫기" onClose={onClose} />

      <div className="settings-body">
        <SettingRow title="로그인 시 자동 실행" note="컴퓨터를 켜면 켈로도 함께 일어나요">
          <Toggle checked={settings.autostart} label="로그인 시 자동 실행" onToggle={() => onAutostart(!settings.autostart)} />
        </SettingRow>

        <SettingRow title="항상 위에 표시" note="다른 창보다 켈로를 앞에 둘게요">
          <Toggle checked={settings.alwaysOnTop} label="항상 위에 표시" onToggle={() => onAlwaysOnTop(!settings.alwaysOnTop)} />
        </SettingRow>

        <SettingRow title="네이티브 알림" note={notificationsNote}>
          <Toggle
            checked={settings.notifications}
            label="네이티브 알림 켜기 또는 끄기"
            onToggle={() => void toggleNotifications()}
          />
        </SettingRow>

        <fieldset className="setting-group settings-categories" disabled={!settings.notifications}>
          <legend>알림 종류</legend>
          {CATEGORY_ORDER.map((category) => (
            <label key={category} className="settings-check">
              <input
                type="checkbox"
                checked={settings.notificationCategories[category]}
                onChange={() =>
                  onChange({
                    notificationCategories: {
                      ...settings.notificationCategories,
                      [category]: !settings.notificationCategories[category],
                    },
                  })
                }
              />
              <span>{CATEGORY_LABELS[category]}</span>
            </label>
          ))}
        </fieldset>

        <fieldset className="setting-group settings-quiet-hours">
          <legend>방해 금지</legend>
          <label className="settings-check">
            <input
              type="checkbox"
              checked={settings.quietHours.enabled}
              onChange={() => setQuietHours({ enabled: !settings.quietHours.enabled })}
            />
            <span>사용</span>
          </label>
          <label className="settings-time">
            {'시작 '}
            <input
              type="time"
              value={settings.quietHours.start}
              disabled={!settings.quietHours.enabled}
              onChange={changeQuietTime('start')}
            />
          </label>
          <label className="settings-time">
            {'끝 '}
            <input
              type="time"
              value={settings.quietHours.end}
              disabled={!settings.quietHours.enabled}
              onChange={changeQuietTime('end')}
            />
          </label>
        </fieldset>

        <fieldset className="setting-group settings-display">
          <legend>화면</legend>
          <div className="settings-scale" role="group" aria-label="UI 크기">
            <span>UI 크기</span>
            {UI_SCALES.map((scale) => (
              <button
                key={scale}
                type="button"
                className="settings-scale__option"
                aria-pressed={settings.uiScale === scale}
                data-active={settings.uiScale === scale}
                onClick={() => onChange({ uiScale: scale })}
              >
                {scaleLabel(scale)}
              </button>
            ))}
          </div>
          <div className="settings-motion">
            <span>모션 줄이기</span>
            <Toggle
              checked={settings.reducedMotion}
              label="모션 줄이기"
              onToggle={() => onChange({ reducedMotion: !settings.reducedMotion })}
            />
          </div>
        </fieldset>

        <SettingRow title="익명 사용 통계" note="계정·이름·기기 정보 없이 운영체제, 앱 버전과 실행 여부만 집계해요">
          <Toggle
            checked={settings.anonymousTelemetry}
            label="익명 사용 통계 켜기 또는 끄기"
            onToggle={() => onChange({ anonymousTelemetry: !settings.anonymousTelemetry })}
          />
        </SettingRow>

        <label className="settings-access-code">
          <strong className="setting-row__title">플루모키 문자함 번호</strong>
          <span className="setting-row__hint">문자를 보낼 때 정한 숫자 6자리 · 계정 연동 없이 이 앱에서만 사용</span>
          <input
            type="password"
            inputMode="numeric"
            autoComplete="off"
            maxLength={6}
            placeholder="000000"
            value={settings.messageAccessCode}
            onChange={(event) => onChange({ messageAccessCode: accessCodeFromInput(event.target.value) })}
          />
        </label>

        <div className="settings-status" role="status" aria-live="polite">
          <span>
            마지막 동기화 <strong>{formatSyncTime(lastSyncAt)}</strong>
          </span>
          <span>
            업데이트 <strong>{updateLabel}</strong>
          </span>
        </div>

        <section className="settings-backup" aria-label="메모와 할 일 백업">
          <strong className="setting-row__title">데이터 백업</strong>
          <span className="setting-row__hint">메모와 할 일을 JSON 파일로 보관해요</span>
          <div className="settings-backup__tools">
            <button type="button" onClick={onExportData}>
              내보내기
            </button>
            <select
              aria-label="백업 가져오기 방식"
              value={importMode}
              onChange={(event) => setImportMode(event.target.value as BackupImportMode)}
            >
              <option value="merge">기존과 병합</option>
              <option value="replace">모두 교체</option>
            </select>
            <button type="button" onClick={() => fileInput.current?.click()}>
              JSON 가져오기
            </button>
            <input
              ref={fileInput}
              type="file"
              accept="application/json,.json"
              hidden
              onChange={(event) => void importFile(event)}
            />
          </div>
          {importStatus !== '' && <p className="settings-backup__status">{importStatus}</p>}
        </section>
      </div>
    </section>
  );
}
