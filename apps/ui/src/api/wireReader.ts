// The runtime of the generated record readers (./wire/records.ts): a parsed JSON value is read
// by the rules of the back end's tree-mode record reader (keys visited in byte order, object or
// array form, required, optional and defaulted fields, enumerations and internally tagged
// enums) and refused with the back end's own text ("missing field `x`", "invalid type: string
// "a", expected u8"). A refusal is a CheckFailure naming the path where it was found; its `text`
// is the back end's message alone.
//
// One difference is left by the page's JSON parser: a whole number written with a fraction
// ("12.0") arrives as 12, so a page takes it where the back end would refuse a floating point
// value for an integer field. The back end never writes a whole number that way.
//
// Pure functions, no state.
import { CheckFailure, at, isObject } from "./readers";
import type { Reader } from "./readers";

export type { Reader };

// Field flags: DEFAULT as the tables have it (absent, the field takes the value it has in a
// record made new); OPTIONAL for a field that absent or null reads as null.
export const DEFAULT = 1;
export const OPTIONAL = 1 << 8;
// Record flags.
export const DENY_UNKNOWN_FIELDS = 1;
export const STRUCT_VARIANT = 2;
export const OBJECT_FORM_ONLY = 4;

/** A reader that also knows whether it runs inside a tagged enum's content. */
export type WireReader<T> = (value: unknown, path: string, content?: boolean) => T;

function fail(path: string, text: string, expected: string): never {
  throw new CheckFailure(path, expected, text);
}

// ---- messages -----------------------------------------------------------------------------

/** Shortest round-trip digits without an exponent, whole values ending ".0": 12.0, 0.0000001. */
export function displayFloat(value: number): string {
  if (Number.isNaN(value)) return "NaN";
  if (!Number.isFinite(value)) return value < 0 ? "-inf" : "inf";
  const sign = value < 0 || Object.is(value, -0) ? "-" : "";
  const magnitude = Math.abs(value);
  if (magnitude === 0) return `${sign}0.0`;
  const [mantissa, exp] = magnitude.toExponential().split("e");
  const digits = mantissa.replace(".", "");
  const exponent = Number(exp);
  if (exponent >= 0) {
    const whole = exponent + 1;
    if (digits.length > whole) return `${sign}${digits.slice(0, whole)}.${digits.slice(whole)}`;
    return `${sign}${digits.padEnd(whole, "0")}.0`;
  }
  return `${sign}0.${"0".repeat(-exponent - 1)}${digits}`;
}

const TWO_63 = 2 ** 63;
const TWO_64 = 2 ** 64;

/** Whether the back end's reader holds this number as an integer (it fits 64 bits, no -0). */
function isWhole(value: number): boolean {
  return Number.isInteger(value) && !Object.is(value, -0) && value >= -TWO_63 && value < TWO_64;
}

function describeText(text: string): string {
  let out = 'string "';
  for (const ch of text) {
    const code = ch.codePointAt(0)!;
    if (ch === '"') out += '\\"';
    else if (ch === "\\") out += "\\\\";
    else if (ch === "\n") out += "\\n";
    else if (ch === "\r") out += "\\r";
    else if (ch === "\t") out += "\\t";
    else if (code === 0) out += "\\0";
    else if (code < 0x20 || code === 0x7f) out += `\\u{${code.toString(16)}}`;
    else out += ch;
  }
  return `${out}"`;
}

/** What a value is, in the words of the back end's messages. */
export function describe(value: unknown): string {
  if (value === null || value === undefined) return "null";
  if (typeof value === "boolean") return `boolean \`${value}\``;
  if (typeof value === "number") {
    return isWhole(value)
      ? `integer \`${BigInt(value).toString()}\``
      : `floating point \`${displayFloat(value)}\``;
  }
  if (typeof value === "string") return describeText(value);
  if (Array.isArray(value)) return "sequence";
  return "map";
}

