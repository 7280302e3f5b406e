// The bubble message of an alert: its line, tone and look by kind, and what a click on it does.
import { getWebGame } from '../service/webGames';
import type { BubbleAction, BubbleMessage } from '../bubble/bubbleMessage';
import { followableAction, type Alert } from './alertModel';

export function alertBubbleMessage(alert: Alert): BubbleMessage {
  // A link that no window of the program may open is not offered.
  const followable = followableAction(alert);
  const url = followable?.type === 'open-url' ? followable.url : undefined;
  let action: BubbleAction | undefined;
  if (followable?.type === 'complete-todo') action = { type: 'complete-todo', taskId: followable.taskId };
  else if (followable?.type === 'open-reply') action = { type: 'open-reply' };
  else if (followable?.type === 'join-game') {
    action = { type: 'join-game', gameId: followable.gameId, roomCode: followable.roomCode };
  }

  const base = { id: alert.id, sticky: true } as const;
  const withUrl = url === undefined ? {} : { url };
  const withAction = action === undefined ? {} : { action };
  switch (alert.kind) {
    case 'live':
      return { ...base, text: 'LIVE ON', tone: 'pink', variant: 'live', ...withUrl };
    case 'reply':
      return { ...base, text: '문자 답장이 왔어!', tone: 'pink', variant: 'service', ...withAction, cta: '눌러서 보기 →' };
    case 'todo':
      return {
        ...base,
        text: '할 일 있어!',
        emphasis: alert.body,
        tone: 'pink',
        variant: 'todo',
        ...withAction,
        cta: '눌러서 완료 →',
      };
    case 'weekly_schedule':
      return { ...base, text: alert.title, tone: 'pink', variant: 'schedule', ...withUrl, cta: '눌러서 보기 →' };
    case 'youtube_video':
      return {
        ...base,
        text: `새 영상 올라왔어! ${alert.body}`,
        tone: 'pink',
        variant: 'service',
        ...withUrl,
        cta: '바로 보기 →',
      };
    case 'shop_item':
      return { ...base, text: alert.title, tone: 'pink', variant: 'service', ...withUrl, cta: '쇼핑 보러 가기 →' };
    case 'game_room':
      return {
        ...base,
        text: '새 게임방이 열렸어!',
        leadingEmphasis: alert.action?.type === 'join-game' ? getWebGame(alert.action.gameId).title : '토르베나',
        tone: 'purple',
        ...withAction,
        cta: '눌러서 입장 →',
      };
    case 'other':
    default:
      return {
        ...base,
        text: alert.body === '' ? alert.title : alert.body,
        tone: 'yellow',
        ...withUrl,
        ...(url === undefined ? {} : { cta: '눌러서 보기 →' }),
      };
  }
}
