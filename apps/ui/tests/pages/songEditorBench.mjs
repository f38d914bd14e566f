// Benchmark: typing in the song editor after a 5,000-line paste, in headless Debian Chromium
// on the built pages with the shell's bridge mocked. The mock previews lyrics the way the back
// end does (stanzas split at empty lines, cut into slides of the chosen number of lines; a text
// of more than 20,000 characters is refused, so its preview is empty).
//
// Two pastes: 5,000 short lines that stay within the 20,000-character limit (a preview of
// 2,500 slides) and 5,000 lines of a hymn that go far over it. After each, keys are typed one
// at a time, 300 ms apart, so that the preview (250 ms after the last change) is asked and
// drawn again between two keys. Figure per key: "key → shown", from the key's keydown in the
// page to the first frame after the field holds the typed letter. Target: p95 under 50 ms.
// Run by scripts/run-bench.sh (make bench); VELTO_UI_DIST names the built pages.
// Exits 77 when Chromium or the pages are missing.
import { existsSync } from "node:fs";
import { join } from "node:path";
import { emptyProgram, lyricsConfig, settings, startAnswers } from "./fixtures.mjs";
import { CHROMIUM, SKIP, dist, launchChromium, serveDist, skipTour } from "./rig.mjs";

// VELTO_SONG_BENCH_LINES pastes fewer lines (a shorter run to compare with).
const LINES = Number(process.env.VELTO_SONG_BENCH_LINES) || 5000;
const KEYS = 24;
const SPACING_MS = Number(process.env.VELTO_SONG_BENCH_SPACING) || 300;
const TARGET_MS = 50;
const START = {
  ...startAnswers(emptyProgram("Bench"), "X"),
  settings_get: settings,
  lyrics_config_get: lyricsConfig(false),
};

if (!existsSync(CHROMIUM) || !existsSync(join(dist, "index.html"))) {
  console.log(`song editor bench skipped: needs ${CHROMIUM} and the built pages in ${dist}`);
  process.exit(SKIP);
}

// The page side: a console on an empty program whose back end previews lyrics; `start` answers
// the console's start-up (records from fixtures.mjs).
function installBridge(start) {
  // Groups under "[Name]" headers; stanzas split at empty lines; slides of n lines.
  const preview = ({ request }) => {
    const { lyrics, linesPerSlide } = request;
    window.__bench.previews += 1;
    if ([...lyrics.trim()].length > 20000)
      throw "validation failed: lyrics must be at most 20000 characters";
    const groups = [];
    let open = null;
    const close = () => {
      if (!open) return;
      const slides = [];
      for (const block of open.lines.join("\n").split("\n\n")) {
        const lines = block
          .split("\n")
          .map((l) => l.trim())
          .filter(Boolean);
        for (let i = 0; i < lines.length; i += linesPerSlide)
          slides.push(lines.slice(i, i + linesPerSlide).join("\n"));
      }
      if (slides.length)
        groups.push({ id: "", name: open.name, color: "#B45309", slideTexts: slides });
      open = null;
    };
    for (const line of lyrics.replace(/\r\n/g, "\n").split("\n")) {
      if (line.startsWith("[") && line.endsWith("]")) {
        close();
        open = { name: line.slice(1, -1).trim() || "Section", lines: [] };
      } else if (open) open.lines.push(line);
      else if (line.trim()) open = { name: "Verse 1", lines: [line] };
    }
    close();
    return groups;
  };
  const answers = {
    ...start,
    library_list_songs: [],
    library_preview_lyrics: preview,
  };
  window.__bench = { previews: 0 };
  const own = (result) => async () => result;
  window.__VELTO__ = Object.freeze({
    inside: true,
    label: "operator",
    invoke: async (cmd, args) => {
      const a = answers[cmd];
      return typeof a === "function" ? a(args ?? {}) : (a ?? null);
    },
    listen: async () => async () => undefined,
    emit: async () => undefined,
    window: Object.freeze({
      restoreState: own(),
      saveState: own(),
      innerSize: own({ width: 1366, height: 768 }),
      isVisible: own(true),
      show: own(),
      hide: own(),
      setSize: own(),
      setTitle: own(),
      close: own(),
    }),
  });
}

const pct = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
};
const fmt = (v) => `${v.toFixed(1)} ms`;

