/* global document, getComputedStyle, NodeFilter */
// Measures the slide on an audience page against a case of slides.json: every word against
// the stage and its own box, the fit factors, the shadow, the scene sizes, and which
// characters draw as a missing-glyph box. One function expression, called with the case in
// the page by the page test (Playwright) and by the end-to-end test (WebDriver), so both
// browsers are checked by the same code. Answers the measurements and a list of problems.
// eslint-disable-next-line @typescript-eslint/no-unused-expressions
(c) => {
  const TOLERANCE = 1;
  const stageEl = document.querySelector(".velto-audience-stage-canvas");
  if (!stageEl) return { boxes: [], problems: ["no stage on the page"] };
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
  const probed = {
    // The stage as laid out (before the scale that fits it to the window) and as drawn.
    stage: { w: stageEl.offsetWidth, h: stageEl.offsetHeight },
    drawn: { w: Math.round(stage.width), h: Math.round(stage.height) },
    fontsLoaded: document.fonts.status === "loaded",
    boxes,
  };
  probed.problems = problemsOf(c, probed);
  return probed;

  function problemsOf(c, probed) {
    const problems = [];
    if (probed.boxes.length === 0) problems.push("no text drawn");
    for (const [i, box] of probed.boxes.entries()) {
      const at = `${box.kind} box ${i}`;
      if (box.outside.length > 0)
        problems.push(
          `${at}: ${box.outside.length} word(s) outside ${JSON.stringify(box.outside)}`,
        );
      if (box.missing.length > 0) problems.push(`${at}: missing glyphs ${box.missing.join(" ")}`);
      if (!box.control) problems.push(`${at}: the missing-glyph probe cannot see a missing glyph`);
    }
    const lyric = probed.boxes.find((b) => b.kind === "lyric");
    if (lyric && c.fits === true && lyric.fit !== "1")
      problems.push(`text that fits was shrunk (fit ${lyric.fit})`);
    if (lyric && c.fits === false && !(Number(lyric.fit) < 1))
      problems.push(`overflowing text was not shrunk (fit ${lyric.fit})`);
    if (lyric && c.lines !== undefined && lyric.lines !== c.lines)
      problems.push(`drawn in ${lyric.lines} lines, not ${c.lines}`);
    if (lyric && c.style && c.style.shadowEnabled === false && lyric.textShadow !== "none")
      problems.push(`shadow off still draws ${lyric.textShadow}`);
    const scene = c.over && c.over.scene;
    if (scene) {
      const scaled = probed.boxes.filter((b) => b.kind === "scene");
      if (c.fits === false && !scaled.some((b) => Number(b.fit) < 1))
        problems.push("no scene box was shrunk");
      // A run of p points is p × fontScale pixels of a 720-pixel-high slide, at any stage size.
      const runs = scene.elements.map((e) => e.paragraphs[0].runs[0]);
      for (const [i, box] of scaled.entries()) {
        const expected = (runs[i].fontSizePt * scene.fontScale) / 720;
        const drawn = parseFloat(box.fontSize) / Number(box.fit) / probed.stage.h;
        if (Math.abs(drawn - expected) > expected * 0.01)
          problems.push(`scene box ${i} draws ${drawn.toFixed(4)} of the stage, not ${expected}`);
      }
    }
    return problems;
  }
};
