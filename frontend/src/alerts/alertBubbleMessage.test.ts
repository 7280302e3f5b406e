import { describe, expect, it } from 'vitest';
import { isClickableMessage } from '../bubble/bubbleMessage';
import { serviceOrigin } from '../service/origin';
import { alertBubbleMessage } from './alertBubbleMessage';
import type { Alert } from './alertModel';

function alert(overrides: Partial<Alert>): Alert {
  return { id: 'a-1', kind: 'other', title: '제목', body: '본문', createdAt: 1000, readAt: null, ...overrides };
}

const link = `${serviceOrigin}/plumoki`;

describe('alertBubbleMessage', () => {
  it.each<[string, Partial<Alert>, Record<string, unknown>]>([
    [
      'live',
      { kind: 'live', action: { type: 'open-url', url: 'https://www.youtube.com/watch?v=x' } },
      { text: 'LIVE ON', tone: 'pink', variant: 'live', url: 'https://www.youtube.com/watch?v=x' },
    ],
    [
      'reply',
      { kind: 'reply', action: { type: 'open-reply' } },
      { text: '문자 답장이 왔어!', tone: 'pink', variant: 'service', action: { type: 'open-reply' }, cta: '눌러서 보기 →' },
    ],
    [
      'todo',
      { kind: 'todo', body: '빨래 걷기', action: { type: 'complete-todo', taskId: 't1', dueAt: 5 } },
      {
        text: '할 일 있어!',
        emphasis: '빨래 걷기',
        tone: 'pink',
        variant: 'todo',
        action: { type: 'complete-todo', taskId: 't1' },
        cta: '눌러서 완료 →',
      },
    ],
    [
      'weekly_schedule',
      { kind: 'weekly_schedule', title: '이번 주 방송 계획표가 도착했어!', action: { type: 'open-url', url: link } },
      { text: '이번 주 방송 계획표가 도착했어!', tone: 'pink', variant: 'schedule', url: link, cta: '눌러서 보기 →' },
    ],
    [
      'youtube_video',
      { kind: 'youtube_video', body: '새 노래', action: { type: 'open-url', url: 'https://youtu.be/abc' } },
      { text: '새 영상 올라왔어! 새 노래', tone: 'pink', variant: 'service', url: 'https://youtu.be/abc', cta: '바로 보기 →' },
    ],
    [
      'shop_item',
      { kind: 'shop_item', title: '신상 아이템(의상)이 업데이트 됐어요!', action: { type: 'open-url', url: link } },
      { text: '신상 아이템(의상)이 업데이트 됐어요!', tone: 'pink', variant: 'service', url: link, cta: '쇼핑 보러 가기 →' },
    ],
    [
      'game_room with a join action',
      { kind: 'game_room', action: { type: 'join-game', gameId: 'octopull', roomCode: 'ABC123' } },
      {
        text: '새 게임방이 열렸어!',
        leadingEmphasis: '옥토풀',
        tone: 'purple',
        action: { type: 'join-game', gameId: 'octopull', roomCode: 'ABC123' },
        cta: '눌러서 입장 →',
      },
    ],
    [
      'game_room without a join action',
      { kind: 'game_room', action: { type: 'open-reply' } },
      {
        text: '새 게임방이 열렸어!',
        leadingEmphasis: '토르베나',
        tone: 'purple',
        action: { type: 'open-reply' },
        cta: '눌러서 입장 →',
      },
    ],
    [
      'other with a link',
      { kind: 'other', title: '펫 탐사 완료!', body: '펫의 탐사가 끝났어!', action: { type: 'open-url', url: link } },
      { text: '펫의 탐사가 끝났어!', tone: 'yellow', url: link, cta: '눌러서 보기 →' },
    ],
    ['other without body or link', { kind: 'other', title: '알림 제목', body: '' }, { text: '알림 제목', tone: 'yellow' }],
  ])('%s', (_label, overrides, expected) => {
    expect(alertBubbleMessage(alert(overrides))).toEqual({ id: 'a-1', sticky: true, ...expected });
  });

  it.each([
    link.replace(/^https:/, 'http:'),
    'https://evil.example/plumoki',
    `https://${new URL(serviceOrigin).hostname}.evil.example/`,
    'https://m.youtube.com/watch?v=1',
  ])('does not offer the link %s, which no window may open', (url) => {
    const message = alertBubbleMessage(alert({ kind: 'other', action: { type: 'open-url', url } }));
    expect(message.url).toBeUndefined();
    expect(message.cta).toBeUndefined();
    expect(isClickableMessage(message)).toBe(false);
  });
});