/** "`a`", "`a` or `b`", "one of `a`, `b`, `c`". */
function oneOf(names: readonly string[]): string {
  if (names.length === 1) return `\`${names[0]}\``;
  if (names.length === 2) return `\`${names[0]}\` or \`${names[1]}\``;
  return `one of ${names.map((n) => `\`${n}\``).join(", ")}`;
}

const invalidType = (value: unknown, expected: string) =>
  `invalid type: ${describe(value)}, expected ${expected}`;
const invalidValue = (found: string, expected: string) =>
  `invalid value: ${found}, expected ${expected}`;
const invalidLength = (length: number, expected: string) =>
  `invalid length ${length}, expected ${expected}`;
const elementsInSequence = (count: number) =>
  count === 1 ? "1 element in sequence" : `${count} elements in sequence`;
const unknownVariant = (name: string, names: readonly string[]) =>
  `unknown variant \`${name}\`, ${names.length ? `expected ${oneOf(names)}` : "there are no variants"}`;
const unknownField = (name: string, names: readonly string[]) =>
  `unknown field \`${name}\`, ${names.length ? `expected ${oneOf(names)}` : "there are no fields"}`;

/** Object keys in the order the back end visits them: by their UTF-8 bytes. */
function byteOrder(a: string, b: string): number {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) {
    let x = a.charCodeAt(i);
    let y = b.charCodeAt(i);
    if (x === y) continue;
    // UTF-16 puts U+E000..U+FFFF above the surrogates; UTF-8 (code point order) below.
    if (x >= 0xd800) x += x >= 0xe000 ? -0x800 : 0x2000;
    if (y >= 0xd800) y += y >= 0xe000 ? -0x800 : 0x2000;
    return x - y;
  }
  return a.length - b.length;
}

const sortedKeys = (object: Record<string, unknown>) => Object.keys(object).sort(byteOrder);

// ---- values -----------------------------------------------------------------------------------

export const boolean: WireReader<boolean> = (value, path) => {
  if (typeof value !== "boolean") fail(path, invalidType(value, "a boolean"), "a boolean");
  return value;
};

export const text: WireReader<string> = (value, path) => {
  if (typeof value !== "string") fail(path, invalidType(value, "a string"), "a string");
  return value;
};

export const any: WireReader<unknown> = (value) => value;

export function unsigned(name: string, max: number): WireReader<number> {
  return (value, path) => {
    if (typeof value !== "number" || !isWhole(value)) fail(path, invalidType(value, name), name);
    if (value < 0 || value > max) fail(path, invalidValue(describe(value), name), name);
    return value;
  };
}

export function signed(name: string, min: number, max: number): WireReader<number> {
  return (value, path) => {
    if (typeof value !== "number" || !isWhole(value)) fail(path, invalidType(value, name), name);
    if (value < min || value > max) fail(path, invalidValue(describe(value), name), name);
    return value;
  };
}

/** Any finite number that a single-precision float can hold. */
export const f32: WireReader<number> = (value, path) => {
  if (typeof value !== "number") fail(path, invalidType(value, "f32"), "f32");
  if (!isWhole(value) && (!Number.isFinite(value) || !Number.isFinite(Math.fround(value))))
    fail(path, invalidValue(`floating point \`${displayFloat(value)}\``, "f32"), "f32");
  return value;
};

export const f64: WireReader<number> = (value, path) => {
  if (typeof value !== "number") fail(path, invalidType(value, "f64"), "f64");
  if (!Number.isFinite(value))
    fail(path, invalidValue(`floating point \`${displayFloat(value)}\``, "f64"), "f64");
  return value;
};

/** Null (or absent) reads as null. */
export function optional<T>(item: WireReader<T>): WireReader<T | null> {
  return (value, path, content) =>
    value === null || value === undefined ? null : item(value, path, content);
}

export function list<T>(item: WireReader<T>): WireReader<T[]> {
  return (value, path, content) => {
    if (!Array.isArray(value)) fail(path, invalidType(value, "a sequence"), "a sequence");
    return value.map((element, index) => item(element, at(path, index), content));
  };
}

/**
 * A list taken as sent: only that it is a list is checked, not its elements (a hot list whose
 * reading would cost more than it guards).
 */
export function listAsSent<T>(): WireReader<T[]> {
  return (value, path) => {
    if (!Array.isArray(value)) fail(path, invalidType(value, "a sequence"), "a sequence");
    return value as T[];
  };
}

export function map<T>(item: WireReader<T>): WireReader<Record<string, T>> {
  return (value, path, content) => {
    if (!isObject(value)) fail(path, invalidType(value, "a map"), "a map");
    const out: Record<string, T> = {};
    for (const key of sortedKeys(value)) out[key] = item(value[key], at(path, key), content);
    return out;
  };
}

