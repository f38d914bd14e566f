import { describe, expect, it } from "vitest";
import { quoteFamily, sceneFontStack } from "../../src/render/fontStacks";

const first = (stack: string | undefined) => stack?.split(", ").slice(0, 3).join(", ");
const generic = (stack: string | undefined) => stack?.split(", ").at(-1);

describe("scene font names", () => {
  it.each([
    // the shipped faces, whatever name the scene uses for them
    ["Inter", '"Inter Variable", Inter, "Segoe UI"', "sans-serif"],
    ["inter variable", '"Inter Variable", Inter, "Segoe UI"', "sans-serif"],
    ["Open Sans", '"Open Sans", "Segoe UI", "Microsoft YaHei"', "sans-serif"],
    // metric-compatible stand-ins where the named font is missing
    ["Georgia", 'Georgia, Gelasio, "Segoe UI"', "serif"],
    ["Calibri", 'Calibri, Carlito, "Segoe UI"', "sans-serif"],
    ["Cambria", 'Cambria, Caladea, "Segoe UI"', "serif"],
    ["Arial", 'Arial, "Liberation Sans", Arimo', "sans-serif"],
    ["Times New Roman", '"Times New Roman", "Liberation Serif", Tinos', "serif"],
    ["Courier New", '"Courier New", "Liberation Mono", Cousine', "monospace"],
    // other names are tried as given, with a generic family of their kind
    ["Garamond", '"Garamond", "Segoe UI", "Microsoft YaHei"', "serif"],
    ["Consolas", '"Consolas", "Segoe UI", "Microsoft YaHei"', "monospace"],
    ["PT Sans", '"PT Sans", "Segoe UI", "Microsoft YaHei"', "sans-serif"],
    ["Noto Serif", '"Noto Serif", "Segoe UI", "Microsoft YaHei"', "serif"],
  ])("%s draws with %s … %s", (name, faces, kind) => {
    const stack = sceneFontStack(name);
    expect(first(stack)).toBe(faces);
    expect(generic(stack)).toBe(kind);
    expect(stack).toContain('"Noto Sans CJK KR", "Noto Sans CJK JP", "Noto Sans Arabic"');
  });

  it("leaves a run without a name to the scene's font", () => {
    expect(sceneFontStack(undefined)).toBeUndefined();
    expect(sceneFontStack(null)).toBeUndefined();
    expect(sceneFontStack("  ")).toBeUndefined();
  });

  it("keeps a name from a deck a single quoted family", () => {
    expect(quoteFamily('My "Font", serif\\')).toBe('"My \\"Font\\", serif\\\\"');
    expect(quoteFamily("Bad\nName")).toBe('"BadName"');
    expect(sceneFontStack('x", monospace; color: red')).toMatch(
      /^"x\\", monospace; color: red", "Segoe UI", /,
    );
  });
});
