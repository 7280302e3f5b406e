// Reading and writing the settings record: page storage for everything but the access code,
// secure credential storage for the code.

import type { ShellBridge } from '../shell/bridge';
import { normalizeSettings, normalizeAccessCode, settingsForPageStorage, type DesktopSettings } from './desktopSettings';
import { pageStorage, readStoredJson, writeStoredJson, type StorageLike } from '../storage/pageStorage';
import { ReplyCodeVault } from './replyCodeVault';
import { SETTINGS_STORAGE_KEY } from '../storage/storageKeys';

/** The stored settings, normalised; a valid code left in page storage by an older version included. */
export function loadSettings(storage: StorageLike | null = pageStorage()): DesktopSettings {
  return normalizeSettings(readStoredJson(storage, SETTINGS_STORAGE_KEY));
}

/** A non-empty valid access code that an older version kept in the page record, or null. */
export function readLegacyAccessCode(storage: StorageLike | null = pageStorage()): string | null {
  const stored = readStoredJson(storage, SETTINGS_STORAGE_KEY);
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return null;
  const code = normalizeAccessCode((stored as Record<string, unknown>).messageAccessCode);
  return code === '' ? null : code;
}

export interface SettingsStore {
  /** The record as read when the store was made (synchronous, never fails). */
  loadSettings(): DesktopSettings;
  /** Writes the page record, and hands the code to secure storage; false when page storage refused. */
  saveSettings(settings: DesktopSettings): boolean;
  /** The code from secure storage, to be merged into the settings once it arrives. Never rejects. */
  loadAccessCode(): Promise<string>;
}

export interface SettingsStoreOptions {
  storage?: StorageLike | null;
  /** null in the browser preview: the code then lives in memory only. */
  bridge: ShellBridge | null;
}

export function createSettingsStore(options: SettingsStoreOptions): SettingsStore {
  const storage = options.storage === undefined ? pageStorage() : options.storage;
  const initial = loadSettings(storage);
  const legacyCode = readLegacyAccessCode(storage);
  let lastSaved: DesktopSettings = initial;
  let vault: ReplyCodeVault | null = null;

  const writeRecord = (settings: DesktopSettings): boolean => {
    const record: Record<string, unknown> = { ...settingsForPageStorage(settings) };
    // The old copy stays exactly as it was until secure storage holds the code.
    const keepLegacy = legacyCode !== null && (vault ? vault.keepsLegacyCode : true);
    if (keepLegacy) record.messageAccessCode = legacyCode;
    return writeStoredJson(storage, SETTINGS_STORAGE_KEY, record);
  };

  vault = options.bridge
    ? new ReplyCodeVault({
        bridge: options.bridge,
        initialCode: initial.messageAccessCode,
        hasLegacyCode: legacyCode !== null,
        onLegacyCodeSettled: () => {
          writeRecord(lastSaved);
        },
      })
    : null;

  return {
    loadSettings: () => normalizeSettings(initial),
    saveSettings(settings) {
      lastSaved = settings;
      vault?.save(settings.messageAccessCode);
      return writeRecord(settings);
    },
    loadAccessCode: () => vault?.load() ?? Promise.resolve(initial.messageAccessCode),
  };
}
