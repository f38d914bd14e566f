// Checks for records that come from outside (events, command results): each check gives the
// value when it has the expected shape, else undefined. Records are checked field by field and
// keep only their known fields; lists keep the items that pass and drop the others one by one.
// Pure functions, no state.

/** The value when it has the expected shape, else undefined. */
export type Check<T> = (value: unknown) => T | undefined;

export const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

export const text: Check<string> = (value) => (typeof value === "string" ? value : undefined);

/** A finite number (JSON has no other, but a page may be handed anything). */
export const number: Check<number> = (value) =>
  typeof value === "number" && Number.isFinite(value) ? value : undefined;

export const flag: Check<boolean> = (value) => (typeof value === "boolean" ? value : undefined);

/** One of the given texts. */
export function oneOf<T extends string>(...allowed: readonly T[]): Check<T> {
  return (value) =>
    typeof value === "string" && (allowed as readonly string[]).includes(value)
      ? (value as T)
      : undefined;
}

/** A value that may be missing or null (both read as null); any other value must pass `check`. */
export function optional<T>(check: Check<T>): Check<T | null> {
  return (value) => (value === undefined || value === null ? null : check(value));
}

/** null, or a value that passes `check`; a missing value does not pass. */
export function nullable<T>(check: Check<T>): Check<T | null> {
  return (value) => (value === null ? null : check(value));
}

/** `check`'s value, or `fallback` when the value does not pass. */
export function orDefault<T>(check: Check<T>, fallback: T): Check<T> {
  return (value) => {
    const checked = check(value);
    return checked === undefined ? fallback : checked;
  };
}

/** A list: the items that pass `check`, in order; a value that is no list does not pass. */
export function listOf<T>(check: Check<T>): Check<T[]> {
  return (value) => {
    if (!Array.isArray(value)) return undefined;
    const out: T[] = [];
    for (const item of value) {
      const checked = check(item);
      if (checked !== undefined) out.push(checked);
    }
    return out;
  };
}

export type Fields<T> = { [K in keyof T]-?: Check<T[K]> };

/** A record whose every field passes its check; it holds the checked fields only. */
export function record<T>(fields: Fields<T>): Check<T> {
  return (value) => {
    if (!isPlainObject(value)) return undefined;
    const out: Record<string, unknown> = {};
    for (const key of Object.keys(fields) as Array<keyof T & string>) {
      const checked = fields[key](value[key]);
      if (checked === undefined) return undefined;
      out[key] = checked;
    }
    return out as T;
  };
}

/**
 * A record repaired field by field: each field that does not pass its check takes the value of
 * `defaults`. Anything that is no record gives `defaults` itself.
 */
export function repairedRecord<T extends object>(
  fields: Fields<T>,
  defaults: T,
): (value: unknown) => T {
  return (value) => {
    if (!isPlainObject(value)) return defaults;
    const out: Record<string, unknown> = {};
    for (const key of Object.keys(fields) as Array<keyof T & string>) {
      const checked = fields[key](value[key]);
      out[key] = checked === undefined ? defaults[key] : checked;
    }
    return out as T;
  };
}
