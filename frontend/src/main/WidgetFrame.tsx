// The fixed parts of the widget's frame: the title bar, the bubble row, the scene with its
// floating buttons, the dock and the resize grip. They only show what the main view hands them.

import type { PointerEvent, ReactNode } from 'react';
import { useBubbleMessage } from '../alerts/useAlertCenter';
import type { BackgroundCatalog } from '../background/catalog';
import { RoomBackground } from '../background/RoomBackground';
import type { BubbleController } from '../bubble/bubbleController';
import type { BubbleMessage } from '../bubble/bubbleMessage';
import { SpeechBubble } from '../bubble/SpeechBubble';
import type { ServerClock } from '../service/useServerClock';
import { DRAG_REGION_ATTRIBUTE } from '../shell/shellGestures';
import { PixelIcon, type PixelIconName } from '../ui/PixelIcon';
import { ReplyButton } from './ReplyButton';
import { SceneSparkles } from './SceneSparkles';
import type { PanelId } from './usePanels';

export const MAX_BADGE_COUNT = 99;

// Glyph, label, title and the panel it toggles (none: launch the game).
const DOCK_ENTRIES: readonly (readonly [PixelIconName, string, string, PanelId | null])[] = [
  ['launch', '실행', '플루모키 실행', null],
  ['memo', '메모', '메모', 'memo'],
  ['todo', '할 일', '할 일', 'todo'],
  ['settings', '설정', '설정', 'settings'],
];

function activeFlag(openPanel: PanelId | null, panel: PanelId): 'true' | undefined {
  return openPanel === panel ? 'true' : undefined;
}

export interface TitleBarProps {
  opacity: number;
  alwaysOnTop: boolean;
  onOpacity: (opacity: number) => void;
  onAlwaysOnTop: (enabled: boolean) => void;
  onHide: () => void;
}

export function TitleBar({ opacity, alwaysOnTop, onOpacity, onAlwaysOnTop, onHide }: TitleBarProps) {
  const pinLabel = alwaysOnTop ? '항상 위 끄기' : '항상 위 켜기';
  return (
    <header className="drag-handle" {...{ [DRAG_REGION_ATTRIBUTE]: 'true' }}>
      <span className="window-caption">PLUMOKI.exe</span>
      <div className="window-controls">
        <label className="opacity-control" title="앱 투명도">
          OP
          <input
            type="range"
            aria-label="앱 투명도"
            min="0.35"
            max="1"
            step="0.05"
            value={opacity}
            onChange={(event) => onOpacity(Number(event.target.value))}
          />
        </label>
        <button
          type="button"
          className="window-pin"
          title={pinLabel}
          aria-label={pinLabel}
          data-active={String(alwaysOnTop)}
          onClick={() => onAlwaysOnTop(!alwaysOnTop)}
        >
          <PixelIcon name="pin" />
        </button>
        <button type="button" className="window-hide" title="창 숨기기" aria-label="창 숨기기" onClick={onHide}>
          <PixelIcon name="close" />
        </button>
      </div>
    </header>
  );
}

export interface BubbleSpaceProps {
  bubble: BubbleController;
  onActivate: (message: BubbleMessage) => void;
}

/** The bubble row reads the bubble itself: its clock moving on redraws the bubble alone. */
export function BubbleSpace({ bubble, onActivate }: BubbleSpaceProps) {
  const message = useBubbleMessage(bubble);
  return (
    <div className="bubble-space">
      <SpeechBubble message={message} onActivate={onActivate} />
    </div>
  );
}

export interface CharacterStageProps {
  backgroundId: string;
  backgroundCatalog: BackgroundCatalog;
  serverClock: ServerClock;
  unreadCount: number;
  hasUnreadReply: boolean;
  openPanel: PanelId | null;
  /** False while the page is built without the music player: no music button then. */
  hasMusic: boolean;
  onTogglePanel: (panel: PanelId) => void;
  onOpenReply: () => void;
  /** The avatar, once it can be shown. */
  children?: ReactNode;
}

export function CharacterStage(props: CharacterStageProps) {
  const { unreadCount, openPanel, onTogglePanel } = props;
  return (
    <section className="character-stage">
      <RoomBackground backgroundId={props.backgroundId} catalog={props.backgroundCatalog} serverClock={props.serverClock} />
      <button
        type="button"
        className="floating-alerts"
        title="알림 보관함"
        aria-label={unreadCount > 0 ? `알림 보관함, 안 읽음 ${unreadCount}개` : '알림 보관함'}
        data-active={activeFlag(openPanel, 'alerts')}
        onClick={() => onTogglePanel('alerts')}
      >
        <PixelIcon name="alert" />
        {unreadCount > 0 && (
          <span className="floating-badge" aria-hidden="true">
            {Math.min(unreadCount, MAX_BADGE_COUNT)}
          </span>
        )}
      </button>
      {props.hasMusic && (
        <button
          type="button"
          className="floating-music"
          title="BGM 플레이리스트"
          aria-label="BGM 플레이리스트"
          data-active={activeFlag(openPanel, 'playlist')}
          onClick={() => onTogglePanel('playlist')}
        >
          <PixelIcon name="music" />
        </button>
      )}
      {props.hasUnreadReply && <ReplyButton onClick={props.onOpenReply} />}
      <SceneSparkles />
      {props.children}
    </section>
  );
}

export interface PixelDockProps {
  openPanel: PanelId | null;
  onTogglePanel: (panel: PanelId) => void;
  onLaunch: () => void;
}

export function PixelDock({ openPanel, onTogglePanel, onLaunch }: PixelDockProps) {
  return (
    <nav className="pixel-dock" aria-label="플루모키 메뉴">
      {DOCK_ENTRIES.map(([icon, label, title, panel]) => (
        <button
          key={icon}
          type="button"
          title={title}
          data-active={panel && activeFlag(openPanel, panel)}
          onClick={() => (panel ? onTogglePanel(panel) : onLaunch())}
        >
          <PixelIcon name={icon} />
          <span className="dock-label">{label}</span>
        </button>
      ))}
    </nav>
  );
}

export function ResizeGrip({ onPointerDown }: { onPointerDown: (event: PointerEvent) => void }) {
  return (
    <button type="button" className="resize-grip" title="창 크기 조절" aria-label="창 크기 조절" onPointerDown={onPointerDown}>
      <span />
      <span />
      <span />
    </button>
  );
}
