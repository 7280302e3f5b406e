// What the page sends to the companion web service and what it gets back, endpoint by endpoint.
// Fields marked required are read without a default by their users; a missing one fails that poll.

import type { PlatformName } from '../shell/platform';

/** The shell command `http_request` carries these. */
export type { HttpRequest, HttpResponse } from '../shell/commands';

// --- POST /api/plumoki/community {action: "sync"} ---

export interface PetExpedition {
  id: string;
  /** null while the reward is not yet claimed. */
  claimedAt: number | null;
  endsAt: number;
}

export interface PetState {
  name?: string | null;
  expedition?: PetExpedition | null;
}

export interface GameState {
  /** Worn avatar items; normalised by the avatar code, ignored when absent or not truthy. */
  equipped?: unknown;
  cycleStartedAt?: number;
  clockOffsetMs?: number;
  backgroundId?: string;
  fullness?: number;
  pet?: PetState | null;
}

export interface CommunitySyncRequest {
  action: 'sync';
}

export interface CommunitySyncAnswer {
  serverNow: number;
  gameState: GameState;
  /** Checked as a whole by the background code before use. */
  backgroundCatalog?: unknown;
}

// --- GET /api/plumoki/backgrounds ---

export interface BackgroundSources {
  morning: string;
  sunset: string;
  night: string;
}

export interface BackgroundEntry {
  id: string;
  sources: BackgroundSources;
}

/** Only the shape; the answer is accepted or ignored as a whole by the background code. */
export interface BackgroundCatalog {
  revision: string;
  backgrounds: BackgroundEntry[];
}

// --- GET /api/plumoki/bgm ---

export interface BgmTrack {
  id: string;
  name: string;
  /** An origin-relative path or an absolute http(s) URL. */
  src: string;
  sortOrder: number;
}

export interface BgmCatalog {
  playbackMode: string;
  revision: string;
  tracks: BgmTrack[];
}

// --- GET /api/plumoki/desktop-snapshot ---

export interface OnAirGame {
  roomCount: number;
  online: boolean;
}

export interface OnAirState {
  generatedAt?: unknown;
  /** Game id -> open rooms; may name games the page does not know. */
  games: Record<string, OnAirGame>;
}

export interface Announcement {
  id: string;
  title: string;
  url: string;
}

export interface DesktopAlertState {
  announcement?: Announcement | null;
}

export interface YoutubeVideo {
  id: string;
  title: string;
  url: string;
}

export interface YoutubeLive {
  isLive: boolean;
  /** Read only while `isLive`. */
  video?: YoutubeVideo;
}

export interface YoutubeState {
  channelId: string;
  latestVideo?: YoutubeVideo | null;
  /** Required when `channelId` is the expected channel. */
  live: YoutubeLive;
}

export interface DesktopSnapshot {
  /** Milliseconds since the epoch; 0 or absent means none. */
  lastSuccessfulSync?: number;
  generatedAt?: unknown;
  onAir: OnAirState;
  desktopAlert: DesktopAlertState;
  youtube: YoutubeState;
}

// --- GET /api/plumoki/dialogue ---

export interface DialogueEntry {
  kind: string;
  content: string;
}

export interface DialogueAnswer {
  entries: DialogueEntry[];
}

// --- avatar catalogue: three GET requests answered together ---

export interface AvatarAsset {
  category: string;
  id: string;
  name: string;
  /** Slot name -> image path; a missing or empty entry means no image. */
  layers: Record<string, string | null | undefined>;
  revision: string;
  hairColorRenderVersion?: string;
  publishedAt: number;
}

export interface AvatarPalette {
  kind: 'hair' | 'lens';
  id: string;
  name: string;
  revision: string;
  /** Style id -> slot name -> truthy when a recoloured image exists. */
  files: Record<string, Record<string, unknown>>;
  hairRenderVersion?: string;
  age14ColorVersion?: string;
  publishedAt: number;
}

export interface Age14Asset {
  category: string;
  id: string;
  name: string;
  layers: Record<string, string | null | undefined>;
  sourceAge18Id: string;
  /** Category -> item id, or list of ids. */
  sourceEquipment: Record<string, string | string[]>;
  publishedAt: number;
}

export interface AvatarAssetsAnswer {
  assets: AvatarAsset[];
}

export interface AvatarPalettesAnswer {
  palettes: AvatarPalette[];
}

export interface Age14RuntimeAnswer {
  assets: Age14Asset[];
}

export interface AvatarCatalog {
  assets: AvatarAsset[];
  palettes: AvatarPalette[];
  age14Assets: Age14Asset[];
}

// --- POST /api/plumoki/messages {action: "check_reply", accessCode} ---

export interface ReplyCheckRequest {
  action: 'check_reply';
  accessCode: string;
}

/** The mailbox answer as it comes; parsed by `parseReplyCheck`. */
export type ReplyCheckAnswer =
  | { state: 'waiting'; expiresAt?: number }
  | { state: 'reply'; id?: string; arrivedAt: number; reply?: string }
  | { state: 'reaction'; id?: string; arrivedAt: number; stamp?: Record<string, unknown> }
  | { state: 'mailbox'; messages: unknown[] };

export type ReplyCheckResult =
  | { state: 'waiting'; expiresAt: number }
  | { state: 'reply'; eventId: string; arrivedAt: number; reply: string }
  | { state: 'reaction'; eventId: string; arrivedAt: number; stamp?: Record<string, unknown> };

// --- POST /api/plumoki/desktop-telemetry ---

export interface TelemetryReport {
  event: 'heartbeat' | 'opt_out';
  installId: string;
  platform: PlatformName;
  version: string;
}

export interface TelemetryAnswer {
  recordedAt?: number;
}

// --- GET on a game's room lookup path ---

/** Either form may carry the code; status 404 means no open room. */
export interface RoomLookupAnswer {
  roomCode?: unknown;
  room?: { code?: unknown } | null;
}
