// The features plugged into the main view. A feature's owner adds its entry here; see
// featureSeams.ts for what each entry must provide. Not yet plugged in: the music panel
// (`MusicPanel`), the backup file format (`backup`), the anonymous statistics
// (`runTelemetryCheck`) and the self-update run (`runSelfUpdate`).

import type { MainFeatures } from './featureSeams';

export const mainFeatures: MainFeatures = {};
