import { describe, expect, it } from 'vitest';
import { BUILT_IN_LINES, idleLinesFromDialogue, pickTapLine, timeOfDayLines } from './speechLines';

const DAWN = ['아직 안 잔 거야? 조금은 쉬어도 괜찮아.', '새벽 공기가 조용해서 좋다…'];
const MORNING = ['좋은 아침! 오늘도 같이 시작하자.', '아침 햇살이 반짝반짝해!'];
const AFTERNOON = ['오후도 천천히, 우리 페이스로 하자.', '잠깐 스트레칭 할까?'];
const EVENING = ['오늘 하루도 수고했어!', '저녁이다. 포근하게 쉬어 가자.'];
const NIGHT = ['늦은 밤이야. 내가 조용히 옆에 있을게.', '오늘 하루, 잘 버텨어!'];
const SPRING = ['봄바람이 살랑살랑해. 꽃구경 가고 싶다!', '새로 시작하기 좋은 계절이야.'];
const SUMMER = ['여름엔 시원한 BGM이 딱이야!', '더위 먹지 않게 물 꼭 챙겨!'];
const AUTUMN = ['가을 하늘이 픽셀처럼 맑아.', '포근한 음악이 잘 어울리는 계절이야.'];
const WINTER = ['추우니까 따뜻하게 입어!', '겨울 밤은 별이 더 반짝이는 것 같아.'];

describe('timeOfDayLines', () => {
  it.each([
    [0, 0, DAWN],
    [5, 59, DAWN],
    [6, 0, MORNING],
    [11, 59, MORNING],
    [12, 0, AFTERNOON],
    [16, 59, AFTERNOON],
    [17, 0, EVENING],
    [21, 59, EVENING],
    [22, 0, NIGHT],
    [23, 59, NIGHT],
  ])('at %s:%s', (hour, minute, period) => {
    expect(timeOfDayLines(new Date(2026, 3, 10, hour, minute)).slice(0, 2)).toEqual(period);
  });

  it.each([
    [1, WINTER],
    [2, WINTER],
    [3, SPRING],
    [5, SPRING],
    [6, SUMMER],
    [8, SUMMER],
    [9, AUTUMN],
    [11, AUTUMN],
    [12, WINTER],
  ])('in month %s', (month, lines) => {
    expect(timeOfDayLines(new Date(2026, month - 1, 1, 12)).slice(2)).toEqual(lines);
  });

  it('gives the dawn and summer lines at 03:00 in July, night and winter at 22:00 in December', () => {
    expect(timeOfDayLines(new Date(2026, 6, 15, 3, 0))).toEqual([...DAWN, ...SUMMER]);
    expect(timeOfDayLines(new Date(2026, 11, 15, 22, 0))).toEqual([...NIGHT, ...WINTER]);
  });

  it('writes the ellipsis as the single character U+2026', () => {
    const all = [...BUILT_IN_LINES, ...DAWN];
    expect(all.filter((line) => line.includes('\u2026'))).toHaveLength(3);
    expect(all.some((line) => line.includes('...'))).toBe(false);
    expect(timeOfDayLines(new Date(2026, 0, 1, 1))[1]).toBe('새벽 공기가 조용해서 좋다\u2026');
  });
});

describe('idleLinesFromDialogue', () => {
  it('adds the speech lines after the built-in ones, each once', () => {
    const lines = idleLinesFromDialogue([
      { kind: 'speech', content: '오늘은 뭘 할까?' },
      { kind: 'greeting', content: '안녕!' },
      { kind: 'speech', content: '같이 놀자!' },
      { kind: 'speech', content: '같이 놀자!' },
      { kind: 'speech', content: 42 },
    ]);
    expect(lines).toEqual([...BUILT_IN_LINES, '같이 놀자!']);
  });

  it('keeps the built-in lines for an answer without entries', () => {
    expect(idleLinesFromDialogue(undefined)).toEqual(BUILT_IN_LINES);
  });
});

describe('pickTapLine', () => {
  it('never shows the same line twice in a row', () => {
    const at = new Date(2026, 0, 1, 10);
    let last: string | null = null;
    // A random source stuck at one value would repeat a line if the last one were not excluded.
    for (const value of [0, 0, 0, 0.999, 0.999, 0.5, 0.5]) {
      const line = pickTapLine(['하나'], last, at, () => value);
      expect(line).not.toBe(last);
      last = line;
    }
  });

  it('chooses among idle and time-of-day lines without duplicates', () => {
    const at = new Date(2026, 6, 1, 3);
    const seen = new Set<string>();
    const idle = [...BUILT_IN_LINES, DAWN[0]];
    const count = BUILT_IN_LINES.length + DAWN.length + SUMMER.length;
    for (let i = 0; i < count; i += 1) seen.add(pickTapLine(idle, null, at, () => i / count));
    expect(seen).toEqual(new Set([...BUILT_IN_LINES, ...DAWN, ...SUMMER]));
  });
});
