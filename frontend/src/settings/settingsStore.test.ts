import { describe, expect, it } from 'vitest';
import type { ShellBridge } from '../shell/bridge';
import { createDefaultSettings, type DesktopSettings } from './desktopSettings';
import { REPLY_CODE_OPERATIONS } from './replyCodeVault';
import { createSettingsStore } from './settingsStore';
import { SETTINGS_STORAGE_KEY } from '../storage/storageKeys';
import { memoryStorage } from '../storage/testing/memoryStorage';

/** A secure store behind the bridge, whose read can be held back and whose calls can fail. */
function fakeKeyring(initial: string | null, options: { failReads?: boolean; failWrites?: boolean } = {}) {
  let entry = initial;
  let releaseRead: () => void = () => undefined;
  const readGate = new Promise<void>((resolve) => {
    releaseRead = resolve;
  });
  const calls: string[] = [];
  const keyring = {
    failWrites: options.failWrites ?? false,
    get entry() {
      return entry;
    },
    calls,
    releaseRead,
  };
  const bridge: ShellBridge = {
    async invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
      calls.push(args ? `${command} ${JSON.stringify(args)}` : command);
      if (command === REPLY_CODE_OPERATIONS.get) {
        await readGate;
        if (options.failReads) throw new Error('The name org.freedesktop.secrets was not provided');
        return entry as T;
      }
      if (keyring.failWrites) throw new Error('keyring is locked');
      if (command === REPLY_CODE_OPERATIONS.set) entry = String(args?.code);
      else if (command === REPLY_CODE_OPERATIONS.delete) entry = null;
      return null as T;
    },
    async listen() {
      return () => undefined;
    },
  };
  return { bridge, keyring };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function storedRecord(storage: ReturnType<typeof memoryStorage>): Record<string, unknown> {
  return JSON.parse(storage.getItem(SETTINGS_STORAGE_KEY) as string);
}

function withCode(settings: DesktopSettings, messageAccessCode: string): DesktopSettings {
  return { ...settings, messageAccessCode };
}

