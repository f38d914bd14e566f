// Font stacks of slide text. Every stack ends in one fallback chain that covers the
// scripts a congregation may sing in, so no glyph draws as an empty box: the shipped
// faces cover Latin, Cyrillic and Greek; after them come the system faces for CJK,
// Korean, Arabic, Hebrew and the Indic and South-East Asian scripts (Windows names,
// then the Noto faces that the Linux install script adds). Pure functions.

/** Script fallbacks, tried glyph by glyph after a stack's own faces. */
export const SCRIPT_FALLBACKS: readonly string[] = Object.freeze([
  '"Segoe UI"',
  '"Microsoft YaHei"',
  '"Malgun Gothic"',
  '"Yu Gothic"',
  '"Nirmala UI"',
  '"Leelawadee UI"',
  '"Noto Sans"',
  '"Noto Sans CJK SC"',
  '"Noto Sans CJK KR"',
  '"Noto Sans CJK JP"',
  '"Noto Sans Arabic"',
  '"Noto Sans Hebrew"',
  '"Noto Sans Devanagari"',
  '"Noto Sans Thai"',
]);

const CHAIN = SCRIPT_FALLBACKS.join(", ");

/** A stack of the given faces, the script fallbacks and a generic family. */
export function withScriptFallbacks(
  faces: string,
  generic: "sans-serif" | "serif" | "monospace" = "sans-serif",
): string {
  const system = generic === "sans-serif" ? "system-ui, " : "";
  return `${faces}, ${CHAIN}, ${system}${generic}`;
}

/** A family name as a CSS string: quoted, with quotes, backslashes and control characters made harmless. */
export function quoteFamily(name: string): string {
  // eslint-disable-next-line no-control-regex
  const clean = name.replace(/[\u0000-\u001f\u007f]/g, "").trim();
  return `"${clean.replace(/\\/g, "\\\\").replace(/"/g, '\\"')}"`;
}

interface SceneFace {
  /** Faces tried in order: the named font, then what stands in for it. */
  faces: string;
  generic: "sans-serif" | "serif" | "monospace";
}

// Names a deck or scene may carry, with the shipped face or the metric-compatible
// stand-in (same advance widths, so lines break where the author saw them break)
// that draws them where the named font is missing.
const SCENE_FACES: Readonly<Record<string, SceneFace>> = Object.freeze({
  inter: { faces: '"Inter Variable", Inter', generic: "sans-serif" },
  "inter variable": { faces: '"Inter Variable", Inter', generic: "sans-serif" },
  "source sans 3": { faces: '"Source Sans 3"', generic: "sans-serif" },
  "source sans pro": { faces: '"Source Sans Pro", "Source Sans 3"', generic: "sans-serif" },
  montserrat: { faces: "Montserrat", generic: "sans-serif" },
  lato: { faces: "Lato", generic: "sans-serif" },
  "open sans": { faces: '"Open Sans"', generic: "sans-serif" },
  calibri: { faces: "Calibri, Carlito", generic: "sans-serif" },
  cambria: { faces: "Cambria, Caladea", generic: "serif" },
  arial: { faces: 'Arial, "Liberation Sans", Arimo', generic: "sans-serif" },
  helvetica: { faces: 'Helvetica, Arial, "Liberation Sans", Arimo', generic: "sans-serif" },
  "times new roman": { faces: '"Times New Roman", "Liberation Serif", Tinos', generic: "serif" },
  times: { faces: 'Times, "Times New Roman", "Liberation Serif", Tinos', generic: "serif" },
  "courier new": { faces: '"Courier New", "Liberation Mono", Cousine', generic: "monospace" },
  courier: { faces: 'Courier, "Courier New", "Liberation Mono", Cousine', generic: "monospace" },
  georgia: { faces: "Georgia, Gelasio", generic: "serif" },
});

const SERIF_NAMES = /garamond|palatino|rockwell|book antiqua|baskerville|bodoni|serif$|roman$/i;
const MONO_NAMES = /consolas|mono|courier|menlo/i;

/** The stack that draws a font family named in a scene run; none for a run without a name. */
export function sceneFontStack(family: string | null | undefined): string | undefined {
  if (typeof family !== "string") return undefined;
  const name = family.trim();
  if (name === "") return undefined;
  const known = SCENE_FACES[name.toLowerCase()];
  if (known) return withScriptFallbacks(known.faces, known.generic);
  const generic = MONO_NAMES.test(name)
    ? "monospace"
    : SERIF_NAMES.test(name) && !/sans/i.test(name)
      ? "serif"
      : "sans-serif";
  return withScriptFallbacks(quoteFamily(name), generic);
}