/** A unit enumeration: "name", or {"name": null}. */
export function enumeration<const T extends string>(...names: T[]): WireReader<T> {
  const known = names as readonly string[];
  const expected = names.map((n) => `"${n}"`).join(" or ");
  return (value, path, content) => {
    if (typeof value === "string") {
      if (!known.includes(value)) fail(path, unknownVariant(value, known), expected);
      return value as T;
    }
    if (isObject(value)) {
      const keys = Object.keys(value);
      if (keys.length !== 1)
        fail(path, invalidValue("map", "map with a single key"), "a single key");
      const name = keys[0];
      if (!known.includes(name)) fail(path, unknownVariant(name, known), expected);
      const unit = value[name];
      if (unit === null) return name as T;
      if (content && isObject(unit) && Object.keys(unit).length === 0) return name as T;
      fail(path, invalidType(unit, "unit"), "unit");
    }
    fail(path, invalidType(value, "string or map"), expected);
  };
}

// ---- records ------------------------------------------------------------------------------

/** One row of a record table: key, reader, flags, and the value a defaulted field takes. */
export type FieldRow = readonly [string, WireReader<unknown>, number?, unknown?];

/** A record's reader, with its table for the pages' own repairs. */
export type RecordReader<T> = WireReader<T> & {
  readonly recordName: string;
  readonly fields: ReadonlyMap<string, WireReader<unknown>>;
};

export function record<T>(name: string, flags: number, rows: readonly FieldRow[]): RecordReader<T> {
  const description = `${flags & STRUCT_VARIANT ? "struct variant" : "struct"} ${name}`;
  const lengthExpectation = `${description} with ${rows.length} ${rows.length === 1 ? "element" : "elements"}`;
  const names = rows.map((r) => r[0]);
  const index = new Map(rows.map((r, i) => [r[0], i]));
  const optionalField = rows.map((r) => ((r[2] ?? 0) & OPTIONAL) !== 0);
  const fallback = (i: number): unknown => {
    if (optionalField[i]) return null;
    const given = rows[i][3];
    return given === undefined ? undefined : structuredClone(given);
  };
  const defaulted = (i: number) => ((rows[i][2] ?? 0) & DEFAULT) !== 0;

  const members = (object: Record<string, unknown>, path: string, content: boolean) => {
    const out: Record<string, unknown> = {};
    const seen = new Array<boolean>(rows.length).fill(false);
    for (const key of sortedKeys(object)) {
      // A key that holds undefined is absent, as JSON would carry it.
      if (object[key] === undefined) continue;
      const i = index.get(key);
      if (i === undefined) {
        if (flags & DENY_UNKNOWN_FIELDS) fail(path, unknownField(key, names), "no such field");
        continue;
      }
      seen[i] = true;
      out[key] = rows[i][1](object[key], at(path, key), content);
    }
    for (let i = 0; i < rows.length; i++) {
      if (seen[i]) continue;
      if (optionalField[i]) out[names[i]] = null;
      else if (defaulted(i)) out[names[i]] = fallback(i);
      else fail(path, `missing field \`${names[i]}\``, `a field \`${names[i]}\``);
    }
    return ordered(out);
  };

  // Elements from `first`; how many were read.
  const elements = (items: unknown[], first: number, path: string, content: boolean) => {
    const out: Record<string, unknown> = {};
    let pos = first;
    for (let i = 0; i < rows.length; i++) {
      if (pos >= items.length) {
        if (!defaulted(i)) fail(path, invalidLength(i, lengthExpectation), lengthExpectation);
        out[names[i]] = fallback(i);
        continue;
      }
      out[names[i]] = rows[i][1](items[pos], at(path, pos), content);
      pos++;
    }
    return { value: ordered(out), consumed: pos - first };
  };

  const ordered = (out: Record<string, unknown>) => {
    const value: Record<string, unknown> = {};
    for (const key of names) value[key] = out[key];
    return value;
  };

  const reader = ((value: unknown, path: string, content = false) => {
    if (isObject(value)) return members(value, path, content);
    if (Array.isArray(value) && !(flags & OBJECT_FORM_ONLY)) {
      const read = elements(value, 0, path, content);
      if (read.consumed < value.length) {
        const expected = content ? elementsInSequence(read.consumed) : "fewer elements in array";
        fail(path, invalidLength(value.length, expected), expected);
      }
      return read.value;
    }
    fail(path, invalidType(value, description), description);
  }) as RecordReader<T>;
  return Object.assign(reader, {
    recordName: name,
    fields: new Map(rows.map((r) => [r[0], r[1]])),
    members,
    elements,
  });
}

