// The features plugged into the main view; featureSeams.ts says what each entry provides.

import { backupCodec, readBackupText } from '../backup/backupFile';
import { MusicPlayer } from '../music/MusicPlayer';
import { checkAnonymousTelemetry } from '../telemetry/telemetryCheck';
import { runShellSelfUpdate } from '../update/shellUpdater';
import type { MainFeatures } from './featureSeams';

export const mainFeatures: MainFeatures = {
  MusicPanel: MusicPlayer,
  backup: { ...backupCodec, readBackupText },
  runTelemetryCheck: checkAnonymousTelemetry,
  runSelfUpdate: runShellSelfUpdate,
};
