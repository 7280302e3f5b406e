// What the speech bubble shows: the clock at rest, the active alert's message, or a passing line.

export type BubbleTone = 'purple' | 'pink' | 'yellow' | 'mint';
export type BubbleVariant = 'live' | 'service' | 'schedule' | 'todo';

export type BubbleAction =
  { type: 'open-reply' } | { type: 'complete-todo'; taskId: string } | { type: 'join-game'; gameId: string; roomCode?: string };

export interface BubbleMessage {
  id: string;
  text: string;
  tone: BubbleTone;
  variant?: BubbleVariant;
  sticky?: boolean;
  url?: string;
  action?: BubbleAction;
  cta?: string;
  emphasis?: string;
  leadingEmphasis?: string;
}

export const CLOCK_MESSAGE_ID = 'clock';

const WEEKDAYS = ['일', '월', '화', '수', '목', '금', '토'];

function twoDigits(value: number): string {
  return String(value).padStart(2, '0');
}

/** "MM.DD(요일) HH:MM" in local time. */
export function clockMessage(now: number | Date = Date.now()): BubbleMessage {
  const date = new Date(now);
  const text =
    `${twoDigits(date.getMonth() + 1)}.${twoDigits(date.getDate())}(${WEEKDAYS[date.getDay()]}) ` +
    `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}`;
  return { id: CLOCK_MESSAGE_ID, text, tone: 'purple' };
}

export function isClickableMessage(message: BubbleMessage): boolean {
  return message.url !== undefined || message.action !== undefined;
}
