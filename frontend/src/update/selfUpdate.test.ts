import { describe, expect, it, vi } from 'vitest';
import { fakeShell } from '../shell/testing/fakeShell';
import { formatUpdateLabel, runSelfUpdate, type UpdateProgress } from './selfUpdate';
import { runShellSelfUpdate, UPDATER_PROGRESS_EVENT } from './shellUpdater';

describe('formatUpdateLabel', () => {
  const downloading = (downloadedBytes: number, totalBytes: number | null): UpdateProgress => ({
    phase: 'downloading',
    version: '0.8.0',
    downloadedBytes,
    totalBytes,
  });

  it.each<[UpdateProgress, string]>([
    [{ phase: 'checking' }, '자동 업데이트 확인 중…'],
    [{ phase: 'up-to-date' }, 'v0.7.31 최신 버전'],
    [{ phase: 'available', version: '0.8.0' }, 'v0.8.0 자동 업데이트 준비 중…'],
    [downloading(500, null), 'v0.8.0 내려받는 중…'],
    [downloading(500, 0), 'v0.8.0 내려받는 중…'],
    [downloading(0, 2000), 'v0.8.0 내려받는 중 0%'],
    [downloading(1339, 2000), 'v0.8.0 내려받는 중 66%'],
    [downloading(2000, 2000), 'v0.8.0 내려받는 중 99%'],
    [downloading(5000, 2000), 'v0.8.0 내려받는 중 99%'],
    [{ phase: 'installing', version: '0.8.0' }, 'v0.8.0 설치 중…'],
    [{ phase: 'restarting', version: '0.8.0' }, 'v0.8.0 설치 완료 · 다시 시작 중…'],
  ])('%j reads %s', (progress, label) => {
    expect(formatUpdateLabel(progress, '0.7.31')).toBe(label);
  });
});

describe('runSelfUpdate', () => {
  const labelsOf = async (events: unknown[]) => {
    const labels: string[] = [];
    const relaunch = vi.fn(async () => undefined);
    const outcome = await runSelfUpdate(
      async () => ({
        version: '0.8.0',
        downloadAndInstall: async (onEvent) => events.forEach(onEvent),
      }),
      relaunch,
      (progress) => labels.push(formatUpdateLabel(progress, '0.7.31')),
    );
    return { labels, outcome, relaunch };
  };

  it('ends at once when nothing newer is offered', async () => {
    const report = vi.fn();
    const relaunch = vi.fn();
    await expect(runSelfUpdate(async () => null, relaunch, report)).resolves.toEqual({ outcome: 'up-to-date' });
    expect(report.mock.calls.map(([progress]) => progress.phase)).toEqual(['checking', 'up-to-date']);
    expect(relaunch).not.toHaveBeenCalled();
  });

  it('shows no percentage throughout a download of unknown size', async () => {
    const run = await labelsOf([
      { event: 'Started', contentLength: null },
      { event: 'Progress', chunkLength: 400 },
      { event: 'Progress', chunkLength: 400 },
      { event: 'Finished' },
    ]);
    expect(run.labels).toEqual([
      '자동 업데이트 확인 중…',
      'v0.8.0 자동 업데이트 준비 중…',
      'v0.8.0 내려받는 중…',
      'v0.8.0 내려받는 중…',
      'v0.8.0 내려받는 중…',
      'v0.8.0 설치 중…',
      'v0.8.0 설치 완료 · 다시 시작 중…',
    ]);
    expect(run.relaunch).toHaveBeenCalledTimes(1);
    expect(run.outcome).toEqual({ outcome: 'installed', version: '0.8.0' });
  });

  it('counts only usable chunk lengths and stops at 99% before installing', async () => {
    const run = await labelsOf([
      { event: 'Started', contentLength: 1000 },
      { event: 'Progress', chunkLength: 500 },
      { event: 'Progress', chunkLength: -300 },
      { event: 'Progress', chunkLength: 'x' },
      { event: 'Progress', chunkLength: 500 },
      { event: 'Finished' },
    ]);
    expect(run.labels.slice(2, -1)).toEqual([
      'v0.8.0 내려받는 중 0%',
      'v0.8.0 내려받는 중 50%',
      'v0.8.0 내려받는 중 50%',
      'v0.8.0 내려받는 중 50%',
      'v0.8.0 내려받는 중 99%',
      'v0.8.0 설치 중…',
    ]);
  });

  it('ends with the failure of the install and never restarts then', async () => {
    const report = vi.fn();
    const relaunch = vi.fn();
    const failing = async () => ({
      version: '0.8.0',
      downloadAndInstall: async () => {
        throw new Error('서명이 올바르지 않아요.');
      },
    });
    await expect(runSelfUpdate(failing, relaunch, report)).rejects.toThrow('서명이 올바르지 않아요.');
    expect(relaunch).not.toHaveBeenCalled();
    expect(report.mock.calls.map(([progress]) => progress.phase)).toEqual(['checking', 'available']);
  });
});

describe('runShellSelfUpdate', () => {
  it('installs through the shell with progress events, then restarts', async () => {
    const shell = fakeShell({ 'updater.check': { version: '0.8.0', date: 'x' } });
    shell.answers['updater.download_and_install'] = () => {
      shell.emit(UPDATER_PROGRESS_EVENT, { event: 'Started', contentLength: 200 });
      shell.emit(UPDATER_PROGRESS_EVENT, { event: 'Progress', chunkLength: 100 });
      shell.emit(UPDATER_PROGRESS_EVENT, { event: 'Finished' });
      return null;
    };
    const labels: string[] = [];
    await runShellSelfUpdate({ bridge: shell.bridge, currentVersion: '0.7.31', showLabel: (label) => labels.push(label) });
    expect(labels.slice(2)).toEqual([
      'v0.8.0 내려받는 중 0%',
      'v0.8.0 내려받는 중 50%',
      'v0.8.0 설치 중…',
      'v0.8.0 설치 완료 · 다시 시작 중…',
    ]);
    expect(shell.commands()).toEqual(['updater.check', 'updater.download_and_install', 'process.restart']);
    expect(shell.listenerCount(UPDATER_PROGRESS_EVENT)).toBe(0);
  });

  it.each([
    ['an answer without a version', { 'updater.check': { available: true } }],
    ['a failed install', { 'updater.check': { version: '0.8.0' }, 'updater.download_and_install': new Error('x') }],
  ])('fails on %s without restarting', async (_case, answers) => {
    const shell = fakeShell(answers);
    await expect(
      runShellSelfUpdate({ bridge: shell.bridge, currentVersion: '0.7.31', showLabel: () => undefined }),
    ).rejects.toThrow();
    expect(shell.count('process.restart')).toBe(0);
    expect(shell.listenerCount(UPDATER_PROGRESS_EVENT)).toBe(0);
  });
});
