// What one desktop snapshot announces: new game rooms, the weekly broadcast plan, a new video
// and a live stream. Each rule reads the runtime record and says what to remember.
import type { Alert } from '../alerts/alertModel';
import { SERVICE_FORMAT_ERROR } from '../service/transport';
import { isWebGameId, shouldLookUpRoom } from '../service/webGames';
import type { Announcement, YoutubeVideo } from '../service/wire';
import { MAX_SEEN_ROOM_CODES, type RuntimeState, type RuntimeStatePatch } from './runtimeState';
import { gameRoomAlert, liveAlert, scheduleAlert, videoAlert, type RaisedAlert } from './alertTable';
import { isRecord } from '../util/records';

export interface RuleOutcome {
  patch: RuntimeStatePatch;
  alerts: RaisedAlert[];
}

function fail(): never {
  throw new Error(SERVICE_FORMAT_ERROR);
}

// --- game rooms ---

export interface SnapshotGame {
  roomCount: number;
  online: boolean;
}

/** The snapshot's games; a snapshot without `onAir.games` fails the run. */
export function snapshotGames(snapshot: unknown): Record<string, SnapshotGame> {
  if (!isRecord(snapshot) || !isRecord(snapshot.onAir) || !isRecord(snapshot.onAir.games)) fail();
  const games: Record<string, SnapshotGame> = {};
  for (const [gameId, game] of Object.entries(snapshot.onAir.games)) {
    if (gameId === '__proto__') continue;
    const entry = isRecord(game) ? game : {};
    const count = entry.roomCount;
    games[gameId] = {
      // A count that is not a number is stored as no rooms rather than as NaN.
      roomCount: typeof count === 'number' && Number.isFinite(count) ? count : 0,
      online: entry.online === true,
    };
  }
  return games;
}

/** The time written into count-based room ids: `onAir.generatedAt`, else the snapshot's. */
export function snapshotTime(snapshot: unknown, now: number): string {
  const record = isRecord(snapshot) ? snapshot : {};
  const onAir = isRecord(record.onAir) ? record.onAir : {};
  const value = onAir.generatedAt ?? record.generatedAt;
  // Without either, the local time keeps ids of different snapshots apart.
  return value === undefined || value === null ? String(now) : String(value);
}

export interface RoomLookupPlan {
  /** Game id -> count before the lookups. */
  counts: Record<string, number>;
  /** Known games whose open room is looked up now. */
  lookups: string[];
  lastOfflineLookupAt: number;
}

export function planRoomLookups(
  games: Record<string, SnapshotGame>,
  previous: Readonly<Record<string, number>> | undefined,
  now: number,
  lastOfflineLookupAt: number,
): RoomLookupPlan {
  const counts: Record<string, number> = {};
  const lookups: string[] = [];
  let lastOffline = lastOfflineLookupAt;
  for (const [gameId, game] of Object.entries(games)) {
    counts[gameId] = game.roomCount;
    if (!isWebGameId(gameId)) continue;
    if (!shouldLookUpRoom(gameId, game.online, now, lastOffline)) {
      // Between its offline lookups octopull keeps the count it had.
      if (gameId === 'octopull') counts[gameId] = previous?.[gameId] ?? 0;
      continue;
    }
    if (!game.online) lastOffline = now;
    lookups.push(gameId);
  }
  return { counts, lookups, lastOfflineLookupAt: lastOffline };
}

const COUNT_MARKER_PREFIX = 'count:';

function isCountMarker(entry: string): boolean {
  return entry.startsWith(COUNT_MARKER_PREFIX);
}

export interface GameRoomInput {
  games: Record<string, SnapshotGame>;
  /** Counts from the plan. */
  counts: Record<string, number>;
  /** The code found for each looked-up game, or null. */
  codes: ReadonlyMap<string, string | null>;
  snapshotTime: string;
  runtime: RuntimeState;
  now: number;
}

export function gameRoomRule(input: GameRoomInput): RuleOutcome {
  const counts = { ...input.counts };
  for (const [gameId, code] of input.codes) {
    if (code !== null && !(counts[gameId] > 0)) counts[gameId] = 1;
  }
  const previous = input.runtime.onAirRooms ?? {};
  const seen: Record<string, string[]> = { ...(input.runtime.onAirSeenRoomCodes ?? {}) };
  const alerts: RaisedAlert[] = [];

  for (const [gameId, count] of Object.entries(counts)) {
    if (!isWebGameId(gameId)) continue;
    const list = seen[gameId] ?? [];
    if (!(count > 0)) {
      // The room a marker counted is gone: without this, a later room whose new code shows up
      // together with the same count would pass for the one already announced.
      if (list.some(isCountMarker)) seen[gameId] = list.filter((entry) => !isCountMarker(entry));
      continue;
    }
    const code = input.codes.get(gameId) ?? null;
    const increased = count > (previous[gameId] ?? 0);
    const marker = `${COUNT_MARKER_PREFIX}${count}`;
    const countSeen = list.includes(marker);
    const newCode = code !== null && !list.includes(code);
    const octopullOffline = gameId === 'octopull' && input.games[gameId]?.online !== true;
    const announce = (newCode && !countSeen) || (increased && (code === null || (list.includes(code) && !octopullOffline)));
    if (announce) {
      const suffix = newCode ? (code as string) : `${input.snapshotTime}-${count}`;
      alerts.push(gameRoomAlert(gameId, suffix, code, input.now));
    }
    const next = list.filter((entry) => !isCountMarker(entry));
    if (code !== null && !next.includes(code)) next.push(code);
    if (code === null && increased) next.push(marker);
    seen[gameId] = next.slice(-MAX_SEEN_ROOM_CODES);
  }
  return { patch: { onAirRooms: counts, onAirSeenRoomCodes: seen }, alerts };
}

