// The avatar's lines: five built-in ones, the service's extra speech lines, and two lines each
// for the time of day and the season.
import type { DialogueEntry } from '../service/wire';

export const BUILT_IN_LINES: readonly string[] = [
  '배에서 꼬르륵… 밥을 조금만 줘!',
  '아직 배가 많이 불러. 잠깐 쉬자!',
  '오늘은 포근한 베개가 생각나…',
  '건강이 조금 걱정돼. 천천히 돌봐 줘.',
  '오늘은 뭘 할까?',
];

const FALLBACK_TAP_LINE = '오늘은 뭘 할까?';

export type DayPeriod = 'dawn' | 'morning' | 'afternoon' | 'evening' | 'night';
export type Season = 'spring' | 'summer' | 'autumn' | 'winter';

const PERIOD_LINES: Readonly<Record<DayPeriod, readonly string[]>> = {
  dawn: ['아직 안 잔 거야? 조금은 쉬어도 괜찮아.', '새벽 공기가 조용해서 좋다…'],
  morning: ['좋은 아침! 오늘도 같이 시작하자.', '아침 햇살이 반짝반짝해!'],
  afternoon: ['오후도 천천히, 우리 페이스로 하자.', '잠깐 스트레칭 할까?'],
  evening: ['오늘 하루도 수고했어!', '저녁이다. 포근하게 쉬어 가자.'],
  night: ['늦은 밤이야. 내가 조용히 옆에 있을게.', '오늘 하루, 잘 버텨어!'],
};

const SEASON_LINES: Readonly<Record<Season, readonly string[]>> = {
  spring: ['봄바람이 살랑살랑해. 꽃구경 가고 싶다!', '새로 시작하기 좋은 계절이야.'],
  summer: ['여름엔 시원한 BGM이 딱이야!', '더위 먹지 않게 물 꼭 챙겨!'],
  autumn: ['가을 하늘이 픽셀처럼 맑아.', '포근한 음악이 잘 어울리는 계절이야.'],
  winter: ['추우니까 따뜻하게 입어!', '겨울 밤은 별이 더 반짝이는 것 같아.'],
};

export function dayPeriod(date: Date): DayPeriod {
  const hour = date.getHours();
  if (hour < 6) return 'dawn';
  if (hour < 12) return 'morning';
  if (hour < 17) return 'afternoon';
  if (hour < 22) return 'evening';
  return 'night';
}

export function season(date: Date): Season {
  const month = date.getMonth() + 1;
  if (month >= 3 && month <= 5) return 'spring';
  if (month >= 6 && month <= 8) return 'summer';
  if (month >= 9 && month <= 11) return 'autumn';
  return 'winter';
}

/** The period's two lines followed by the season's two lines, by local time. */
export function timeOfDayLines(date: Date | number = Date.now()): string[] {
  const at = new Date(date);
  return [...PERIOD_LINES[dayPeriod(at)], ...SEASON_LINES[season(at)]];
}

/** The lists joined in order, each line once (first occurrence kept). */
export function uniqueLines(...lists: readonly (readonly string[])[]): string[] {
  return [...new Set(lists.flat())];
}

/** Built-in lines followed by the dialogue answer's speech lines, without duplicates. */
export function idleLinesFromDialogue(entries: readonly DialogueEntry[] | unknown): string[] {
  const extra = Array.isArray(entries)
    ? entries
        .filter(
          (entry): entry is DialogueEntry =>
            typeof entry === 'object' && entry !== null && (entry as DialogueEntry).kind === 'speech',
        )
        .map((entry) => entry.content)
        // A malformed entry must not put a non-text or an empty line into the bubble.
        .filter((content): content is string => typeof content === 'string' && content.trim() !== '')
    : [];
  return uniqueLines(BUILT_IN_LINES, extra);
}

/**
 * A tap line chosen uniformly at random from the idle and time-of-day lines, never the last
 * one shown when there is another to choose. `random` returns a number in [0, 1).
 */
export function pickTapLine(
  idleLines: readonly string[],
  lastTapLine: string | null,
  now: Date | number,
  random: () => number = Math.random,
): string {
  const lines = uniqueLines(idleLines, timeOfDayLines(now));
  const candidates = lines.length > 1 ? lines.filter((line) => line !== lastTapLine) : lines;
  if (candidates.length === 0) return FALLBACK_TAP_LINE;
  const index = Math.min(candidates.length - 1, Math.max(0, Math.floor(random() * candidates.length)));
  return candidates[index];
}
