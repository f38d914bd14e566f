// Benchmark: the console's library panel over a library of 10,000 songs, in headless
// Debian Chromium on the built pages with the shell's bridge mocked (the mock searches
// the generated library the way the back end does: every word a prefix of a word of
// the title or artist). Typed one key at a time, each key's search answer must be on
// screen within 100 ms (p95); scrolling draws the rows the list is scrolled to.
//
// Figures, per keystroke: "answer → painted" (the search answer in the page to the
// first frame that shows it), "key → painted" (includes the store's fixed 200 ms pause
// after the last key, which is by design), "key → field painted" (the typed letter on
// screen); and the frame interval while scrolling through the whole list.
// Run by scripts/run-bench.sh (make bench); VELTO_UI_DIST names the built pages.
// Exits 77 when Chromium or the pages are missing.
import { createServer } from "node:http";
import { existsSync, readFileSync, statSync } from "node:fs";
import { dirname, extname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { emptyProgram, startAnswers } from "./fixtures.mjs";
import { skipTour } from "./rig.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const dist = resolve(process.env.VELTO_UI_DIST || join(here, "../../dist"));
const CHROMIUM = "/usr/bin/chromium";
const SONGS = 10000;
const TARGET_MS = 100;
const START = startAnswers(emptyProgram("Bench"), "X");

if (!existsSync(CHROMIUM) || !existsSync(join(dist, "index.html"))) {
  console.log(`library bench skipped: needs ${CHROMIUM} and the built pages in ${dist}`);
  process.exit(77);
}
const { chromium } = await import("playwright-core");

const TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".woff2": "font/woff2",
  ".svg": "image/svg+xml",
  ".png": "image/png",
};
const server = createServer((req, res) => {
  const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
  const file = normalize(join(dist, path === "/" ? "index.html" : path));
  if (!file.startsWith(dist) || !existsSync(file) || !statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
  res.end(readFileSync(file));
});
await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
const origin = `http://127.0.0.1:${server.address().port}`;

// The page side: a generated library and a bridge that searches it; `start` (records from
// fixtures.mjs) answers the console's start-up. Runs in the page before its scripts.
function installBridge({ count, start }) {
  const words = [
    "Amazing",
    "Grace",
    "Holy",
    "Lord",
    "Praise",
    "Glory",
    "King",
    "Light",
    "River",
    "Mercy",
    "Shepherd",
    "Morning",
    "Star",
    "Faithful",
    "Great",
    "Love",
    "Spirit",
    "Rock",
    "Hope",
    "Peace",
  ];
  const songs = [];
  for (let i = 0; i < count; i += 1) {
    const title = `${words[i % 20]} ${words[(i * 7 + 3) % 20]} ${words[(i * 13 + 5) % 20]} ${i}`;
    songs.push({ id: `s${i}`, title, artist: i % 3 === 0 ? `Writer ${i % 97}` : null });
  }
  const bench = { songs, searches: [] };
  window.__bench = bench;
  const search = (query) => {
    const terms = query.toLowerCase().split(/\s+/).filter(Boolean);
    return songs.filter((s) => {
      const hay = `${s.title} ${s.artist ?? ""}`.toLowerCase().split(/\s+/);
      return terms.every((t) => hay.some((w) => w.startsWith(t)));
    });
  };
  const answers = {
    ...start,
    library_list_songs: () => songs,
    library_search_songs: (args) => {
      const query = args.request.query;
      const found = search(query);
      bench.searches.push({
        query,
        answeredAt: performance.now(),
        count: found.length,
        first: found[0]?.id ?? null,
      });
      return found;
    },
  };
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

const browser = await chromium.launch({
  executablePath: CHROMIUM,
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run"],
});
let failed = false;
try {
  const context = await browser.newContext({
    viewport: { width: 1366, height: 768 },
    deviceScaleFactor: 1,
  });
  const page = await context.newPage();
  await skipTour(page);
  await page.addInitScript(installBridge, { count: SONGS, start: START });
  await page.goto(`${origin}/index.html`);
  await page.locator(".vt-splash").waitFor({ state: "detached", timeout: 30000 });
  await page.getByRole("tab", { name: /^Library/ }).click();
  const list = page.getByRole("list", { name: "Songs" });
  await page.waitForFunction(
    (n) => document.querySelector('[aria-label="Songs"]')?.dataset.songCount === String(n),
    SONGS,
    { timeout: 30000 },
  );
  const rendered = await list.getByRole("listitem").count();
  console.log(`library of ${SONGS} songs: ${rendered} rows in the page`);

  // Watches every frame: when the list first shows the newest answer, notes the frame after.
  await page.evaluate(() => {
    const b = window.__bench;
    b.painted = [];
    const tick = () => {
      const last = b.searches[b.searches.length - 1];
      if (last && !last.paintedAt) {
        const el = document.querySelector('[aria-label="Songs"]');
        const first = el?.querySelector("[data-song-id]")?.dataset.songId ?? null;
        if (el && el.dataset.songCount === String(last.count) && first === last.first) {
          last.shownAt = performance.now();
          requestAnimationFrame(() => {
            last.paintedAt = performance.now();
          });
        }
      }
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });

  const field = page.getByRole("searchbox", { name: "Search library" });
  const queries = ["grace", "lord mer", "shepherd 12", "writer 4"];
  const answerToPaint = [];
  const keyToPaint = [];
  const keyToEcho = [];
  for (const query of queries) {
    await field.fill("");
    await page.waitForTimeout(400);
    for (const ch of query) {
      await page.evaluate(() => {
        // The key's own time in the page (not the test driver's): the keydown event.
        const b = window.__bench;
        b.keyAt = null;
        b.echoAt = null;
        const input = document.querySelector('input[aria-label="Search library"]');
        const want = input.value.length + 1;
        input.addEventListener(
          "keydown",
          () => {
            b.keyAt = performance.now();
            const watch = () => {
              if (input.value.length >= want)
                requestAnimationFrame(() => (b.echoAt = performance.now()));
              else requestAnimationFrame(watch);
            };
            requestAnimationFrame(watch);
          },
          { once: true, capture: true },
        );
      });
      const before = await page.evaluate(() => window.__bench.searches.length);
      await field.press(ch === " " ? "Space" : ch);
      await page.waitForFunction(
        (n) => {
          const s = window.__bench.searches;
          return s.length > n && s[s.length - 1].paintedAt;
        },
        before,
        { timeout: 10000 },
      );
      const s = await page.evaluate(() => {
        const b = window.__bench;
        return { ...b.searches[b.searches.length - 1], keyAt: b.keyAt, echoAt: b.echoAt };
      });
      answerToPaint.push(s.paintedAt - s.answeredAt);
      keyToPaint.push(s.paintedAt - s.keyAt);
      if (s.echoAt) keyToEcho.push(s.echoAt - s.keyAt);
      await page.waitForTimeout(50);
    }
  }
  const p95 = pct(answerToPaint, 95);
  console.log(`keystrokes: ${answerToPaint.length} (queries: ${queries.join(", ")})`);
  console.log(
    `answer → painted: p50 ${fmt(pct(answerToPaint, 50))}, p95 ${fmt(p95)}, max ${fmt(Math.max(...answerToPaint))}`,
  );
  console.log(
    `key → painted (with the 200 ms pause): p50 ${fmt(pct(keyToPaint, 50))}, p95 ${fmt(pct(keyToPaint, 95))}`,
  );
  console.log(
    `key → field painted: p50 ${fmt(pct(keyToEcho, 50))}, p95 ${fmt(pct(keyToEcho, 95))}`,
  );

  // Scroll through the whole unfiltered list, one jump per frame.
  await field.fill("");
  await page.waitForFunction(
    (n) => document.querySelector('[aria-label="Songs"]')?.dataset.songCount === String(n),
    SONGS,
    { timeout: 10000 },
  );
  const scroll = await page.evaluate(async () => {
    const el = document.querySelector('[aria-label="Songs"]');
    const frames = [];
    let blank = 0;
    let last = performance.now();
    for (let i = 0; i < 240; i += 1) {
      el.scrollTop = (el.scrollHeight - el.clientHeight) * (i / 239);
      await new Promise((ok) => requestAnimationFrame(ok));
      const now = performance.now();
      frames.push(now - last);
      last = now;
      const box = el.getBoundingClientRect();
      const hit = document.elementFromPoint(box.left + 40, box.top + box.height / 2);
      if (!hit?.closest("[data-song-id]")) blank += 1;
    }
    return { frames, blank, height: el.scrollHeight };
  });
  console.log(
    `scrolling ${SONGS} rows (${scroll.height} px) in 240 jumps: frame p50 ${fmt(pct(scroll.frames, 50))}, p95 ${fmt(pct(scroll.frames, 95))}; frames with no row under the pointer: ${scroll.blank}`,
  );
  if (p95 > TARGET_MS) {
    console.log(`FAIL: answer → painted p95 ${fmt(p95)} is over ${TARGET_MS} ms`);
    failed = true;
  }
  await context.close();
} finally {
  await browser.close();
  server.close();
}
process.exit(failed ? 1 : 0);