describe('settings store', () => {
  it('never writes the access code into page storage', async () => {
    const storage = memoryStorage();
    const { bridge, keyring } = fakeKeyring(null);
    keyring.releaseRead();
    const store = createSettingsStore({ storage, bridge });
    await store.loadAccessCode();
    store.saveSettings(withCode(store.loadSettings(), '246810'));
    await settle();
    expect(storage.getItem(SETTINGS_STORAGE_KEY)).not.toContain('246810');
    expect(storedRecord(storage)).not.toHaveProperty('messageAccessCode');
    expect(keyring.entry).toBe('246810');
  });

  it('does not touch the secure entry before its read has answered', async () => {
    const storage = memoryStorage();
    const { bridge, keyring } = fakeKeyring('135790');
    const store = createSettingsStore({ storage, bridge });
    const settings = store.loadSettings();
    expect(settings.messageAccessCode).toBe('');
    const loaded = store.loadAccessCode();
    store.saveSettings(settings); // the start-up write-back, still without the code
    await settle();
    expect(keyring.calls).toEqual([REPLY_CODE_OPERATIONS.get]);
    keyring.releaseRead();
    await expect(loaded).resolves.toBe('135790');
    store.saveSettings(settings); // a stale save before the view took the code over
    await settle();
    expect(keyring.entry).toBe('135790');
    expect(keyring.calls).toEqual([REPLY_CODE_OPERATIONS.get]);
  });

  it('moves an old page-storage code and removes it only once the secure write succeeded', async () => {
    const storage = memoryStorage({
      [SETTINGS_STORAGE_KEY]: JSON.stringify({ volume: 0.2, messageAccessCode: '123456' }),
    });
    const { bridge, keyring } = fakeKeyring(null, { failWrites: true });
    const store = createSettingsStore({ storage, bridge });
    const settings = store.loadSettings();
    expect(settings.messageAccessCode).toBe('123456');
    store.saveSettings(settings);
    expect(storedRecord(storage)).toMatchObject({ volume: 0.2, messageAccessCode: '123456' });
    keyring.releaseRead();
    await expect(store.loadAccessCode()).resolves.toBe('123456');
    await settle();
    // Locked keyring: the code stays where it was.
    expect(storedRecord(storage).messageAccessCode).toBe('123456');
    expect(keyring.entry).toBeNull();

    // A later change of the code is tried again, and this time the keyring is open.
    keyring.failWrites = false;
    store.saveSettings(withCode(settings, '654321'));
    await settle();
    expect(keyring.entry).toBe('654321');
    expect(storedRecord(storage)).not.toHaveProperty('messageAccessCode');
    expect(storedRecord(storage).volume).toBe(0.2);
  });

  it('migrates the old code when the keyring is open', async () => {
    const storage = memoryStorage({ [SETTINGS_STORAGE_KEY]: JSON.stringify({ messageAccessCode: '123456' }) });
    const { bridge, keyring } = fakeKeyring(null);
    const store = createSettingsStore({ storage, bridge });
    store.saveSettings(store.loadSettings());
    keyring.releaseRead();
    await store.loadAccessCode();
    await settle();
    expect(keyring.entry).toBe('123456');
    expect(storedRecord(storage)).not.toHaveProperty('messageAccessCode');
  });

  it('prefers the secure code over an old page-storage one and drops the old one', async () => {
    const storage = memoryStorage({ [SETTINGS_STORAGE_KEY]: JSON.stringify({ messageAccessCode: '111111' }) });
    const { bridge, keyring } = fakeKeyring('222222');
    const store = createSettingsStore({ storage, bridge });
    const settings = store.loadSettings();
    store.saveSettings(settings);
    keyring.releaseRead();
    await expect(store.loadAccessCode()).resolves.toBe('222222');
    store.saveSettings(settings); // stale write-back with the old code
    await settle();
    expect(keyring.entry).toBe('222222');
    expect(storedRecord(storage)).not.toHaveProperty('messageAccessCode');
  });

  it('leaves everything in place when the keyring cannot be read', async () => {
    const storage = memoryStorage({ [SETTINGS_STORAGE_KEY]: JSON.stringify({ messageAccessCode: '123456' }) });
    const { bridge, keyring } = fakeKeyring('999999', { failReads: true });
    const store = createSettingsStore({ storage, bridge });
    const settings = store.loadSettings();
    store.saveSettings(settings);
    keyring.releaseRead();
    await expect(store.loadAccessCode()).resolves.toBe('123456');
    store.saveSettings(settings);
    await settle();
    expect(keyring.calls).toEqual([REPLY_CODE_OPERATIONS.get]);
    expect(storedRecord(storage).messageAccessCode).toBe('123456');
  });

  it('keeps a code typed while the read was pending', async () => {
    const { bridge, keyring } = fakeKeyring('222222');
    const store = createSettingsStore({ storage: memoryStorage(), bridge });
    const settings = store.loadSettings();
    const loaded = store.loadAccessCode();
    store.saveSettings(withCode(settings, '333333'));
    keyring.releaseRead();
    await expect(loaded).resolves.toBe('333333');
    await settle();
    expect(keyring.entry).toBe('333333');
  });

  it('deletes the secure entry when the user clears the code, and writes each value once', async () => {
    const { bridge, keyring } = fakeKeyring('222222');
    keyring.releaseRead();
    const store = createSettingsStore({ storage: memoryStorage(), bridge });
    const settings = withCode(store.loadSettings(), await store.loadAccessCode());
    store.saveSettings(settings);
    store.saveSettings({ ...withCode(settings, ''), volume: 0.1 });
    store.saveSettings({ ...withCode(settings, ''), volume: 0.2 });
    await settle();
    expect(keyring.entry).toBeNull();
    expect(keyring.calls).toEqual([REPLY_CODE_OPERATIONS.get, REPLY_CODE_OPERATIONS.delete]);
  });

  it('drops an invalid old code at the next save', () => {
    const storage = memoryStorage({ [SETTINGS_STORAGE_KEY]: JSON.stringify({ messageAccessCode: '12a456' }) });
    const store = createSettingsStore({ storage, bridge: fakeKeyring(null).bridge });
    expect(store.loadSettings().messageAccessCode).toBe('');
    store.saveSettings(store.loadSettings());
    expect(storedRecord(storage)).not.toHaveProperty('messageAccessCode');
  });

  it('keeps the page running when page storage refuses writes', () => {
    const storage = memoryStorage({}, { failWrites: true });
    const store = createSettingsStore({ storage, bridge: null });
    expect(store.saveSettings(createDefaultSettings())).toBe(false);
    storage.failWrites = false;
    expect(store.saveSettings(createDefaultSettings())).toBe(true);
  });

  it('works without any page storage', async () => {
    const store = createSettingsStore({ storage: null, bridge: null });
    expect(store.loadSettings()).toEqual(createDefaultSettings());
    expect(store.saveSettings(createDefaultSettings())).toBe(false);
    await expect(store.loadAccessCode()).resolves.toBe('');
  });
});