const hymn = [
  "Amazing grace how sweet the sound",
  "That saved a wretch like me",
  "I once was lost but now am found",
  "Was blind but now I see",
];
const PASTES = [
  {
    name: "a short song (the same page's pace with a preview of 4 slides)",
    lyrics: Array.from({ length: 8 }, (_, i) => hymn[i % 4]).join("\n"),
  },
  {
    name: `${LINES} short lines within the limit`,
    lyrics: Array.from({ length: LINES }, (_, i) => (i % 2 ? "ah" : "la")).join("\n"),
  },
  {
    name: `${LINES} hymn lines over the limit`,
    lyrics: Array.from({ length: LINES }, (_, i) => hymn[i % 4]).join("\n"),
  },
];

const { server, origin } = await serveDist();
const browser = await launchChromium();
let failed = false;
try {
  for (const paste of PASTES) {
    const context = await browser.newContext({
      viewport: { width: 1366, height: 768 },
      deviceScaleFactor: 1,
    });
    try {
      const page = await context.newPage();
      await skipTour(page);
      await page.addInitScript(installBridge, START);
      await page.goto(`${origin}/index.html`);
      await page.locator(".vt-splash").waitFor({ state: "detached", timeout: 30000 });
      await page.getByRole("tab", { name: /^Library/ }).click();
      await page.getByRole("button", { name: "New Song" }).click();
      const field = page.locator("#song-lyrics");
      await field.waitFor({ timeout: 10000 });
      // The paste: the whole text at once, as the field reports a paste to the page.
      const previews = await page.evaluate(() => window.__bench.previews);
      const pasted = Date.now();
      await page.evaluate((lyrics) => {
        // The field takes a whole text through `value`, its caret left at the end.
        const area = document.querySelector("#song-lyrics");
        area.focus();
        area.value = lyrics;
      }, paste.lyrics);
      await page.waitForFunction((n) => window.__bench.previews > n, previews, { timeout: 60000 });
      // The preview's answer drawn (or the empty preview kept) before typing starts.
      await page.waitForTimeout(500);
      await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok))));
      const settled = Date.now() - pasted;
      const keyToShown = [];
      for (let k = 0; k < KEYS; k += 1) {
        await page.evaluate(() => {
          const b = window.__bench;
          b.keyAt = null;
          b.shownAt = null;
          const input = document.querySelector("#song-lyrics");
          const want = input.value.length + 1;
          input.addEventListener(
            "keydown",
            () => {
              b.keyAt = performance.now();
              const watch = () => {
                if (input.value.length >= want)
                  requestAnimationFrame(() => (b.shownAt = performance.now()));
                else requestAnimationFrame(watch);
              };
              requestAnimationFrame(watch);
            },
            { once: true, capture: true },
          );
        });
        await field.press(k % 5 === 4 ? "Enter" : "x");
        await page.waitForFunction(() => window.__bench.shownAt !== null, null, { timeout: 30000 });
        const t = await page.evaluate(() => window.__bench.shownAt - window.__bench.keyAt);
        keyToShown.push(t);
        await page.waitForTimeout(SPACING_MS);
      }
      const slides = await page
        .locator('[aria-label="Live slide preview"] [data-slide-flat-index]')
        .count();
      const p95 = pct(keyToShown, 95);
      console.log(
        `${paste.name} (${paste.lyrics.length} characters, preview of ${slides} slides, drawn ${settled} ms after the paste):`,
      );
      console.log(
        `  key → shown, ${KEYS} keys ${SPACING_MS} ms apart: p50 ${fmt(pct(keyToShown, 50))}, p95 ${fmt(p95)}, max ${fmt(Math.max(...keyToShown))}`,
      );
      const message = await page
        .locator("#song-lyrics-limit")
        .textContent()
        .catch(() => null);
      if (message) console.log(`  beside the field: ${message}`);
      if (p95 > TARGET_MS) {
        console.log(`  FAIL: key → shown p95 ${fmt(p95)} is over ${TARGET_MS} ms`);
        failed = true;
      }
    } catch (error) {
      console.log(`${paste.name}: FAIL: ${String(error).split("\n")[0]}`);
      failed = true;
    }
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}
process.exit(failed ? 1 : 0);
