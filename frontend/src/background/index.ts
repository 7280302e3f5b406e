// The room background: its catalogue, the phase rule and the scene layer.
export {
  BUILT_IN_BACKGROUND_CATALOG,
  isKnownBackground,
  loadBackgroundCatalog,
  saveBackgroundCatalog,
  validateBackgroundCatalog,
  type BackgroundCatalog,
} from './catalog';
export { backgroundImagePath, backgroundPhase, type BackgroundPhase } from './phase';
export { RoomBackground, type RoomBackgroundProps } from './RoomBackground';
