// The background-music player: catalogue, stored record, playback rules and the panel.

export {
  acceptBgmCatalog,
  FALLBACK_BGM_REVISION,
  fallbackBgmCatalog,
  trackSourceUrl,
  type BgmCatalog,
  type BgmTrack,
} from './catalog';
export { MEDIA_ALBUM, MEDIA_ARTIST, type MediaSessionLike } from './mediaSession';
export { MusicPanel, type MusicPanelProps } from './MusicPanel';
export { PLAYER_TEXTS, type PlayerStatus } from './useBgmPlayer';
export { MusicPlayer, type MusicPlayerProps } from './MusicPlayer';
export {
  DEFAULT_BGM_VOLUME,
  formatPlayTime,
  isPlaybackMode,
  loadBgmPlayerState,
  MAX_FAVORITE_TRACKS,
  nextPlaybackMode,
  nextTrackIndex,
  normalizeBgmPlayerState,
  PLAYBACK_MODE_LABELS,
  PLAYBACK_MODES,
  saveBgmPlayerState,
  type BgmPlayerState,
  type PlaybackMode,
} from './playerState';
export { useBgmCatalog, type BgmCatalogState } from './useBgmCatalog';
