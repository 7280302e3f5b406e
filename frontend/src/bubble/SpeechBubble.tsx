// The speech bubble above the avatar: clock, alert message or passing line. A message with a
// link or an action is a button that hands itself to onActivate.
import type { ReactNode } from 'react';
import { ALERT_BORDER_GLOW, BUBBLE_TWINKLE, LIVE_PULSE } from '../motion/motions';
import { useSteppedMotion } from '../motion/useSteppedMotion';
import { CLOCK_MESSAGE_ID, isClickableMessage, type BubbleMessage } from './bubbleMessage';

export interface SpeechBubbleProps {
  message: BubbleMessage;
  onActivate: (message: BubbleMessage) => void;
}

// The gaps around "E O" are two no-break spaces, so the letters never wrap apart.
export const LIVE_ON_TEXT = 'L I V E\u00a0\u00a0O N';

const SERVICE_VARIANTS = new Set(['live', 'service', 'schedule', 'todo']);

function LiveOn() {
  const pulse = useSteppedMotion<HTMLElement>(LIVE_PULSE);
  return (
    <span className="live-on">
      <i ref={pulse} aria-hidden="true" />
      <b>{LIVE_ON_TEXT}</b>
    </span>
  );
}

function BubbleSpark() {
  const twinkle = useSteppedMotion<HTMLSpanElement>(BUBBLE_TWINKLE);
  return (
    <span ref={twinkle} className="bubble-spark" aria-hidden="true">
      ✦
    </span>
  );
}

function content(message: BubbleMessage): ReactNode {
  if (message.variant === 'live') return <LiveOn />;
  if (message.id === CLOCK_MESSAGE_ID) {
    const space = message.text.indexOf(' ');
    const date = space < 0 ? message.text : message.text.slice(0, space);
    const time = space < 0 ? '' : message.text.slice(space + 1);
    return (
      <span className="clock-text">
        <span className="clock-date">{date}</span>
        <b className="clock-time">{time}</b>
      </span>
    );
  }
  return (
    <>
      <BubbleSpark />
      <span className="bubble-copy">
        {message.leadingEmphasis !== undefined && (
          <>
            <b className="bubble-leading-emphasis">{message.leadingEmphasis}</b>{' '}
          </>
        )}
        {message.text}
        {message.emphasis !== undefined && (
          <>
            <br />
            <b className="bubble-emphasis">{message.emphasis}</b>
          </>
        )}
      </span>
    </>
  );
}

export function callToAction(message: BubbleMessage): string {
  if (message.cta !== undefined) return message.cta;
  return message.action !== undefined ? '눌러서 완료 →' : '눌러서 보기 →';
}

export function SpeechBubble({ message, onActivate }: SpeechBubbleProps) {
  const service = message.variant !== undefined && SERVICE_VARIANTS.has(message.variant);
  const glow = useSteppedMotion<HTMLElement>(ALERT_BORDER_GLOW, { active: service });
  const attributes = {
    ref: glow,
    className: 'speech-bubble',
    'data-kind': message.id === CLOCK_MESSAGE_ID ? 'clock' : 'message',
    'data-service': service ? 'true' : 'false',
    'data-tone': message.tone,
    'data-variant': message.variant,
  };
  if (isClickableMessage(message)) {
    return (
      <button type="button" {...attributes} onClick={() => onActivate(message)}>
        {content(message)}
        <small className="bubble-cta">{callToAction(message)}</small>
      </button>
    );
  }
  return (
    <div {...attributes} role="status" aria-live="polite">
      {content(message)}
    </div>
  );
}