type Inner = {
  members: (object: Record<string, unknown>, path: string, content: boolean) => object;
  elements: (
    items: unknown[],
    first: number,
    path: string,
    content: boolean,
  ) => { value: object; consumed: number };
};

/** An internally tagged enum: the tag names the variant, its fields stand beside it. */
export function tagged<T>(
  name: string,
  tagKey: string,
  variants: readonly (readonly [string, RecordReader<unknown> | null])[],
): WireReader<T> {
  const description = `internally tagged enum ${name}`;
  const tags = variants.map((v) => v[0]);
  const expected = tags.map((t) => `"${t}"`).join(" or ");
  const tagIndex = (value: unknown, path: string) => {
    if (typeof value !== "string")
      fail(path, invalidType(value, "variant identifier"), "a variant identifier");
    const i = tags.indexOf(value);
    if (i < 0) fail(path, unknownVariant(value, tags), expected);
    return i;
  };
  return (value, path) => {
    if (isObject(value)) {
      let index = -1;
      const content: Record<string, unknown> = {};
      for (const key of sortedKeys(value)) {
        if (key === tagKey) index = tagIndex(value[key], at(path, key));
        else content[key] = value[key];
      }
      if (index < 0) fail(path, `missing field \`${tagKey}\``, `a field \`${tagKey}\``);
      const layout = variants[index][1] as unknown as Inner | null;
      const fields = layout ? layout.members(content, path, true) : {};
      return { [tagKey]: tags[index], ...fields } as T;
    }
    if (Array.isArray(value)) {
      if (value.length === 0) fail(path, `missing field \`${tagKey}\``, `a field \`${tagKey}\``);
      const index = tagIndex(value[0], at(path, 0));
      const layout = variants[index][1] as unknown as Inner | null;
      const read = layout ? layout.elements(value, 1, path, true) : { value: {}, consumed: 0 };
      const rest = value.length - 1;
      if (read.consumed < rest) {
        const e = elementsInSequence(read.consumed);
        fail(path, invalidLength(rest, e), e);
      }
      return { [tagKey]: tags[index], ...read.value } as T;
    }
    fail(path, invalidType(value, description), description);
  };
}

// ---- the pages' own repairs -------------------------------------------------------------

/** The table's reader of one field, with `fallback` for a value it refuses. */
export function fieldOr<T, K extends keyof T & string>(
  rec: RecordReader<T>,
  key: K,
  fallback: T[K],
): Reader<T[K]> {
  const reader = rec.fields.get(key) as WireReader<T[K]> | undefined;
  if (!reader) throw new Error(`${rec.recordName} has no field ${key}`);
  return (value, path) => {
    try {
      return reader(value, path);
    } catch (error) {
      if (error instanceof CheckFailure) return fallback;
      throw error;
    }
  };
}

/**
 * A record read by its table after the listed fields were read by the page's own readers, which
 * repair or filter what the page has always repaired (a list that drops what does not read, a
 * field that falls back to its start value). Only the object form: anything else is refused.
 */
export function amended<T>(
  rec: RecordReader<T>,
  own: { [K in keyof T]?: Reader<T[K]> },
): Reader<T> {
  const entries = Object.entries(own) as [string, Reader<unknown>][];
  for (const [key] of entries) {
    if (!rec.fields.has(key)) throw new Error(`${rec.recordName} has no field ${key}`);
  }
  const description = `struct ${rec.recordName}`;
  return (value, path) => {
    if (!isObject(value)) fail(path, invalidType(value, description), "an object");
    const patched: Record<string, unknown> = { ...value };
    for (const [key, reader] of entries) {
      try {
        patched[key] = reader(value[key], at(path, key));
      } catch (error) {
        // An absent field the page's reader does not fill in is left to the table's rule.
        if (!(error instanceof CheckFailure) || value[key] !== undefined) throw error;
        delete patched[key];
      }
    }
    return rec(patched, path);
  };
}
