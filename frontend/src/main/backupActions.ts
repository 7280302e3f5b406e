// The settings panel's backup tools as the main view runs them: the download of the backup
// file and the import that merges or replaces the memo and to-do lists.

import type { BackupImportMode } from '../backup/importMode';
import type { BackupFeature, BackupLists } from './featureSeams';

export interface DownloadEnvironment {
  createObjectURL(blob: Blob): string;
  revokeObjectURL(url: string): void;
  /** Starts the download of the URL under the file name. */
  clickLink(url: string, fileName: string): void;
  /** The next turn of the event loop. */
  defer(callback: () => void): void;
}

const browserDownload: DownloadEnvironment = {
  createObjectURL: (blob) => URL.createObjectURL(blob),
  revokeObjectURL: (url) => URL.revokeObjectURL(url),
  clickLink(url, fileName) {
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    link.rel = 'noopener';
    document.body.appendChild(link);
    link.click();
    link.remove();
  },
  defer: (callback) => {
    setTimeout(callback, 0);
  },
};

/** "plumoki-backup-YYYY-MM-DD.json", the UTC date of the export. */
export function backupFileName(now: number): string {
  return `plumoki-backup-${new Date(now).toISOString().slice(0, 10)}.json`;
}

export function exportBackup(
  codec: BackupFeature,
  lists: BackupLists,
  now: number,
  environment: DownloadEnvironment = browserDownload,
): void {
  const text = codec.serializeBackup(lists, now);
  const url = environment.createObjectURL(new Blob([text], { type: 'application/json' }));
  environment.clickLink(url, backupFileName(now));
  environment.defer(() => environment.revokeObjectURL(url));
}

export function importResultText(backup: BackupLists, mode: BackupImportMode): string {
  const verb = mode === 'replace' ? '교체' : '병합';
  return `${backup.memos.length}개 메모와 ${backup.todos.length}개 할 일을 ${verb}했어요.`;
}

export interface ImportTarget {
  /** The current lists, read when the file has been read. */
  current(): BackupLists;
  replace(lists: BackupLists): void;
}

/** Rejects with the reader's or the parser's sentence and changes nothing when the file is no valid backup. */
export async function importBackup(
  codec: BackupFeature,
  file: Blob,
  mode: BackupImportMode,
  target: ImportTarget,
): Promise<string> {
  const text = codec.readBackupText ? await codec.readBackupText(file) : await file.text();
  const parsed = codec.parseBackup(text);
  if (!parsed.ok) throw new Error(parsed.error);
  target.replace(codec.applyBackup(target.current(), parsed.backup, mode));
  return importResultText(parsed.backup, mode);
}
