// Failures of the always-on-top command that come after the window's flag was already set: only
// saving the window layout went wrong. The shell writes these sentences in src/lib/layout/;
// layoutSaveErrors.test.ts checks that both sides hold the same ones, byte for byte.

export const LAYOUT_SAVE_ERRORS: readonly string[] = [
  '창 배치 저장 위치를 찾지 못했어요.',
  '창 배치 저장 폴더를 만들지 못했어요.',
  '창 배치 저장소를 잠금 수 없어요.',
  '창 배치를 저장할 형식을 만들지 못했어요.',
  '창 배치를 저장하지 못했어요.',
  '창 위치를 읽지 못했어요.',
  '창 크기를 읽지 못했어요.',
];

const layoutSaveErrors = new Set(LAYOUT_SAVE_ERRORS);

/** True when the failure left the window with the new flag (only the layout save failed). */
export function windowFlagWasApplied(error: unknown): boolean {
  return error instanceof Error && layoutSaveErrors.has(error.message);
}
