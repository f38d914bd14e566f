// Readers of the records that reach the pages from outside (command results, events, the LAN
// feed): each takes a value and gives the record, or throws a CheckFailure naming the place and
// what was expected there. A record is described once, as a table of its fields' readers, and
// keeps only those fields. Every page reads a record with the same reader, so no two pages can
// take the same payload differently. Pure functions, no state.

/**
 * A value that failed its check: where, what was expected there, and the words of the refusal
 * (the back end's own text for a record read by a generated reader, else "expected …").
 */
export class CheckFailure extends Error {
  readonly text: string;
  constructor(
    readonly path: string,
    readonly expected: string,
    text?: string,
  ) {
    const words = text ?? `expected ${expected}`;
    super(`${path || "value"}: ${words}`);
    this.text = words;
  }
}

/** Reads a value or throws a CheckFailure naming the path. */
export type Reader<T> = (value: unknown, path: string) => T;

export type Checked<T> = { ok: true; value: T } | { ok: false; error: CheckFailure };

export function check<T>(value: unknown, reader: Reader<T>): Checked<T> {
  try {
    return { ok: true, value: reader(value, "") };
  } catch (error) {
    if (error instanceof CheckFailure) return { ok: false, error };
    throw error;
  }
}

/** The checked value, or undefined when it fails. */
export function readOr<T>(value: unknown, reader: Reader<T>): T | undefined {
  const checked = check(value, reader);
  return checked.ok ? checked.value : undefined;
}

/** A plain object (not null, not a list). */
export const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** The path of a member: "a.b", "a[2]". */
export const at = (path: string, key: string | number) =>
  typeof key === "number" ? `${path}[${key}]` : path ? `${path}.${key}` : key;

// ---- primitives -------------------------------------------------------------

export const text: Reader<string> = (value, path) => {
  if (typeof value !== "string") throw new CheckFailure(path, "a text");
  return value;
};

export const finite: Reader<number> = (value, path) => {
  if (typeof value !== "number" || !Number.isFinite(value))
    throw new CheckFailure(path, "a finite number");
  return value;
};

/** A whole number ≥ 0 (counters, indices, sizes). */
export const count: Reader<number> = (value, path) => {
  if (typeof value !== "number" || !Number.isInteger(value) || value < 0)
    throw new CheckFailure(path, "a whole number ≥ 0");
  return value;
};

/** A whole number of either sign (times, offsets). */
export const integer: Reader<number> = (value, path) => {
  if (typeof value !== "number" || !Number.isInteger(value))
    throw new CheckFailure(path, "a whole number");
  return value;
};

export const flag: Reader<boolean> = (value, path) => {
  if (typeof value !== "boolean") throw new CheckFailure(path, "true or false");
  return value;
};

/** Absent and null read as null; anything else must pass `reader`. */
export function optional<T>(reader: Reader<T>): Reader<T | null> {
  return (value, path) => (value === null || value === undefined ? null : reader(value, path));
}

/** The reader's value, or `fallback` when the value fails. */
export function orElse<T>(reader: Reader<T>, fallback: T): Reader<T> {
  return (value, path) => {
    try {
      return reader(value, path);
    } catch (error) {
      if (error instanceof CheckFailure) return fallback;
      throw error;
    }
  };
}

/** A list whose every element passes. */
export function listOf<T>(reader: Reader<T>): Reader<T[]> {
  return (value, path) => {
    if (!Array.isArray(value)) throw new CheckFailure(path, "a list");
    return value.map((item, index) => reader(item, at(path, index)));
  };
}

/** A list of the elements that pass; the others are dropped. */
export function listKeeping<T>(reader: Reader<T>): Reader<T[]> {
  return (value, path) => {
    if (!Array.isArray(value)) throw new CheckFailure(path, "a list");
    const out: T[] = [];
    value.forEach((item, index) => {
      try {
        out.push(reader(item, at(path, index)));
      } catch (error) {
        if (!(error instanceof CheckFailure)) throw error;
      }
    });
    return out;
  };
}

/** The elements that pass, or none when the value is no list at all. */
export function keptOrNone<T>(reader: Reader<T>): Reader<T[]> {
  return orElse(listKeeping(reader), []);
}

export type Fields<T> = { [K in keyof T]-?: Reader<T[K]> };

/** An object with exactly the listed fields, each read by its reader. */
export function record<T>(fields: Fields<T>): Reader<T> {
  return (value, path) => {
    if (!isObject(value)) throw new CheckFailure(path, "an object");
    const out = {} as T;
    for (const key of Object.keys(fields) as Array<keyof T & string>) {
      out[key] = fields[key](value[key], at(path, key));
    }
    return out;
  };
}

export function oneOf<const T extends string>(...choices: T[]): Reader<T> {
  return (value, path) => {
    if (typeof value !== "string" || !(choices as string[]).includes(value))
      throw new CheckFailure(path, choices.map((c) => `"${c}"`).join(" or "));
    return value as T;
  };
}
