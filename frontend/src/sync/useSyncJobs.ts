// The main view's four pollers in one hook: catalogue, community, snapshot, and the mailbox
// while the access code has six digits. Results that arrive after unmount change nothing.
import { useState, type RefObject } from 'react';
import { isCompleteAccessCode } from '../settings/desktopSettings';
import type { BackoffPoller } from './backoffPoller';
import { AVATAR_CATALOG_JOB, COMMUNITY_JOB, REPLY_JOB, SNAPSHOT_JOB, usePollerJob, type PollerHostOptions } from './pollerJobs';
import { useMountedRef } from '../util/useMountedRef';
import { createSyncTasks, type SyncContext, type SyncTasks } from './syncTasks';

export interface SyncJobs {
  tasks: SyncTasks;
  /** The catalogue poller, for the early run the avatar asks for. */
  avatarCatalogPoller: RefObject<BackoffPoller | null>;
}

/**
 * Builds the tasks once from `context` (whose callbacks must read current values through the
 * view's references) and hosts the pollers for the life of the component.
 */
export function useSyncJobs(
  context: Omit<SyncContext, 'isActive'>,
  accessCode: string,
  options: PollerHostOptions = {},
): SyncJobs {
  const mounted = useMountedRef();
  const [tasks] = useState(() => createSyncTasks({ ...context, isActive: () => mounted.current }));
  const avatarCatalogPoller = usePollerJob(AVATAR_CATALOG_JOB, tasks.runAvatarCatalogPoll, null, options);
  usePollerJob(COMMUNITY_JOB, tasks.runCommunityPoll, null, options);
  usePollerJob(SNAPSHOT_JOB, tasks.runSnapshotPoll, null, options);
  const code = isCompleteAccessCode(accessCode) ? accessCode : null;
  usePollerJob(REPLY_JOB, code === null ? null : () => tasks.runReplyPoll(code), code, options);
  return { tasks, avatarCatalogPoller };
}
