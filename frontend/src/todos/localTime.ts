// Local date and time texts of the to-do forms ("YYYY-MM-DD", "HH:MM") and the local
// calendar arithmetic behind due times.

/** The largest distance from the epoch, in ms, that a JavaScript date can hold. */
export const MAX_TIME_MS = 8.64e15;

export function isRepresentableTime(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value) && Math.abs(value) <= MAX_TIME_MS;
}

function pad(value: number, width = 2): string {
  return String(value).padStart(width, '0');
}

export interface LocalDateTimeParts {
  date: string;
  time: string;
}

export function localDateTimeParts(time: number = Date.now()): LocalDateTimeParts {
  const at = new Date(time);
  if (Number.isNaN(at.getTime())) return { date: '', time: '' };
  return {
    date: `${pad(at.getFullYear(), 4)}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`,
    time: `${pad(at.getHours())}:${pad(at.getMinutes())}`,
  };
}

const DATE_TEXT = /^(\d{4})-(\d{2})-(\d{2})$/;
const TIME_TEXT = /^(\d{2}):(\d{2})$/;

function daysInMonth(year: number, month: number): number {
  const probe = new Date(0);
  probe.setUTCFullYear(year, month, 0);
  return probe.getUTCDate();
}

/**
 * The local date-time of a date text and a time text (seconds 0) in ms since the epoch, or
 * null when they do not name one. A wall time skipped by a clock change moves forward, as the
 * platform's own reading of a local date-time does.
 */
export function parseLocalDateTime(date: string, time: string): number | null {
  const dateMatch = DATE_TEXT.exec(date);
  const timeMatch = TIME_TEXT.exec(time);
  if (!dateMatch || !timeMatch) return null;
  const [year, month, day] = dateMatch.slice(1).map(Number);
  const [hours, minutes] = timeMatch.slice(1).map(Number);
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  if (hours > 23 || minutes > 59) return null;
  const at = new Date(2000, 0, 1, 0, 0, 0, 0);
  at.setFullYear(year, month - 1, day);
  at.setHours(hours, minutes, 0, 0);
  const value = at.getTime();
  return Number.isFinite(value) ? value : null;
}

/** 23:59:59.999 local time of the day that holds `time`. */
export function endOfLocalDay(time: number): number {
  const at = new Date(time);
  at.setHours(23, 59, 59, 999);
  return at.getTime();
}

/** A count of local calendar days, comparable between two times. */
export function localDayNumber(time: number): number {
  const at = new Date(time);
  const utc = new Date(0);
  utc.setUTCFullYear(at.getFullYear(), at.getMonth(), at.getDate());
  return Math.round(utc.getTime() / 86_400_000);
}

/** `time` moved by whole local calendar days, keeping its local time of day. */
export function addLocalDays(time: number, days: number): number {
  const at = new Date(time);
  at.setDate(at.getDate() + days);
  return at.getTime();
}
