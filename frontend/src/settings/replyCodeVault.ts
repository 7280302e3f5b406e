// The mailbox access code in the platform's secure credential storage. The code never goes into
// page storage; a code an older version left there is moved over and removed only once the
// secure write is confirmed. A missing or locked keyring leaves everything where it was.

import type { ShellBridge } from '../shell/bridge';
import { normalizeAccessCode } from './desktopSettings';

export const REPLY_CODE_OPERATIONS = {
  get: 'secret.get_reply_code',
  set: 'secret.set_reply_code',
  delete: 'secret.delete_reply_code',
} as const;

/** The stored code, or "" when there is none. */
export async function readSecureReplyCode(bridge: ShellBridge): Promise<string> {
  return normalizeAccessCode(await bridge.invoke(REPLY_CODE_OPERATIONS.get));
}

/** Stores the code; the empty code deletes the entry. */
export async function writeSecureReplyCode(bridge: ShellBridge, code: string): Promise<void> {
  if (code === '') await bridge.invoke(REPLY_CODE_OPERATIONS.delete);
  else await bridge.invoke(REPLY_CODE_OPERATIONS.set, { code });
}

export interface ReplyCodeVaultOptions {
  bridge: ShellBridge;
  /** The code the page started with: the one an older version left in page storage, else "". */
  initialCode: string;
  /** Whether that code came from page storage and still waits to be moved. */
  hasLegacyCode: boolean;
  /** Called once the legacy copy in page storage may be removed. */
  onLegacyCodeSettled: () => void;
}

/**
 * Keeps the secure entry in step with the settings' code.
 *
 * - Nothing is written before the first read has answered, so the start-up write-back of the
 *   settings (which still carries the pre-read code) can never clear or overwrite the entry.
 * - After a failed read the entry's content is unknown: it is written only when the user changes
 *   the code, never with the start-up value.
 * - A write is tried once per new value, not on every settings save, so a locked keyring does not
 *   ask to be unlocked on each slider move.
 */
export class ReplyCodeVault {
  private readonly bridge: ShellBridge;
  private readonly initialCode: string;
  private legacyPending: boolean;
  private readonly onLegacyCodeSettled: () => void;

  private readDone = false;
  /** What the entry is known to hold; null while unknown. */
  private confirmed: string | null = null;
  private wanted: string | undefined;
  private lastAttempted: string | undefined;
  /** After the read replaced the start-up code, saves still carrying the old code are stale. */
  private awaitingAdoption: { stale: string; adopted: string } | null = null;
  private writing: Promise<void> = Promise.resolve();
  private readPromise: Promise<string> | null = null;

  constructor(options: ReplyCodeVaultOptions) {
    this.bridge = options.bridge;
    this.initialCode = options.initialCode;
    this.legacyPending = options.hasLegacyCode;
    this.onLegacyCodeSettled = options.onLegacyCodeSettled;
  }

  /** Whether the page-storage copy must still be kept. */
  get keepsLegacyCode(): boolean {
    return this.legacyPending;
  }

  /**
   * Reads the entry once and gives the code the page should show: the secure one, else the
   * moved legacy one, else whatever the user typed meanwhile. Never rejects.
   */
  load(): Promise<string> {
    this.readPromise ??= this.read();
    return this.readPromise;
  }

  /** The settings' current code, given on every settings save. */
  save(code: string): void {
    if (this.awaitingAdoption) {
      if (code === this.awaitingAdoption.stale && code !== this.awaitingAdoption.adopted) return;
      this.awaitingAdoption = null;
    }
    this.wanted = code;
    if (this.readDone) this.flush();
  }

  /** Resolves when every write started so far has finished (tests and shutdown). */
  settled(): Promise<void> {
    return this.writing;
  }

  private async read(): Promise<string> {
    let secure: string;
    try {
      secure = await readSecureReplyCode(this.bridge);
    } catch {
      // Unknown content: keep what the page has and touch nothing until the user edits the code.
      this.readDone = true;
      this.lastAttempted = this.initialCode;
      this.flush(); // only a code the user typed meanwhile is written
      return this.wanted ?? this.initialCode;
    }
    this.readDone = true;
    this.confirmed = secure;
    const typedMeanwhile = this.wanted !== undefined && this.wanted !== this.initialCode;
    let result: string;
    if (typedMeanwhile) result = this.wanted as string;
    else if (secure !== '') result = secure;
    else result = this.initialCode;
    if (secure !== '' && !typedMeanwhile) this.settleLegacy();
    if (result !== this.initialCode) this.awaitingAdoption = { stale: this.initialCode, adopted: result };
    this.wanted = result;
    this.flush();
    return result;
  }

  private settleLegacy(): void {
    if (!this.legacyPending) return;
    this.legacyPending = false;
    this.onLegacyCodeSettled();
  }

  private flush(): void {
    this.writing = this.writing.then(() => this.writeWanted());
  }

  private async writeWanted(): Promise<void> {
    const target = this.wanted;
    if (target === undefined || target === this.confirmed || target === this.lastAttempted) return;
    this.lastAttempted = target;
    try {
      await writeSecureReplyCode(this.bridge, target);
    } catch {
      return; // keyring missing or locked: the code stays in memory (and in page storage if it was there)
    }
    this.confirmed = target;
    this.settleLegacy();
  }
}
