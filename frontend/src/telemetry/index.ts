// Anonymous usage statistics: the stored record and the check the main view runs.

export { checkAnonymousTelemetry, runTelemetryCheck, type TelemetryCheckDeps } from './telemetryCheck';
export {
  createInstallId,
  cryptoRandomBytes,
  ensureTelemetryState,
  INSTALL_ID_RANDOM_ERROR,
  isInstallId,
  isTelemetryDue,
  isVersionText,
  normalizeTelemetryState,
  readTelemetryState,
  TELEMETRY_INTERVAL_MS,
  writeTelemetryState,
  type RandomBytes,
  type TelemetryState,
} from './telemetryState';
