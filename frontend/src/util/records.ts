// Checks for values read back from JSON (page storage, backup files, the service's answers),
// which may hold anything.

/** A plain object: not null and not an array. */
export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function isFiniteNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/** A point in time as stored: finite milliseconds since the epoch, not before it. */
export function isTime(value: unknown): value is number {
  return isFiniteNumber(value) && value >= 0;
}

/** One of the listed strings, e.g. a known colour or mode. */
export function isOneOf<T extends string>(values: readonly T[], value: unknown): value is T {
  return typeof value === 'string' && (values as readonly string[]).includes(value);
}

/** The table's own entry under the key; never one inherited from Object.prototype. */
export function ownEntry<T>(table: Readonly<Record<string, T>> | undefined, key: string): T | undefined {
  return table && Object.hasOwn(table, key) ? table[key] : undefined;
}
