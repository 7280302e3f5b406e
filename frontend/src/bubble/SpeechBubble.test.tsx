import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { clockMessage, type BubbleMessage } from './bubbleMessage';
import { SpeechBubble } from './SpeechBubble';

function renderBubble(message: BubbleMessage) {
  const onActivate = vi.fn();
  const { container } = render(<SpeechBubble message={message} onActivate={onActivate} />);
  return { bubble: container.firstElementChild as HTMLElement, onActivate };
}

describe('SpeechBubble', () => {
  it('draws the clock as date and bold time in a polite status element', () => {
    const { bubble } = renderBubble(clockMessage(new Date(2025, 11, 14, 21, 5)));
    expect(bubble.tagName).toBe('DIV');
    expect(bubble.getAttribute('role')).toBe('status');
    expect(bubble.getAttribute('aria-live')).toBe('polite');
    expect(bubble.dataset).toMatchObject({ kind: 'clock', service: 'false', tone: 'purple' });
    expect(bubble.hasAttribute('data-variant')).toBe(false);
    expect(bubble.querySelector('.clock-date')?.textContent).toBe('12.14(일)');
    expect(bubble.querySelector('b.clock-time')?.textContent).toBe('21:05');
  });

  it('draws a live message as L I V E  O N with no-break spaces and a default call to action', () => {
    const { bubble, onActivate } = renderBubble({
      id: 'youtube-live-1',
      text: 'LIVE ON',
      tone: 'pink',
      variant: 'live',
      sticky: true,
      url: 'https://youtu.be/1',
    });
    expect(bubble.tagName).toBe('BUTTON');
    expect(bubble.dataset).toMatchObject({ kind: 'message', service: 'true', variant: 'live', tone: 'pink' });
    expect(bubble.querySelector('.live-on b')?.textContent).toBe('L I V E\u00a0\u00a0O N');
    expect(bubble.textContent).not.toContain('LIVE ON');
    expect(bubble.textContent).toContain('눌러서 보기 →');
    fireEvent.click(bubble);
    expect(onActivate).toHaveBeenCalledWith(expect.objectContaining({ id: 'youtube-live-1' }));
  });

  it('draws a to-do with its title in bold on the next line and the completion call to action', () => {
    const { bubble } = renderBubble({
      id: 'todo-t1-5',
      text: '할 일 있어!',
      emphasis: '빨래 걷기',
      tone: 'pink',
      variant: 'todo',
      action: { type: 'complete-todo', taskId: 't1' },
      cta: '눌러서 완료 →',
    });
    const copy = bubble.querySelector('.bubble-copy') as HTMLElement;
    expect(copy.innerHTML).toBe('할 일 있어!<br><b class="bubble-emphasis">빨래 걷기</b>');
    expect(bubble.textContent).toContain('눌러서 완료 →');
  });

  it('puts the leading words in bold before the text', () => {
    const { bubble } = renderBubble({
      id: 'room-1',
      text: '새 게임방이 열렸어!',
      leadingEmphasis: '토르베나',
      tone: 'purple',
      action: { type: 'join-game', gameId: 'spy' },
    });
    expect(bubble.querySelector('.bubble-copy')?.textContent).toBe('토르베나 새 게임방이 열렸어!');
    expect(bubble.textContent).toContain('눌러서 완료 →');
  });

  it('does not make a message without link or action clickable', () => {
    renderBubble({ id: 'permission', text: '알림 준비 완료! 새 소식은 내가 챙길게.', tone: 'mint' });
    expect(screen.queryByRole('button')).toBeNull();
    expect(screen.getByRole('status').textContent).toContain('알림 준비 완료!');
  });
});
