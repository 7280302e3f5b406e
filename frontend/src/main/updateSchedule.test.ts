import { describe, expect, it } from 'vitest';
import { FakeScheduler, deferred, flushPromises } from '../util/testing/fakeScheduler';
import { fakeShell } from '../shell/testing/fakeShell';
import { runShellSelfUpdate } from '../update/shellUpdater';
import type { UpdateRunOptions } from './featureSeams';
import {
  PREVIEW_UPDATE_LABEL,
  scheduleUpdateCheck,
  UPDATE_FIRST_RUN_MS,
  UPDATE_INTERVAL_MS,
  UPDATE_RETRY_LABEL,
  UPDATE_RETRY_MS,
} from './updateSchedule';

const MINUTE = 60_000;

function setup(outcomes: ('ok' | 'fail')[], answers: Record<string, unknown> = { 'app.version': '0.7.31' }) {
  const clock = new FakeScheduler(Date.UTC(2026, 5, 1, 10, 0));
  const shell = fakeShell(answers);
  const labels: string[] = [];
  const runs: { at: number; version: string }[] = [];
  const stop = scheduleUpdateCheck({
    bridge: shell.bridge,
    setLabel: (label) => labels.push(label),
    timers: clock,
    runSelfUpdate: async ({ currentVersion, showLabel }: UpdateRunOptions) => {
      runs.push({ at: clock.now(), version: currentVersion });
      showLabel(`v${currentVersion} 최신 버전`);
      if ((outcomes.shift() ?? 'ok') === 'fail') throw new Error('check failed');
    },
  });
  return { clock, shell, labels, runs, stop };
}

async function advance(clock: FakeScheduler, ms: number) {
  clock.advance(ms);
  await flushPromises();
}

describe('scheduleUpdateCheck', () => {
  it('runs first after 4 s, then 6 hours after a good run and 15 minutes after a failed one', async () => {
    const { clock, labels, runs } = setup(['fail', 'ok', 'ok']);
    const start = clock.now();
    await advance(clock, UPDATE_FIRST_RUN_MS - 1);
    expect(runs).toEqual([]);
    await advance(clock, 1);
    expect(runs.map((run) => run.at - start)).toEqual([UPDATE_FIRST_RUN_MS]);
    expect(labels.at(-1)).toBe(UPDATE_RETRY_LABEL);

    await advance(clock, 15 * MINUTE);
    expect(runs.map((run) => run.at - start)).toEqual([UPDATE_FIRST_RUN_MS, UPDATE_FIRST_RUN_MS + UPDATE_RETRY_MS]);
    expect(labels.at(-1)).toBe('v0.7.31 최신 버전');

    await advance(clock, 360 * MINUTE - 1);
    expect(runs).toHaveLength(2);
    await advance(clock, 1);
    expect(runs.map((run) => run.at - start).at(-1)).toBe(UPDATE_FIRST_RUN_MS + UPDATE_RETRY_MS + UPDATE_INTERVAL_MS);
  });

  it('counts a failed version query as a failed run', async () => {
    const { clock, labels, runs } = setup([], { 'app.version': new Error('no version') });
    await advance(clock, UPDATE_FIRST_RUN_MS);
    expect(runs).toEqual([]);
    expect(labels).toEqual([UPDATE_RETRY_LABEL]);
    await advance(clock, UPDATE_RETRY_MS);
    expect(labels).toEqual([UPDATE_RETRY_LABEL, UPDATE_RETRY_LABEL]);
  });

  it('shows only the preview label without the shell', async () => {
    const clock = new FakeScheduler(0);
    const labels: string[] = [];
    let runs = 0;
    scheduleUpdateCheck({
      bridge: null,
      setLabel: (label) => labels.push(label),
      timers: clock,
      runSelfUpdate: async () => {
        runs += 1;
      },
    });
    await advance(clock, UPDATE_FIRST_RUN_MS);
    await advance(clock, 24 * 60 * MINUTE);
    expect(labels).toEqual([PREVIEW_UPDATE_LABEL]);
    expect(PREVIEW_UPDATE_LABEL).toBe('v0.7.31 웹 미리보기');
    expect(runs).toBe(0);
  });

  it('schedules nothing inside the shell without a self-update run', async () => {
    const clock = new FakeScheduler(0);
    const labels: string[] = [];
    scheduleUpdateCheck({ bridge: fakeShell().bridge, setLabel: (label) => labels.push(label), timers: clock });
    await advance(clock, 24 * 60 * MINUTE);
    expect(labels).toEqual([]);
    expect(clock.pendingCount).toBe(0);
  });

  it('after stop, a run in progress changes no label and schedules nothing', async () => {
    const clock = new FakeScheduler(0);
    const labels: string[] = [];
    const gate = deferred<void>();
    let report: ((label: string) => void) | null = null;
    const stop = scheduleUpdateCheck({
      bridge: fakeShell({ 'app.version': '0.7.31' }).bridge,
      setLabel: (label) => labels.push(label),
      timers: clock,
      runSelfUpdate: async ({ showLabel }) => {
        report = showLabel;
        await gate.promise;
        throw new Error('download failed');
      },
    });
    await advance(clock, UPDATE_FIRST_RUN_MS);
    expect(report).not.toBeNull();
    stop();
    report!('v0.8.0 내려받는 중…');
    gate.resolve();
    await flushPromises();
    expect(labels).toEqual([]);
    expect(clock.pendingCount).toBe(0);
  });

  it('stop before the first run cancels it', async () => {
    const { clock, runs, stop } = setup([]);
    stop();
    await advance(clock, UPDATE_INTERVAL_MS);
    expect(runs).toEqual([]);
  });
});

describe('the main view timer with the shell run', () => {
  const MINUTE = 60_000;

  it('shows the retry label after a failed run and tries again 15 minutes later, then every 6 hours', async () => {
    const shell = fakeShell({ 'app.version': '0.7.31', 'updater.check': new Error('offline') });
    const timers = new FakeScheduler(0);
    const labels: string[] = [];
    const stop = scheduleUpdateCheck({
      bridge: shell.bridge,
      runSelfUpdate: runShellSelfUpdate,
      setLabel: (label) => labels.push(label),
      timers,
    });

    timers.advance(3_999);
    expect(shell.count('updater.check')).toBe(0);
    timers.advance(1);
    await flushPromises();
    expect(labels).toEqual(['자동 업데이트 확인 중…', UPDATE_RETRY_LABEL]);

    shell.answers['updater.check'] = null;
    timers.advance(15 * MINUTE - 1);
    await flushPromises();
    expect(shell.count('updater.check')).toBe(1);
    timers.advance(1);
    await flushPromises();
    expect(labels.at(-1)).toBe('v0.7.31 최신 버전');

    timers.advance(360 * MINUTE);
    await flushPromises();
    expect(shell.count('updater.check')).toBe(3);
    stop();
    expect(timers.pendingCount).toBe(0);
  });
});
