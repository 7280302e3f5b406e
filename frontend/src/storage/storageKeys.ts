// Every page-storage key of the page application, in one place, so two features never
// collide on a key and a rename happens once.

export const SETTINGS_STORAGE_KEY = 'plumoki-desktop:settings:v1';
export const RUNTIME_STATE_STORAGE_KEY = 'plumoki-desktop:runtime:v1';
export const MEMOS_STORAGE_KEY = 'plumoki-desktop:memos:v1';
export const TODOS_STORAGE_KEY = 'plumoki-desktop:todos:v1';
export const BGM_PLAYER_STORAGE_KEY = 'plumoki-desktop:bgm-player:v1';
export const BACKGROUND_CATALOG_STORAGE_KEY = 'plumoki:desktop:background-catalog:v1';
export const TELEMETRY_STORAGE_KEY = 'plumoki-desktop:anonymous-telemetry:v1';
export const ALERT_HISTORY_STORAGE_KEY = 'plumoki.alert-history.v1';

export const STORAGE_KEYS = {
  settings: SETTINGS_STORAGE_KEY,
  runtimeState: RUNTIME_STATE_STORAGE_KEY,
  memos: MEMOS_STORAGE_KEY,
  todos: TODOS_STORAGE_KEY,
  bgmPlayer: BGM_PLAYER_STORAGE_KEY,
  backgroundCatalog: BACKGROUND_CATALOG_STORAGE_KEY,
  telemetry: TELEMETRY_STORAGE_KEY,
  alertHistory: ALERT_HISTORY_STORAGE_KEY,
} as const;
