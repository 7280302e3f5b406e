// Memos and sticky notes: the store shared by every window, the panel, the note view.

export { capacityState, type CapacityLevel, type CapacityState } from '../lists/capacity';
export { createLocalId, type LocalIdSource } from '../lists/localId';
export {
  deriveMemoList,
  isMemoColor,
  loadMemos,
  MEMO_COLOR_LABELS,
  MEMO_COLORS,
  MEMO_LIMIT,
  MEMO_TEXT_LIMIT,
  memoCapacity,
  mergeMemos,
  parseMemoList,
  readMemo,
  replaceMemos,
  saveMemos,
  updateMemo,
  type Memo,
  type MemoColor,
  type MemoListResult,
  type MemoPatch,
} from './memoStore';
export { createMemoReloader, mergeReloadedMemos, type MemoReloader, type RetiredMemos } from './memoReload';
export { MemoPanel, type MemoPanelProps } from './MemoPanel';
export { openSticky, STICKY_OPEN_FAILED_TEXT, type OpenStickyDeps, type StickyBubbleMessage } from './openSticky';
export { DRAG_REGION_ATTRIBUTE, StickyNoteView, type StickyNoteViewProps } from './StickyNoteView';
