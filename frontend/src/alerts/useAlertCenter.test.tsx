import { act, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { SpeechBubble } from '../bubble/SpeechBubble';
import { createDefaultSettings } from '../settings/desktopSettings';
import type { AlertActionHandlers } from './alertCenter';
import { useAlertCenter, useBubbleController, useBubbleMessage } from './useAlertCenter';
import type { AlertCenter } from './alertCenter';

const NOW = Date.UTC(2026, 4, 20, 3);

const actions: AlertActionHandlers = {
  openLink: vi.fn(async () => undefined),
  openReplyWindow: vi.fn(async () => true),
  lookUpRoomCode: vi.fn(async () => null),
  joinUrl: () => '',
  completeTodo: vi.fn(),
  closePanel: vi.fn(),
};

let center: AlertCenter | null = null;

function Widget() {
  const bubble = useBubbleController({ now: () => NOW });
  const state = useAlertCenter(
    {
      getSettings: createDefaultSettings,
      sendNotification: async () => true,
      isNotificationAllowed: () => true,
      actions,
      storage: null,
      now: () => NOW,
      initialAlerts: [],
    },
    bubble,
  );
  center = state.center;
  const message = useBubbleMessage(bubble);
  return (
    <>
      <span data-testid="unread">{state.alerts.filter((alert) => alert.readAt === null).length}</span>
      <SpeechBubble message={message} onActivate={(m) => void state.center.activateBubbleMessage(m)} />
    </>
  );
}

describe('useAlertCenter', () => {
  it('re-renders the view when an alert arrives and when it is followed from the bubble', async () => {
    render(<Widget />);
    expect(screen.getByTestId('unread').textContent).toBe('0');
    act(() => {
      center?.emitAlert(
        {
          id: 'reply-e1',
          kind: 'reply',
          title: '문자 답장이 왔어!',
          body: '',
          createdAt: NOW,
          readAt: null,
          action: { type: 'open-reply' },
        },
        'reply',
      );
    });
    expect(screen.getByTestId('unread').textContent).toBe('1');
    const bubble = screen.getByRole('button');
    expect(bubble.textContent).toContain('문자 답장이 왔어!');
    await act(async () => bubble.click());
    expect(actions.openReplyWindow).toHaveBeenCalled();
    expect(screen.getByTestId('unread').textContent).toBe('0');
    expect(screen.getByRole('status').getAttribute('data-kind')).toBe('clock');
  });
});
