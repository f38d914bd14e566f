// The pages' side of the shared case table (tests/wire/cases.json): the generated readers take
// and refuse each case as the back end's tables do (app/schema/tests/wire_cases_test.cpp runs
// the same table), with the same text.
import { describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { CheckFailure } from "../../src/api/readers";
import * as records from "../../src/api/wire/records";
import { describe as describeValue, displayFloat } from "../../src/api/wireReader";

interface Case {
  name: string;
  record: string;
  value: unknown;
  error: string | null;
  read?: unknown;
}

const file = JSON.parse(readFileSync(join(__dirname, "../wire/cases.json"), "utf8")) as {
  cases: Case[];
};

const readers = records as unknown as Record<string, (value: unknown, path: string) => unknown>;

function outcome(c: Case): { read?: unknown; error?: string } {
  const reader = readers[c.record];
  if (typeof reader !== "function") throw new Error(`no generated reader ${c.record}`);
  try {
    return { read: reader(c.value, "") };
  } catch (error) {
    if (error instanceof CheckFailure) return { error: error.text };
    throw error;
  }
}

describe("generated readers against the shared cases", () => {
  it.each(file.cases.map((c) => [c.name, c] as const))("%s", (_name, c) => {
    const got = outcome(c);
    if (c.error === null) {
      expect(got.error).toBeUndefined();
      if (c.read !== undefined) expect(got.read).toEqual(c.read);
    } else {
      expect(got.error).toBe(c.error);
    }
  });
});

describe("values in the back end's words", () => {
  it.each<[number, string]>([
    [12, "12.0"],
    [0.1, "0.1"],
    [1e21, "1000000000000000000000.0"],
    [1.5e-7, "0.00000015"],
    [-2.25, "-2.25"],
    [-0, "-0.0"],
  ])("displays %d as %s", (value, shown) => {
    expect(displayFloat(value)).toBe(shown);
  });

  it.each<[unknown, string]>([
    [null, "null"],
    [true, "boolean `true`"],
    [-3, "integer `-3`"],
    [2 ** 53, "integer `9007199254740992`"],
    [2 ** 64, "floating point `18446744073709552000.0`"],
    ["a\nb", 'string "a\\nb"'],
    [[1], "sequence"],
    [{}, "map"],
  ])("describes %j", (value, words) => {
    expect(describeValue(value)).toBe(words);
  });
});
