// Measures the slide on an audience page: every line of text against the stage and against
// its own box, the fit factors, the shadow, and which characters draw as a missing-glyph box.
// One expression, evaluated as is by the page test (Playwright) and after "return " by the
// end-to-end test (WebDriver), so both browsers are checked by the same code.
(() => {
  const TOLERANCE = 1;
  const stageEl = document.querySelector(".velto-audience-stage-canvas");
  if (!stageEl) return { error: "no stage on the page" };
  const stage = stageEl.getBoundingClientRect();
  const round = (r) => ({
    x: Math.round(r.left - stage.left),
    y: Math.round(r.top - stage.top),
    w: Math.round(r.width),
    h: Math.round(r.height),
  });
  const inside = (r, outer) =>
    r.left >= outer.left - TOLERANCE &&
    r.top >= outer.top - TOLERANCE &&
    r.right <= outer.right + TOLERANCE &&
    r.bottom <= outer.bottom + TOLERANCE;
  // The rectangles of every word (runs of spaces are left out: a space that hangs past the
  // end of a wrapped line draws nothing).
  const wordRects = (el) => {
    const rects = [];
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (const word of node.data.matchAll(/\S+/gu)) {
        const range = document.createRange();
        range.setStart(node, word.index);
        range.setEnd(node, word.index + word[0].length);
        for (const r of range.getClientRects()) if (r.width > 0 && r.height > 0) rects.push(r);
      }
    }
    return rects;
  };
  // Lines: distinct tops of the word rectangles.
  const lineCount = (rects) => new Set(rects.map((r) => Math.round(r.top))).size;

  // A character draws as a missing glyph when its pixels equal those of a code point that
  // no font has (U+0378 is unassigned), drawn in the same font.
  const canvas = document.createElement("canvas");
  canvas.width = 96;
  canvas.height = 96;
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  const pixels = (font, ch) => {
    ctx.clearRect(0, 0, 96, 96);
    ctx.font = font;
    ctx.fillStyle = "#000";
    ctx.textBaseline = "alphabetic";
    ctx.fillText(ch, 16, 64);
    return ctx.getImageData(0, 0, 96, 96).data;
  };
  const same = (a, b) => {
    for (let i = 3; i < a.length; i += 4) if (a[i] !== b[i]) return false;
    return true;
  };
  const missingIn = (el) => {
    const cs = getComputedStyle(el);
    const font = `${cs.fontStyle} ${cs.fontWeight} 48px ${cs.fontFamily}`;
    const tofu = pixels(font, "\u0378");
    const chars = new Set([...(el.textContent || "")].filter((c) => !/\s/u.test(c)));
    return {
      missing: [...chars].filter((c) => same(pixels(font, c), tofu)),
      // The detector can see a missing glyph: a private-use code point no font covers.
      control: same(pixels(font, "\u{10FFFD}"), tofu),
    };
  };

  const boxes = [];
  const lyric = document.querySelector(".velto-slide-lyric-text");
  if (lyric) {
    const frame = lyric.closest(".velto-audience-slide-frame");
    const glyphs = missingIn(lyric);
    const lines = wordRects(lyric);
    boxes.push({
      kind: "lyric",
      fit: frame.style.getPropertyValue("--lyric-fit") || "1",
      fontSize: getComputedStyle(lyric).fontSize,
      textShadow: getComputedStyle(lyric).textShadow,
      lines: lineCount(lines),
      outside: lines.filter((r) => !inside(r, stage)).map(round),
      bounds: round(lyric.getBoundingClientRect()),
      missing: glyphs.missing,
      control: glyphs.control,
    });
  }
  for (const content of document.querySelectorAll(".velto-pptx-content")) {
    const box = content.closest(".velto-pptx-text").getBoundingClientRect();
    const lines = wordRects(content);
    const spans = [...content.querySelectorAll("span")];
    const glyphs = spans.map(missingIn);
    boxes.push({
      kind: "scene",
      fit: content.style.getPropertyValue("--pptx-fit") || "1",
      fontSize: getComputedStyle(spans[0] || content).fontSize,
      fontFamily: getComputedStyle(spans[0] || content).fontFamily,
      lines: lineCount(lines),
      outside: lines.filter((r) => !inside(r, stage) || !inside(r, box)).map(round),
      bounds: round(content.getBoundingClientRect()),
      box: round(box),
      missing: glyphs.flatMap((g) => g.missing),
      control: glyphs.every((g) => g.control),
    });
  }
  return {
    // The stage as laid out (before the scale that fits it to the window) and as drawn.
    stage: { w: stageEl.offsetWidth, h: stageEl.offsetHeight },
    drawn: { w: Math.round(stage.width), h: Math.round(stage.height) },
    fontsLoaded: document.fonts.status === "loaded",
    boxes,
  };
})()
