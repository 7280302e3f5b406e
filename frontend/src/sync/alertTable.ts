// Every alert the sync rules raise: its id, texts, category and action, in one table of builders.
// The system notification's texts may differ from the history's.
import type { AlertNotification } from '../alerts/alertCenter';
import type { Alert } from '../alerts/alertModel';
import { serviceOrigin } from '../service/origin';
import { getWebGame } from '../service/webGames';
import type { Announcement, YoutubeVideo } from '../service/wire';
import type { NotificationCategory } from '../settings/desktopSettings';
import { ownEntry } from '../util/records';

/** One event for `emitAlert`. */
export interface RaisedAlert {
  alert: Alert;
  category: NotificationCategory;
  notification: AlertNotification;
}

export const SHOP_CATEGORY_LABELS: Readonly<Record<string, string>> = {
  outfit: '의상',
  hairStyle: '헤어',
  hairAccessory: '헤어 악세사리',
  blush: '볼터치',
  special: '특수',
  hairColor: '헤어 컬러',
  lens: '렌즈 컬러',
};

export function shopCategoryLabel(category: string): string {
  return ownEntry(SHOP_CATEGORY_LABELS, category) ?? '특수';
}

function gamePage(origin: string): string {
  return `${origin}/plumoki`;
}

export function liveAlert(video: YoutubeVideo, now: number): RaisedAlert {
  return {
    category: 'live',
    alert: {
      id: `youtube-live-${video.id}`,
      kind: 'live',
      title: '켈로 LIVE ON',
      body: video.title,
      createdAt: now,
      readAt: null,
      action: { type: 'open-url', url: video.url },
    },
    notification: { title: '켈로 유튜브 라이브 중!', body: '누르면 바로 시청할 수 있어요.' },
  };
}

export function replyAlert(eventId: string, now: number): RaisedAlert {
  return {
    category: 'reply',
    alert: {
      id: `reply-${eventId}`,
      kind: 'reply',
      title: '문자 답장이 왔어!',
      body: '답장 내용을 확인해 줘!',
      createdAt: now,
      readAt: null,
      action: { type: 'open-reply' },
    },
    notification: { title: '문자 답장이 왔어!', body: '누르면 켈로의 답장을 확인할 수 있어요.' },
  };
}

export function scheduleAlert(announcement: Announcement, now: number): RaisedAlert {
  return {
    category: 'schedule',
    alert: {
      id: announcement.id,
      kind: 'weekly_schedule',
      title: '이번 주 방송 계획표가 도착했어!',
      body: announcement.title,
      createdAt: now,
      readAt: null,
      action: { type: 'open-url', url: announcement.url },
    },
    notification: { title: '이번 주 방송 계획표가 도착했어요!', body: announcement.title },
  };
}

export function videoAlert(video: YoutubeVideo, now: number): RaisedAlert {
  return {
    category: 'video',
    alert: {
      id: `youtube-${video.id}`,
      kind: 'youtube_video',
      title: '켈로 유튜브 새 영상!',
      body: video.title,
      createdAt: now,
      readAt: null,
      action: { type: 'open-url', url: video.url },
    },
    notification: { title: '켈로 유튜브 새 영상!', body: video.title },
  };
}

export interface ShopItem {
  /** Category, ":" and the item id. */
  id: string;
  category: string;
  itemId: string;
  displayName: string;
  publishedAt: number;
}

export interface ShopGroup {
  category: string;
  latest: ShopItem;
  itemCount: number;
}

export function shopAlert(group: ShopGroup, origin: string = serviceOrigin): RaisedAlert {
  const title = `신상 아이템(${shopCategoryLabel(group.category)})이 업데이트 됐어요!`;
  const name = group.latest.displayName;
  const body = group.itemCount === 1 ? name : `${name} 외 ${group.itemCount - 1}개`;
  return {
    category: 'shop',
    alert: {
      id: `shop-${group.latest.id}`,
      kind: 'shop_item',
      title,
      body,
      createdAt: group.latest.publishedAt,
      readAt: null,
      action: { type: 'open-url', url: gamePage(origin) },
    },
    notification: { title, body: `${body} · 플루모키 쇼핑에서 확인해 봐요.` },
  };
}

export function gameRoomAlert(gameId: string, suffix: string, code: string | null, now: number): RaisedAlert {
  const game = getWebGame(gameId).title;
  return {
    category: 'game',
    alert: {
      id: `room-${gameId}-${suffix}`,
      kind: 'game_room',
      title: '토르베나 새 게임방!',
      body: `${game} 새 게임방이 열렸어!`,
      createdAt: now,
      readAt: null,
      action: code === null ? { type: 'join-game', gameId } : { type: 'join-game', gameId, roomCode: code },
    },
    notification: {
      title: '토르베나 새 게임방!',
      body: `${game} 방이 지금 열렸어요. 누르면 코드까지 입력해 둘게요.`,
    },
  };
}

export function petAlert(expeditionId: string, petName: string, now: number, origin: string = serviceOrigin): RaisedAlert {
  return {
    category: 'pet',
    alert: {
      id: `pet-${expeditionId}`,
      kind: 'other',
      title: '펫 탐사 완료!',
      body: `${petName}의 탐사가 끝났어!`,
      createdAt: now,
      readAt: null,
      action: { type: 'open-url', url: gamePage(origin) },
    },
    notification: { title: '펫 탐사 완료!', body: '플루모키에서 탐사 보상을 확인해 주세요.' },
  };
}

export function hungerAlert(now: number, origin: string = serviceOrigin): RaisedAlert {
  return {
    category: 'hunger',
    alert: {
      id: `hungry-${now}`,
      kind: 'other',
      title: '플루모키가 배고파요',
      body: '배가 꼬르륵… 포만감이 낮아졌어!',
      createdAt: now,
      readAt: null,
      action: { type: 'open-url', url: gamePage(origin) },
    },
    notification: { title: '플루모키가 배고파요', body: '포만감이 20 이하예요. 맛있는 걸 챙겨 주세요!' },
  };
}
