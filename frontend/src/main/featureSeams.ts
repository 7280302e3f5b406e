// What the main view needs from the features that plug into it from outside its own folder:
// the music player, the backup file format, the anonymous statistics and the self-update run.
// Each is optional; `features.ts` lists the ones the page is built with. An absent feature
// starts nothing and has no button of the widget's own; the settings panel's backup tools,
// which the panel always shows, then export nothing and fail an import with the panel's text.

import type { ComponentType } from 'react';
import type { Memo } from '../memos/memoStore';
import type { BackupImportMode } from '../backup/importMode';
import type { ShellBridge } from '../shell/bridge';
import type { Todo } from '../todos/todoStore';

/**
 * What the main view hands the music panel. The panel is mounted with the view and never
 * removed, so playback survives closing it; it fetches its own catalogue once at mount.
 */
export interface MusicPanelSlotProps {
  bridge: ShellBridge | null;
  /** The settings volume, 0 to 1. */
  volume: number;
  /** True while the playlist is the open panel; a hidden panel keeps playing. */
  visible: boolean;
  onVolume: (volume: number) => void;
  onClose: () => void;
}

export interface BackupLists {
  memos: Memo[];
  todos: Todo[];
}

export type BackupParseResult = { ok: true; backup: BackupLists } | { ok: false; error: string };

export interface BackupFeature {
  /** The file's text; may refuse a file before reading it (for example one far too large). */
  readBackupText?(file: Blob): Promise<string>;
  /** The backup file's JSON text. */
  serializeBackup(lists: BackupLists, now: number): string;
  parseBackup(text: string): BackupParseResult;
  applyBackup(current: BackupLists, backup: BackupLists, mode: BackupImportMode): BackupLists;
}

export interface TelemetryCheckOptions {
  bridge: ShellBridge;
  /** The settings' `anonymousTelemetry`. */
  enabled: boolean;
  /** False once the setting changed again or the view is gone: the answer is then not stored. */
  isCurrent: () => boolean;
}

export interface UpdateRunOptions {
  bridge: ShellBridge;
  /** The running version, as the shell reports it. */
  currentVersion: string;
  /** Every phase of the run, as the label the settings panel shows. */
  showLabel: (label: string) => void;
}

export interface MainFeatures {
  MusicPanel?: ComponentType<MusicPanelSlotProps>;
  backup?: BackupFeature;
  /** One telemetry check; its failures are its own and never reach the view. */
  runTelemetryCheck?: (options: TelemetryCheckOptions) => Promise<void>;
  /** One self-update run; rejects when any step failed. */
  runSelfUpdate?: (options: UpdateRunOptions) => Promise<void>;
}