// --- weekly broadcast plan ---

export interface AnnouncementOutcome extends RuleOutcome {
  /** Schedule alerts of any other id leave the history. */
  keepScheduleId: string | null;
}

function announcementOf(desktopAlert: Record<string, unknown>): Announcement | null {
  const value = desktopAlert.announcement;
  if (!isRecord(value) || typeof value.id !== 'string' || value.id.trim() === '') return null;
  return { id: value.id, title: String(value.title ?? ''), url: String(value.url ?? '') };
}

export function announcementRule(snapshot: unknown, runtime: RuntimeState, now: number): AnnouncementOutcome {
  if (!isRecord(snapshot) || !isRecord(snapshot.desktopAlert)) fail();
  const announcement = announcementOf(snapshot.desktopAlert);
  if (announcement === null) {
    return {
      keepScheduleId: null,
      patch: runtime.lastAnnouncementId !== undefined ? { lastAnnouncementId: null } : {},
      alerts: [],
    };
  }
  if (announcement.id === runtime.lastAnnouncementId) return { keepScheduleId: announcement.id, patch: {}, alerts: [] };
  return {
    keepScheduleId: announcement.id,
    patch: { lastAnnouncementId: announcement.id },
    alerts: [scheduleAlert(announcement, now)],
  };
}

export function isOutdatedSchedule(keepScheduleId: string | null): (alert: Alert) => boolean {
  return (alert) => alert.kind === 'weekly_schedule' && alert.id !== keepScheduleId;
}

// --- video channel ---

export interface YoutubeView {
  video: YoutubeVideo | null;
  live: YoutubeVideo | null;
}

function videoOf(value: unknown): YoutubeVideo | null {
  if (!isRecord(value) || typeof value.id !== 'string' || value.id === '') return null;
  return { id: value.id, title: String(value.title ?? ''), url: String(value.url ?? '') };
}

/** The latest video and the live video of the expected channel; other channels count as none. */
export function youtubeView(snapshot: unknown, expectedChannelId: string): YoutubeView {
  if (!isRecord(snapshot) || !isRecord(snapshot.youtube)) fail();
  const { youtube } = snapshot;
  // Without a configured channel no channel counts, not even one the answer leaves empty.
  if (expectedChannelId === '' || youtube.channelId !== expectedChannelId) return { video: null, live: null };
  if (!isRecord(youtube.live)) fail();
  return {
    video: videoOf(youtube.latestVideo),
    live: youtube.live.isLive === true ? videoOf(youtube.live.video) : null,
  };
}

export function videoRule(view: YoutubeView, runtime: RuntimeState, expectedChannelId: string, now: number): RuleOutcome {
  const { video, live } = view;
  if (video === null) return { patch: {}, alerts: [] };
  const previous = runtime.lastYoutubeVideoChannelId === expectedChannelId ? runtime.lastYoutubeVideoId : undefined;
  const patch = { lastYoutubeVideoId: video.id, lastYoutubeVideoChannelId: expectedChannelId };
  // The first video ever seen is only stored; a new video that is live is announced as live.
  const announce = previous !== undefined && previous !== video.id && video.id !== live?.id;
  return { patch, alerts: announce ? [videoAlert(video, now)] : [] };
}

export interface LiveOutcome extends RuleOutcome {
  /** No live stream: unread live alerts are read now and a live bubble goes back to the clock. */
  ended: boolean;
}

export function liveRule(view: YoutubeView, runtime: RuntimeState, expectedChannelId: string, now: number): LiveOutcome {
  const { live } = view;
  if (live === null) return { patch: {}, alerts: [], ended: true };
  if (runtime.lastYoutubeLiveChannelId === expectedChannelId && runtime.lastYoutubeLiveVideoId === live.id) {
    return { patch: {}, alerts: [], ended: false };
  }
  return {
    patch: { lastYoutubeLiveVideoId: live.id, lastYoutubeLiveChannelId: expectedChannelId },
    alerts: [liveAlert(live, now)],
    ended: false,
  };
}

/** The snapshot's `lastSuccessfulSync`, when it carries one (0 means none). */
export function lastSuccessfulSync(snapshot: unknown): number | null {
  const value = isRecord(snapshot) ? snapshot.lastSuccessfulSync : undefined;
  return typeof value === 'number' && Number.isFinite(value) && value !== 0 ? value : null;
}
