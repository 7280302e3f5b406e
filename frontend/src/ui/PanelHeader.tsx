// The sticky header of a panel: its title, an optional count and the close button.

export interface PanelHeaderProps {
  title: string;
  /** Shown beside the title when given. */
  count?: string | number;
  closeLabel: string;
  onClose: () => void;
}

export function PanelHeader({ title, count, closeLabel, onClose }: PanelHeaderProps) {
  return (
    <header className="panel-header">
      <h2>{title}</h2>
      {count !== undefined && <span className="panel-count">{count}</span>}
      <button type="button" className="panel-close" aria-label={closeLabel} onClick={onClose}>
        ×
      </button>
    </header>
  );
}
