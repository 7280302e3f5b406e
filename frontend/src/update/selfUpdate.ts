// One self-update run (check, download and install, restart) and the one-line label the
// settings panel shows for each of its phases.

import { isRecord } from '../util/records';

export type UpdateProgress =
  | { phase: 'checking' }
  | { phase: 'up-to-date' }
  | { phase: 'available'; version: string }
  | { phase: 'downloading'; version: string; downloadedBytes: number; totalBytes: number | null }
  | { phase: 'installing'; version: string }
  | { phase: 'restarting'; version: string };

export type UpdateOutcome = { outcome: 'up-to-date' } | { outcome: 'installed'; version: string };

/** An update the check offered; installing it reports the plug-in's events as they come. */
export interface AvailableUpdate {
  version: string;
  downloadAndInstall(onEvent: (event: unknown) => void): Promise<void>;
}

export type UpdateCheck = () => Promise<AvailableUpdate | null>;

export function formatUpdateLabel(progress: UpdateProgress, currentVersion: string): string {
  switch (progress.phase) {
    case 'checking':
      return '자동 업데이트 확인 중…';
    case 'up-to-date':
      return `v${currentVersion} 최신 버전`;
    case 'available':
      return `v${progress.version} 자동 업데이트 준비 중…`;
    case 'downloading': {
      const { downloadedBytes, totalBytes } = progress;
      if (totalBytes === null || !(totalBytes > 0)) return `v${progress.version} 내려받는 중…`;
      // 100% only once it is installed: the last chunk is not the end of the work.
      const percent = Math.min(99, Math.floor((downloadedBytes / totalBytes) * 100));
      return `v${progress.version} 내려받는 중 ${Math.max(0, percent)}%`;
    }
    case 'installing':
      return `v${progress.version} 설치 중…`;
    case 'restarting':
      return `v${progress.version} 설치 완료 · 다시 시작 중…`;
  }
}

function positiveNumber(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : null;
}

/** Any failing step (check, download, signature, install, restart) rejects the run with its failure. */
export async function runSelfUpdate(
  check: UpdateCheck,
  relaunch: () => Promise<void>,
  report: (progress: UpdateProgress) => void,
): Promise<UpdateOutcome> {
  report({ phase: 'checking' });
  const update = await check();
  if (!update) {
    report({ phase: 'up-to-date' });
    return { outcome: 'up-to-date' };
  }
  const { version } = update;
  let downloadedBytes = 0;
  let totalBytes: number | null = null;
  report({ phase: 'available', version });
  await update.downloadAndInstall((event) => {
    const kind = isRecord(event) ? event.event : undefined;
    if (kind === 'Started') {
      totalBytes = positiveNumber((event as Record<string, unknown>).contentLength);
      report({ phase: 'downloading', version, downloadedBytes, totalBytes });
    } else if (kind === 'Progress') {
      downloadedBytes += positiveNumber((event as Record<string, unknown>).chunkLength) ?? 0;
      report({ phase: 'downloading', version, downloadedBytes, totalBytes });
    } else {
      report({ phase: 'installing', version });
    }
  });
  report({ phase: 'restarting', version });
  await relaunch();
  return { outcome: 'installed', version };
}
