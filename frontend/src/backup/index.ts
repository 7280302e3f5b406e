// The backup file of memos and to-dos.

export {
  applyBackup,
  BACKUP_FORMAT,
  BACKUP_TEXTS,
  BACKUP_VERSION,
  backupCodec,
  MAX_BACKUP_CHARS,
  MAX_BACKUP_FILE_BYTES,
  MAX_BACKUP_MEMOS,
  MAX_BACKUP_TODOS,
  parseBackup,
  readBackupText,
  serializeBackup,
  type BackupFile,
  type BackupLists,
  type BackupParseResult,
} from './backupFile';
