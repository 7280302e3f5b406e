// Reads the mailbox answer of the reply check into one result: waiting, a text reply or a reaction.

import type { ReplyCheckResult } from './wire';
import { cutCodeUnits } from '../lists/text';
import { isRecord, isTime } from '../util/records';

export const MAILBOX_FORMAT_ERROR = '문자함 응답 형식이 올바르지 않아요.';
export const REPLY_INFO_ERROR = '켈로의 답장 정보를 확인하지 못했어요.';

// In UTF-16 code units, as the alert history counts its ids.
const MAX_EVENT_ID_LENGTH = 200;

type Message = Exclude<ReplyCheckResult, { state: 'waiting' }>;

function isMessageState(value: unknown): value is 'reply' | 'reaction' {
  return value === 'reply' || value === 'reaction';
}

function eventIdOf(id: unknown, arrivedAt: number): string {
  const trimmed = typeof id === 'string' ? id.trim() : '';
  if (!trimmed) return `legacy-${arrivedAt}`;
  return cutCodeUnits(trimmed, MAX_EVENT_ID_LENGTH);
}

/** The message rule; null when `arrivedAt` is unusable. */
function readMessage(entry: Record<string, unknown>): Message | null {
  const { arrivedAt } = entry;
  if (!isTime(arrivedAt)) return null;
  const eventId = eventIdOf(entry.id, arrivedAt);
  if (entry.state === 'reply') {
    return { state: 'reply', eventId, arrivedAt, reply: typeof entry.reply === 'string' ? entry.reply : '' };
  }
  const result: Message = { state: 'reaction', eventId, arrivedAt };
  if (isRecord(entry.stamp)) result.stamp = entry.stamp;
  return result;
}

function readMailbox(messages: unknown[], now: number): ReplyCheckResult {
  let latest: Message | null = null;
  let sawMessage = false;
  let latestExpiry = 0;
  for (const entry of messages) {
    if (!isRecord(entry)) continue;
    if (isTime(entry.expiresAt)) latestExpiry = Math.max(latestExpiry, entry.expiresAt);
    if (!isMessageState(entry.state)) continue;
    sawMessage = true;
    // One malformed message must not hide every later reply: skip it and read the rest.
    const message = readMessage(entry);
    if (message && (latest === null || message.arrivedAt > latest.arrivedAt)) latest = message;
  }
  if (latest) return latest;
  if (sawMessage) throw new Error(REPLY_INFO_ERROR);
  return { state: 'waiting', expiresAt: latestExpiry > 0 ? latestExpiry : now };
}

export function parseReplyCheck(answer: unknown, now: number = Date.now()): ReplyCheckResult {
  if (!isRecord(answer)) throw new Error(MAILBOX_FORMAT_ERROR);
  const { state } = answer;
  if (state === 'waiting') {
    return { state: 'waiting', expiresAt: isTime(answer.expiresAt) ? answer.expiresAt : now };
  }
  if (isMessageState(state)) {
    const message = readMessage(answer);
    if (!message) throw new Error(REPLY_INFO_ERROR);
    return message;
  }
  if (state === 'mailbox' && Array.isArray(answer.messages)) return readMailbox(answer.messages, now);
  throw new Error(MAILBOX_FORMAT_ERROR);
}
