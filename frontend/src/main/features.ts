// The features plugged into the main view; featureSeams.ts says what each entry provides.

import { backupCodec, readBackupText } from '../backup';
import { MusicPlayer } from '../music';
import { checkAnonymousTelemetry } from '../telemetry';
import { runShellSelfUpdate } from '../update';
import type { MainFeatures } from './featureSeams';

export const mainFeatures: MainFeatures = {
  MusicPanel: MusicPlayer,
  backup: { ...backupCodec, readBackupText },
  runTelemetryCheck: checkAnonymousTelemetry,
  runSelfUpdate: runShellSelfUpdate,
};
