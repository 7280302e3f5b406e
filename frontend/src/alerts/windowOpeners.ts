// The two ways out of the widget that alert actions use: a link (link window, system browser for
// installers, a pop-up in the browser preview) and the mailbox reply window.
import { isCompleteAccessCode } from '../settings/desktopSettings';
import { serviceOrigin } from '../service/origin';
import type { ShellBridge } from '../shell/bridge';
import { isWindows } from '../shell/platform';

export type OpenPopup = (url: string, name: string, features: string) => unknown;

export interface WindowOpenerEnvironment {
  /** Null in the browser preview. */
  bridge: ShellBridge | null;
  /** Windows sends links to the system browser; default from the user agent. */
  windows?: boolean;
  openPopup?: OpenPopup;
  origin?: string;
}

const browserPopup: OpenPopup = (url, name, features) => window.open(url, name, features);

function isServiceHost(hostname: string, origin: string): boolean {
  const service = new URL(origin).hostname;
  return hostname === service || hostname === `www.${service}`;
}

function popupOrFail(open: OpenPopup, url: string, name: string, features: string): void {
  // A blocked pop-up is a failed step: the alert stays unread and can be followed again.
  if (!open(url, name, features)) throw new Error('popup blocked');
}

/** Rejects when the URL does not parse or the shell refuses; the caller then leaves the alert unread. */
export async function openLink(text: string, environment: WindowOpenerEnvironment): Promise<void> {
  const url = new URL(text);
  const origin = environment.origin ?? serviceOrigin;
  const { bridge } = environment;
  if (bridge && (environment.windows ?? isWindows())) {
    await bridge.invoke('open_external_url', { url: url.toString() });
    return;
  }
  if (bridge && url.protocol === 'https:' && isServiceHost(url.hostname, origin) && url.pathname.toLowerCase().endsWith('.dmg')) {
    await bridge.invoke('opener.open_url', { url: url.toString() });
    return;
  }
  if (bridge) {
    await bridge.invoke('open_link_window', { url: text });
    return;
  }
  popupOrFail(environment.openPopup ?? browserPopup, text, 'plumoki-link', 'popup,width=1040,height=760');
}

export interface ReplyWindowEnvironment extends WindowOpenerEnvironment {
  accessCode: string;
  /** Opens the settings panel so that the user can enter the code. */
  openSettings: () => void;
}

/** True when the reply window was opened; without a 6-digit code the settings panel opens instead. */
export async function openReplyWindow(environment: ReplyWindowEnvironment): Promise<boolean> {
  if (!isCompleteAccessCode(environment.accessCode)) {
    environment.openSettings();
    return false;
  }
  if (environment.bridge) {
    await environment.bridge.invoke('open_reply_window', { accessCode: environment.accessCode });
  } else {
    const origin = environment.origin ?? serviceOrigin;
    popupOrFail(environment.openPopup ?? browserPopup, `${origin}/plumoki`, 'plumoki-reply', 'popup,width=1180,height=820');
  }
  return true;
}
