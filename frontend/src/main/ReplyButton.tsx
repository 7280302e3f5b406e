// The reply button over the scene: it hops and glows while an unread reply waits.
import { REPLY_BUTTON_MOTIONS } from '../motion/motions';
import { useSteppedMotion } from '../motion/useSteppedMotion';
import { PixelIcon } from '../ui/PixelIcon';

export function ReplyButton({ onClick }: { onClick: () => void }) {
  const motion = useSteppedMotion<HTMLButtonElement>(REPLY_BUTTON_MOTIONS);
  return (
    <button
      ref={motion}
      type="button"
      className="message-alert"
      title="문자 답장 보기"
      aria-label="켈로의 답장 보기"
      onClick={onClick}
    >
      <PixelIcon name="message" />
    </button>
  );
}
