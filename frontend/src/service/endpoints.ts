// One function per JSON endpoint of the companion web service. No caching and no retries here:
// the pollers that call these back off on their own.

import { parseReplyCheck } from './replyCheck';
import { fetchServiceJson, type ServiceBridge } from './transport';
import type {
  Age14RuntimeAnswer,
  AvatarAssetsAnswer,
  AvatarCatalog,
  AvatarPalettesAnswer,
  BackgroundCatalog,
  BgmCatalog,
  CommunitySyncAnswer,
  CommunitySyncRequest,
  DesktopSnapshot,
  DialogueAnswer,
  ReplyCheckRequest,
  ReplyCheckResult,
  TelemetryAnswer,
  TelemetryReport,
} from './wire';

export const SERVICE_PATHS = {
  community: '/api/plumoki/community',
  backgrounds: '/api/plumoki/backgrounds',
  bgm: '/api/plumoki/bgm',
  desktopSnapshot: '/api/plumoki/desktop-snapshot',
  telemetry: '/api/plumoki/desktop-telemetry',
  dialogue: '/api/plumoki/dialogue',
  avatarAssets: '/api/plumoki/avatar-assets',
  avatarPalettes: '/api/plumoki/avatar-palettes',
  avatarAge14Runtime: '/api/plumoki/avatar-age14-runtime',
  messages: '/api/plumoki/messages',
} as const;

// The answers are handed on as the service sent them; their users read the fields as the wire
// types describe and fail their poll when a required one is missing.

export async function syncCommunity(bridge: ServiceBridge): Promise<CommunitySyncAnswer> {
  const body: CommunitySyncRequest = { action: 'sync' };
  return (await fetchServiceJson(bridge, SERVICE_PATHS.community, 'POST', body)) as CommunitySyncAnswer;
}

/** Checked as a whole by the background code before it is used. */
export async function fetchBackgroundCatalog(bridge: ServiceBridge): Promise<BackgroundCatalog> {
  return (await fetchServiceJson(bridge, SERVICE_PATHS.backgrounds)) as BackgroundCatalog;
}

export async function fetchBgmCatalog(bridge: ServiceBridge): Promise<BgmCatalog> {
  return (await fetchServiceJson(bridge, SERVICE_PATHS.bgm)) as BgmCatalog;
}

export async function fetchDesktopSnapshot(bridge: ServiceBridge): Promise<DesktopSnapshot> {
  return (await fetchServiceJson(bridge, SERVICE_PATHS.desktopSnapshot)) as DesktopSnapshot;
}

export async function sendTelemetry(bridge: ServiceBridge, report: TelemetryReport): Promise<TelemetryAnswer> {
  return (await fetchServiceJson(bridge, SERVICE_PATHS.telemetry, 'POST', report)) as TelemetryAnswer;
}

export async function fetchDialogue(bridge: ServiceBridge): Promise<DialogueAnswer> {
  return (await fetchServiceJson(bridge, SERVICE_PATHS.dialogue)) as DialogueAnswer;
}

/** The three catalogue requests go out together; any one failing fails the whole fetch. */
export async function fetchAvatarCatalog(bridge: ServiceBridge): Promise<AvatarCatalog> {
  const [assets, palettes, age14] = await Promise.all([
    fetchServiceJson(bridge, SERVICE_PATHS.avatarAssets) as Promise<AvatarAssetsAnswer>,
    fetchServiceJson(bridge, SERVICE_PATHS.avatarPalettes) as Promise<AvatarPalettesAnswer>,
    fetchServiceJson(bridge, SERVICE_PATHS.avatarAge14Runtime) as Promise<Age14RuntimeAnswer>,
  ]);
  return { assets: assets.assets, palettes: palettes.palettes, age14Assets: age14.assets };
}

/** The caller sends only a code of exactly six digits. */
export async function checkReply(
  bridge: ServiceBridge,
  accessCode: string,
  now: () => number = Date.now,
): Promise<ReplyCheckResult> {
  const body: ReplyCheckRequest = { action: 'check_reply', accessCode };
  const answer = await fetchServiceJson(bridge, SERVICE_PATHS.messages, 'POST', body);
  return parseReplyCheck(answer, now());
}
