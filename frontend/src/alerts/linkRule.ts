// Which links a window of this program may open: https on the service host (bare or "www.")
// or on the video service's hosts. The shell refuses anything else, so the page never offers it.
import { serviceOrigin } from '../service/origin';

const VIDEO_HOSTS = ['youtube.com', 'www.youtube.com', 'youtu.be'];

export function isOpenableLink(text: string, origin: string = serviceOrigin): boolean {
  let url: URL;
  let service: URL;
  try {
    url = new URL(text);
    service = new URL(origin);
  } catch {
    return false;
  }
  if (url.protocol !== 'https:') return false;
  // Like the shell's rule, the port is not looked at.
  const host = url.hostname;
  return host === service.hostname || host === `www.${service.hostname}` || VIDEO_HOSTS.includes(host);
}
