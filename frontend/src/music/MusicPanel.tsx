// The background-music panel. The main view mounts it once and only hides it, so the one audio
// element, the media session and the stored record live as long as the main view does;
// useBgmPlayer holds all of that, the panel only shows it.

import type { ChangeEvent } from 'react';
import { LOADING_TWINKLE, SPIN } from '../motion/motions';
import { useSteppedMotion } from '../motion/useSteppedMotion';
import { formatPlayTime, PLAYBACK_MODE_LABELS } from './playerState';
import { PLAYER_TEXTS, useBgmPlayer, type BgmPlayerOptions } from './useBgmPlayer';
import './musicPanel.css';

export interface MusicPanelProps extends BgmPlayerOptions {
  visible: boolean;
  onVolume: (volume: number) => void;
  onClose: () => void;
}

export function MusicPanel({ visible, onVolume, onClose, ...options }: MusicPanelProps) {
  const player = useBgmPlayer(options);
  const { track, index, playing, mode, favoriteOnly, favorites, position, duration, status } = player;
  // A closed panel is not displayed, and nothing undisplayed moves.
  const spin = useSteppedMotion<HTMLSpanElement>(SPIN, { active: playing && visible });
  const twinkle = useSteppedMotion<HTMLSpanElement>(LOADING_TWINKLE, { active: status.state === 'loading' && visible });
  const { volume } = options;
  const isFavorite = (id: string) => favorites.includes(id);
  const currentFavorite = track !== null && isFavorite(track.id);
  const modeLabel = PLAYBACK_MODE_LABELS[mode];
  const shown = player.tracks
    .map((entry, order) => ({ entry, order }))
    .filter(({ entry }) => !favoriteOnly || isFavorite(entry.id));

  return (
    <section
      className={`pixel-panel playlist-panel${visible ? '' : ' is-hidden'}`}
      aria-label="BGM 플레이리스트"
      aria-hidden={visible ? undefined : true}
    >
      <header className="panel-header">
        <h2>♫ BGM PLAYLIST</h2>
        <button type="button" className="playlist-close" aria-label="BGM 창 닫기" onClick={onClose}>
          ×
        </button>
      </header>

      <div className="now-playing">
        <span ref={spin} className={`record${playing ? ' spinning' : ''}`} aria-hidden="true">
          ♪
        </span>
        <div className="now-playing__text">
          <small>NOW PLAYING</small>
          <strong>{track ? track.name : PLAYER_TEXTS.noTrack}</strong>
        </div>
        <button
          type="button"
          className="current-favorite"
          aria-label={currentFavorite ? '현재 곡 즐겨찾기 해제' : '현재 곡 즐겨찾기'}
          aria-pressed={currentFavorite}
          data-active={currentFavorite}
          disabled={!track}
          onClick={() => track && player.toggleFavorite(track.id)}
        >
          {currentFavorite ? '★' : '☆'}
        </button>
      </div>

      <div className="player-status" data-state={status.state} role="status" aria-live="polite">
        <span ref={twinkle}>{status.text}</span>
        {status.state === 'error' && (
          <button type="button" onClick={player.retry}>
            재시도
          </button>
        )}
      </div>

      <div className="player-controls">
        <label className="compact-volume">
          <span>VOL</span>
          <input
            type="range"
            min={0}
            max={1}
            step={0.05}
            value={volume}
            aria-label="BGM 볼륨"
            onChange={(event: ChangeEvent<HTMLInputElement>) => onVolume(Number(event.target.value))}
          />
        </label>
        <button type="button" className="track-skip" aria-label="이전 곡" disabled={!track} onClick={player.previous}>
          ◀
        </button>
        <button
          type="button"
          className="play"
          aria-label={playing ? '일시정지' : '재생'}
          disabled={!track}
          onClick={player.togglePlay}
        >
          {playing ? 'Ⅱ' : '▶'}
        </button>
        <button type="button" className="track-skip" aria-label="다음 곡" disabled={!track} onClick={player.skipNext}>
          ▶
        </button>
        <button
          type="button"
          className="playback-mode"
          data-mode={mode}
          aria-label={`재생 모드 ${modeLabel}. 눌러서 변경`}
          title="전체 → 한 곡 반복 → 랜덤"
          disabled={!track}
          onClick={player.cycleMode}
        >
          {modeLabel}
        </button>
      </div>

      <div className="progress-bar">
        <span>{formatPlayTime(position)}</span>
        <input
          type="range"
          min={0}
          max={duration}
          step={0.1}
          value={Math.min(position, duration)}
          aria-label="노래 재생 구간"
          disabled={!track || duration === 0}
          onChange={(event: ChangeEvent<HTMLInputElement>) => player.seekTo(Number(event.target.value))}
        />
        <span>{formatPlayTime(duration)}</span>
      </div>

      {track && <audio preload="metadata" {...player.audioProps} />}

      <div className="playlist-tools">
        <button type="button" aria-pressed={favoriteOnly} data-active={favoriteOnly} onClick={player.toggleFavoriteOnly}>
          ★ 즐겨찾기만
        </button>
        <span>{favorites.length}곡</span>
      </div>

      <ol className="track-list">
        {shown.map(({ entry, order }) => {
          const favorite = isFavorite(entry.id);
          return (
            <li key={entry.id} data-active={order === index}>
              <button type="button" className="track-select" onClick={() => player.selectTrack(order)}>
                <span className="track-number">{String(order + 1).padStart(2, '0')}</span>
                <span className="track-name">{entry.name}</span>
              </button>
              <button
                type="button"
                className="favorite-toggle"
                aria-label={`${entry.name} ${favorite ? '즐겨찾기 해제' : '즐겨찾기'}`}
                aria-pressed={favorite}
                data-active={favorite}
                onClick={() => player.toggleFavorite(entry.id)}
              >
                {favorite ? '★' : '☆'}
              </button>
            </li>
          );
        })}
      </ol>
      {favoriteOnly && shown.length === 0 && <p className="playlist-empty">{PLAYER_TEXTS.noFavorites}</p>}
    </section>
  );
}
