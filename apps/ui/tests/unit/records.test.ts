import { describe, expect, it } from "vitest";
import {
  flag,
  listOf,
  nullable,
  number,
  oneOf,
  optional,
  orDefault,
  record,
  repairedRecord,
  text,
} from "../../src/api/records";

describe("record checks", () => {
  it.each<[string, (v: unknown) => unknown, unknown, unknown]>([
    ["text", text, "a", "a"],
    ["text refuses a number", text, 1, undefined],
    ["number", number, 1.5, 1.5],
    ["number refuses text", number, "1", undefined],
    ["number refuses NaN", number, Number.NaN, undefined],
    ["number refuses infinity", number, Number.POSITIVE_INFINITY, undefined],
    ["flag", flag, false, false],
    ["flag refuses 0", flag, 0, undefined],
    ["oneOf", oneOf("a", "b"), "b", "b"],
    ["oneOf refuses another text", oneOf("a", "b"), "c", undefined],
    ["optional reads null as null", optional(text), null, null],
    ["optional reads a missing value as null", optional(text), undefined, null],
    ["optional still checks a value", optional(text), 5, undefined],
    ["nullable reads null as null", nullable(text), null, null],
    ["nullable refuses a missing value", nullable(text), undefined, undefined],
    ["orDefault", orDefault(number, 7), "x", 7],
    ["listOf drops the items that fail", listOf(number), [1, "2", 3, null], [1, 3]],
    ["listOf refuses what is no list", listOf(number), { 0: 1 }, undefined],
  ])("%s", (_name, check, value, expected) => {
    expect(check(value)).toEqual(expected);
  });

  it("keeps a record's known fields only and refuses it when one field fails", () => {
    const point = record<{ x: number; label: string | null }>({ x: number, label: optional(text) });
    expect(point({ x: 1, extra: true })).toEqual({ x: 1, label: null });
    expect(point({ x: "1", label: "a" })).toBeUndefined();
    expect(point([1])).toBeUndefined();
    expect(point(null)).toBeUndefined();
  });

  it("repairs a record field by field from its defaults", () => {
    const defaults = { size: 4, color: "#fff" };
    const style = repairedRecord<typeof defaults>({ size: number, color: text }, defaults);
    expect(style({ size: "big", color: "#000", other: 1 })).toEqual({ size: 4, color: "#000" });
    expect(style("style")).toBe(defaults);
  });
});
