// How an imported backup meets the current lists: merged with them by id, or taking their place.

export type BackupImportMode = 'merge' | 'replace';
