// A reply or reaction in the mailbox is announced once per event id.
import type { ReplyCheckResult } from '../service/wire';
import type { RuntimeState } from './runtimeState';
import { replyAlert } from './alertTable';
import type { RuleOutcome } from './snapshotRules';

export function replyRule(result: ReplyCheckResult, runtime: RuntimeState, now: number): RuleOutcome {
  if (result.state === 'waiting' || result.eventId === runtime.lastReplyEventId) return { patch: {}, alerts: [] };
  return {
    patch: { lastReplyArrivedAt: result.arrivedAt, lastReplyEventId: result.eventId },
    alerts: [replyAlert(result.eventId, now)],
  };
}
