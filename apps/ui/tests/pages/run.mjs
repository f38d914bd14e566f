// Page tests: the built pages served on loopback under the shell's content
// security policy, driven in headless Debian Chromium with the shell's page
// bridge mocked. Exits 77 (skipped) only when /usr/bin/chromium is absent.
//
// VELTO_UI_DIST names the built pages (CTest passes the build tree's); without it
// the pages are apps/ui/dist, built here when missing. Screenshots go to
// VELTO_UI_SCREENSHOTS, else tests/pages/screenshots.
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { decodePng } from "./png.mjs";
import {
  CHROMIUM,
  POLICY,
  SKIP,
  assert,
  dist,
  launchChromium,
  serveDist,
  shotsDir,
  skipTour,
  testRunner,
  uiRoot,
} from "./rig.mjs";
import { runConsolePageTests } from "./console.mjs";
import { audienceView, presetBackground } from "./fixtures.mjs";
import { runConsoleLayerKeyTests } from "./consoleLayers.mjs";
import { runConsoleOutcomeTests } from "./consoleOutcomes.mjs";
import { runConsoleOutputPageTests } from "./consoleOutput.mjs";
import { runEditorPageTests } from "./editors.mjs";
import { runLanPanelTests } from "./lanPanels.mjs";
import { runStageLookBiblePageTests } from "./stageLookBible.mjs";
import { runStageBackgroundTests } from "./stageBackgrounds.mjs";
import { runStageTextTests } from "./stageText.mjs";

// Generous waits: CTest runs these beside the native tests on small machines.
const WAIT = 15000;

// With a nonce in style-src the browser ignores 'unsafe-inline' (the console page's case):
// style attributes in markup are refused, styles set from script still apply.
const STRICT_POLICY = POLICY.replace(
  "style-src 'self' 'unsafe-inline'",
  "style-src 'self' 'unsafe-inline' 'nonce-1234567890'",
);

if (!existsSync(CHROMIUM)) {
  console.log(`page tests skipped: ${CHROMIUM} is not installed`);
  process.exit(SKIP);
}

if (!existsSync(join(dist, "audience.html")) && process.env.VELTO_UI_DIST) {
  console.error(`page tests: ${dist} holds no built pages; build them first (cmake --build)`);
  process.exit(1);
}
if (!existsSync(join(dist, "audience.html"))) {
  console.log("page tests: dist/ missing, building the pages");
  execFileSync("npx", ["--no-install", "vite", "build", "--logLevel", "warn"], {
    cwd: uiRoot,
    stdio: "inherit",
  });
}

// The mocked page bridge: records calls, keeps handlers, lets the test push events. `setup` is
// the window label, or {label, answers}: answers maps a command to its result, or to
// {__error: value} for a rejection; the test may change them later (window.__veltoTest.answers).
function bridgeMock(setup) {
  const { label, answers = {} } = typeof setup === "string" ? { label: setup } : setup;
  const calls = [];
  const handlers = new Map();
  const violations = [];
  document.addEventListener("securitypolicyviolation", (e) =>
    violations.push(`${e.violatedDirective} ${e.blockedURI}`),
  );
  window.__veltoTest = {
    calls,
    emits: [],
    violations,
    answers,
    push(event, payload) {
      for (const h of handlers.get(event) ?? []) h({ event, id: 1, payload });
    },
    listening(event) {
      return (handlers.get(event)?.size ?? 0) > 0;
    },
  };
  let visible = false;
  const own =
    (name, result) =>
    async (...args) => {
      calls.push({ cmd: `window:${name}`, args });
      return typeof result === "function" ? result(...args) : result;
    };
  window.__VELTO__ = Object.freeze({
    inside: true,
    label,
    invoke: async (cmd, args) => {
      calls.push({ cmd, args: args ?? {} });
      const answer = window.__veltoTest.answers[cmd];
      if (answer && typeof answer === "object" && "__error" in answer) throw answer.__error;
      // A function (set by a test from inside the page) answers from the arguments.
      if (typeof answer === "function") return answer(args ?? {});
      return answer ?? null;
    },
    listen: async (event, handler) => {
      calls.push({ cmd: "listen", args: { event } });
      if (!handlers.has(event)) handlers.set(event, new Set());
      handlers.get(event).add(handler);
      return async () => handlers.get(event).delete(handler);
    },
    emit: async (event, payload) => {
      window.__veltoTest.emits.push({ event, payload });
    },
    window: Object.freeze({
      restoreState: own("restoreState"),
      saveState: own("saveState"),
      innerSize: own("innerSize", { width: 1366, height: 768 }),
      isVisible: own("isVisible", () => visible),
      show: own("show", () => {
        visible = true;
      }),
      hide: own("hide", () => {
        visible = false;
      }),
      setSize: own("setSize"),
      setTitle: own("setTitle"),
      close: own("close"),
    }),
  });
}

// VELTO_PAGE_TESTS=<text> runs only the tests whose name holds that text.
const {
  test,
  results,
  failed: failedCount,
} = testRunner({
  only: process.env.VELTO_PAGE_TESTS || "",
});

const slide = audienceView;

mkdirSync(shotsDir, { recursive: true });
const { server, origin } = await serveDist((url) =>
  url.searchParams.has("strict") ? STRICT_POLICY : POLICY,
);
const browser = await launchChromium();

async function openPage(
  file,
  {
    label = "audience-0",
    width = 1920,
    height = 1080,
    inside = true,
    answers,
    reducedMotion,
    firstRun = false,
  } = {},
) {
  const context = await browser.newContext({
    viewport: { width, height },
    deviceScaleFactor: 1,
    ...(reducedMotion ? { reducedMotion } : {}),
  });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => {
    if (m.type() === "error") errors.push(m.text());
  });
  if (inside) await page.addInitScript(bridgeMock, answers ? { label, answers } : label);
  // The walkthrough tour opens over a console that has never run; the tests of other views
  // start on a console whose operator has seen it.
  if (!firstRun) await skipTour(page);
  await page.goto(`${origin}/${file}`);
  return { page, context, errors };
}

async function stageBox(page) {
  return page.locator(".velto-stage-frame").boundingBox();
}

async function pushAudience(page, payload) {
  await page.waitForFunction(() => window.__veltoTest.listening("live://audience"));
  await page.evaluate((p) => window.__veltoTest.push("live://audience", p), payload);
}

async function shot(page, name) {
  const file = join(shotsDir, `${name}.png`);
  const png = await page.screenshot({ path: file });
  return decodePng(png);
}

await test("audience page waits for a slide, then draws the pushed slide, then pure black on blackout", async () => {
  const { page, context, errors } = await openPage("audience.html");
  await page.getByText("Waiting for slide").waitFor({ timeout: WAIT });
  await page.waitForFunction(() =>
    window.__veltoTest.calls.some((c) => c.cmd === "system_audience_ready"),
  );
  const order = await page.evaluate(() =>
    window.__veltoTest.calls.map((c) => (c.cmd === "listen" ? `listen ${c.args.event}` : c.cmd)),
  );
  assert(
    JSON.stringify(order) ===
      JSON.stringify([
        "listen live://audience",
        "listen live://video-mute",
        "listen live://take",
        "system_audience_ready",
      ]),
    `start-up calls were ${JSON.stringify(order)}`,
  );
  await page.evaluate(() => document.fonts.ready);
  await shot(page, "audience-waiting");

  await pushAudience(page, slide());
  await page.locator(".velto-slide-lyric-text").waitFor({ timeout: WAIT });
  assert(
    (await page.getByText("Waiting for slide").count()) === 0,
    "waiting mark still shown with a slide",
  );
  await page.evaluate(() => document.fonts.ready);
  const loaded = await page.evaluate(() =>
    [...document.fonts].filter((f) => f.status === "loaded").map((f) => f.family),
  );
  assert(
    loaded.some((f) => f.replace(/"/g, "") === "Inter Variable"),
    `Inter not loaded: ${loaded.join(", ")}`,
  );
  const family = await page
    .locator(".velto-slide-lyric-text")
    .evaluate((p) => getComputedStyle(p).fontFamily);
  assert(family.startsWith('"Inter Variable"'), `lyric font ${family}`);
  const box = await stageBox(page);
  assert(
    Math.abs(box.width - 1920) < 1 && Math.abs(box.height - 1080) < 1,
    `stage ${box.width}x${box.height}`,
  );
  const text = await page.locator(".velto-slide-lyric-text").boundingBox();
  assert(
    text.x >= box.x &&
      text.y >= box.y &&
      text.x + text.width <= box.x + box.width &&
      text.y + text.height <= box.y + box.height,
    "lyric text clipped by the stage",
  );
  const lit = await shot(page, "audience-slide");
  assert(lit.width === 1920 && lit.height === 1080, "screenshot size");
  assert(lit.maxChannel() > 200, "slide shows no bright text");

  await pushAudience(page, slide({ blackout: true, seq: 2 }));
  await page.locator("[data-blackout]").waitFor({ timeout: WAIT });
  const dark = await shot(page, "audience-blackout");
  assert(dark.maxChannel() === 0, `blackout is not pure black (max channel ${dark.maxChannel()})`);
  assert((await page.locator("body").innerText()).trim() === "", "blackout shows text");

  await pushAudience(page, slide({ seq: 3, slideCleared: true }));
  await page.getByText("Waiting for slide").waitFor({ timeout: WAIT });
  const violations = await page.evaluate(() => window.__veltoTest.violations);
  assert(violations.length === 0, `policy violations: ${violations.join("; ")}`);
  assert(errors.length === 0, `page errors: ${errors.join("; ")}`);
  await context.close();
});

await test("audience stage keeps 16:9 centred in a square window, with overlays and text styles", async () => {
  const { page, context } = await openPage("audience.html", { width: 1000, height: 1000 });
  await pushAudience(
    page,
    slide({
      text: "hello WORLD\nsecond line",
      textStyle: {
        ...slide().textStyle,
        style: {
          ...slide().textStyle.style,
          textCase: "title",
          boxEnabled: true,
          outlineEnabled: true,
          glowEnabled: true,
          fontId: "montserrat",
          weight: 700,
        },
      },
      overlays: [
        {
          id: "o1",
          name: "Text",
          kind: "text",
          enabled: true,
          xPct: 2,
          yPct: 4,
          wPct: 30,
          hPct: 10,
          opacity: 100,
          text: "Welcome",
          backgroundColor: "#f59e0b",
          backgroundOpacity: 80,
          align: "left",
        },
      ],
    }),
  );
  await page.getByText("Hello World").waitFor({ timeout: WAIT });
  await page.getByText("Welcome").waitFor({ timeout: WAIT });
  await page.evaluate(() => document.fonts.ready);
  const box = await stageBox(page);
  assert(
    Math.abs(box.width - 1000) < 1 && Math.abs(box.height - 562.5) < 1,
    `stage ${box.width}x${box.height}`,
  );
  assert(Math.abs(box.y - (1000 - 562.5) / 2) < 1, `stage not centred: y=${box.y}`);
  const montserrat = await page.evaluate(() => document.fonts.check('700 20px "Montserrat"'));
  assert(montserrat, "Montserrat 700 not available");
  await shot(page, "audience-square-styled");
  await context.close();
});

await test("a PPTX scene shrinks overflowing text to fit its box", async () => {
  const { page, context, errors } = await openPage("audience.html");
  const long =
    "This sentence is far too long to fit into the small text box at its full size. ".repeat(4);
  await pushAudience(
    page,
    slide({
      text: "",
      scene: {
        backgroundColor: "#1e3a5f",
        fontScale: null,
        elements: [
          {
            kind: "shape",
            xPct: 10,
            yPct: 10,
            wPct: 30,
            hPct: 20,
            fillColor: "#ffffff",
            verticalAlign: "center",
            paragraphs: [
              {
                align: "center",
                runs: [{ text: long, fontSizePt: 40, bold: true, italic: false, color: "#111111" }],
              },
            ],
          },
          {
            kind: "shape",
            xPct: 50,
            yPct: 50,
            wPct: 40,
            hPct: 30,
            fillColor: null,
            paragraphs: [
              {
                align: "left",
                bullet: "•",
                runs: [
                  { text: "Short", fontSizePt: 24, bold: false, italic: false, color: "#ffffff" },
                ],
              },
            ],
          },
        ],
      },
    }),
  );
  await page.locator(".velto-pptx-content").first().waitFor({ timeout: WAIT });
  const fits = await page.$$eval(".velto-pptx-text", (boxes) =>
    boxes.map((box) => {
      const content = box.querySelector(".velto-pptx-content");
      const column = content.parentElement;
      const cs = getComputedStyle(column);
      const availH = box.clientHeight - parseFloat(cs.paddingTop) - parseFloat(cs.paddingBottom);
      return {
        fit: content.style.getPropertyValue("--pptx-fit"),
        height: content.offsetHeight,
        availH,
      };
    }),
  );
  assert(Number(fits[0].fit) < 1 && Number(fits[0].fit) >= 0.25, `long text fit ${fits[0].fit}`);
  assert(
    fits[0].height <= fits[0].availH + 1,
    `long text still overflows: ${fits[0].height} > ${fits[0].availH}`,
  );
  assert(fits[1].fit === "1", `short text fit ${fits[1].fit}`);
  await shot(page, "audience-pptx");
  assert(errors.length === 0, `page errors: ${errors.join("; ")}`);
  await context.close();
});

await test("reduced motion stills every wash, orb, leak and grain", async () => {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 720 },
    reducedMotion: "reduce",
  });
  const page = await context.newPage();
  await page.addInitScript(bridgeMock, "audience-0");
  await page.goto(`${origin}/audience.html`);
  await pushAudience(
    page,
    slide({
      background: {
        ...slide().background,
        background: presetBackground("aurora", { dim: 40 }),
      },
    }),
  );
  await page.locator(".velto-fx-orb-a").waitFor({ state: "attached", timeout: WAIT });
  const names = await page.$$eval(
    ".velto-bg-aurora, .velto-fx-orb, .velto-fx-leak, .velto-fx-grain",
    (els) => els.map((e) => getComputedStyle(e).animationName),
  );
  assert(
    names.length === 6 && names.every((n) => n === "none"),
    `animations under reduced motion: ${names.join(",")}`,
  );
  const dim = await page.locator(".velto-bg-dim").evaluate((e) => getComputedStyle(e).opacity);
  assert(dim === "0.4", `dim opacity ${dim}`);
  await context.close();

  const moving = await openPage("audience.html", { width: 1280, height: 720 });
  await pushAudience(
    moving.page,
    slide({
      background: {
        ...slide().background,
        background: presetBackground("aurora"),
      },
    }),
  );
  await moving.page.locator(".velto-fx-orb-a").waitFor({ state: "attached", timeout: WAIT });
  const running = await moving.page.$eval(
    ".velto-fx-orb-a",
    (e) => getComputedStyle(e).animationName,
  );
  assert(running === "velto-fx-orb-a", `orb animation ${running}`);
  await moving.page.$eval(".velto-stage-root", (e) => e.setAttribute("data-animate-fx", "0"));
  const stopped = await moving.page.$eval(
    ".velto-fx-orb-a",
    (e) => getComputedStyle(e).animationName,
  );
  assert(stopped === "none", `orb animation with effects off ${stopped}`);
  await moving.context.close();
});

await test("every background preset draws its own wash", async () => {
  const { page, context, errors } = await openPage("audience.html", { width: 640, height: 360 });
  const seen = new Set();
  for (const ref of [
    "void",
    "navy",
    "signal",
    "mist",
    "aurora",
    "ember",
    "dawn",
    "ocean",
    "black",
    "white",
  ]) {
    await pushAudience(
      page,
      slide({
        text: ref,
        background: {
          ...slide().background,
          background: presetBackground(ref),
        },
      }),
    );
    await page.getByText(ref, { exact: true }).waitFor({ timeout: WAIT });
    const wash = await page.$eval(
      ".velto-bg-blur",
      (e) =>
        `${e.className} ${getComputedStyle(e).backgroundImage.slice(0, 60)} ${getComputedStyle(e).backgroundColor}`,
    );
    seen.add(wash);
    await page.screenshot({ path: join(shotsDir, `preset-${ref}.png`) });
  }
  assert(seen.size === 10, `presets drew ${seen.size} distinct washes`);
  const colour = await (async () => {
    await pushAudience(
      page,
      slide({
        text: "colour",
        background: {
          ...slide().background,
          background: { kind: "color", ref: "#7f1d1d", dim: 0, blur: 12, fit: "cover" },
        },
      }),
    );
    await page.getByText("colour", { exact: true }).waitFor({ timeout: WAIT });
    return page.$eval(".velto-bg-blur", (e) => [
      getComputedStyle(e).backgroundColor,
      getComputedStyle(e).filter,
    ]);
  })();
  assert(
    colour[0] === "rgb(127, 29, 29)" && colour[1] === "none",
    `colour background ${colour.join(" ")}`,
  );
  assert(errors.length === 0, `page errors: ${errors.join("; ")}`);
  await context.close();
});

await runStageBackgroundTests({ test, assert, browser, origin, bridgeMock, shotsDir, WAIT });
await runStageTextTests({ test, assert, openPage, shot, WAIT });

await test("media addresses reach the page in the media scheme form", async () => {
  const { page, context } = await openPage("audience.html", { width: 1280, height: 720 });
  await pushAudience(
    page,
    slide({
      text: "[Image]",
      background: {
        background: { kind: "media", ref: "m1", dim: 0, blur: 0, fit: "contain" },
        mediaUrl: "http://velto-media.localhost/m1",
        mediaKind: "image",
        source: "song",
      },
      overlays: [
        {
          id: "o",
          name: "Logo",
          kind: "image",
          enabled: true,
          xPct: 80,
          yPct: 80,
          wPct: 15,
          hPct: 15,
          opacity: 100,
          mediaId: "logo",
          mediaUrl: "http://velto-media.localhost/logo",
        },
      ],
    }),
  );
  await page.locator("img").first().waitFor({ state: "attached", timeout: WAIT });
  const sources = await page.$$eval("img", (imgs) => imgs.map((i) => i.getAttribute("src")));
  assert(
    JSON.stringify(sources) ===
      JSON.stringify(["velto-media://localhost/m1", "velto-media://localhost/logo"]),
    `image sources ${JSON.stringify(sources)}`,
  );
  assert(
    (await page.getByText("Waiting for slide").count()) === 0,
    "waiting mark over a media slide",
  );
  const violations = await page.evaluate(() => window.__veltoTest.violations);
  assert(violations.length === 0, `policy violations: ${violations.join("; ")}`);
  await context.close();
});

await test("audience page follows the video mute event and swallows typed letters", async () => {
  const { page, context } = await openPage("audience.html");
  await page.waitForFunction(() => window.__veltoTest.listening("live://video-mute"));
  const prevented = await page.evaluate(() => {
    const e = new KeyboardEvent("keydown", { key: "b", cancelable: true, bubbles: true });
    window.dispatchEvent(e);
    return e.defaultPrevented;
  });
  assert(prevented, "a typed letter was not swallowed");
  await page.mouse.dblclick(500, 500);
  await page.waitForFunction(() =>
    window.__veltoTest.calls.some((c) => c.cmd === "windows_toggle_audience_fullscreen"),
  );
  const args = await page.evaluate(
    () => window.__veltoTest.calls.find((c) => c.cmd === "windows_toggle_audience_fullscreen").args,
  );
  assert(JSON.stringify(args) === "{}", `fullscreen args ${JSON.stringify(args)}`);
  await context.close();
});

await test("audience page outside the shell shows the waiting mark and calls nothing", async () => {
  const { page, context, errors } = await openPage("audience.html", { inside: false });
  await page.getByText("Waiting for slide").waitFor({ timeout: WAIT });
  assert((await page.evaluate(() => typeof window.__VELTO__)) === "undefined", "bridge present");
  assert(errors.length === 0, `page errors: ${errors.join("; ")}`);
  await context.close();
});

await test("pages draw under a style nonce, where inline style markup is refused", async () => {
  const { page, context, errors } = await openPage("audience.html?strict=1", {
    width: 1280,
    height: 720,
  });
  await pushAudience(
    page,
    slide({
      textStyle: {
        ...slide().textStyle,
        style: { ...slide().textStyle.style, boxEnabled: true, sizeRem: 5 },
      },
      overlays: [
        {
          id: "o",
          name: "t",
          kind: "text",
          enabled: true,
          xPct: 5,
          yPct: 5,
          wPct: 30,
          hPct: 10,
          opacity: 70,
          text: "Overlay",
        },
      ],
    }),
  );
  await page.locator(".velto-slide-lyric-text").waitFor({ timeout: WAIT });
  const size = await page
    .locator(".velto-slide-lyric-text")
    .evaluate((p) => getComputedStyle(p).fontSize);
  assert(size === "70px", `lyric font size under the strict policy ${size}`);
  const opacity = await page.locator(".velto-overlay").evaluate((o) => getComputedStyle(o).opacity);
  assert(opacity === "0.7", `overlay opacity ${opacity}`);
  const violations = await page.evaluate(() => window.__veltoTest.violations);
  assert(violations.length === 0, `policy violations: ${violations.join("; ")}`);
  assert(errors.length === 0, `page errors: ${errors.join("; ")}`);
  // Control: style markup is refused here, so the check above can see a violation.
  await page.evaluate(() =>
    document.body.insertAdjacentHTML("beforeend", '<div style="color: red">x</div>'),
  );
  await page.waitForFunction(() => window.__veltoTest.violations.length > 0, null, {
    timeout: WAIT,
  });
  await context.close();
});

await runConsolePageTests({ test, assert, openPage, shot, WAIT });
await runConsoleOutputPageTests({ test, assert, openPage, shot, WAIT });
await runConsoleLayerKeyTests({ test, assert, openPage, shot, WAIT });
await runEditorPageTests({ test, assert, openPage, shot, WAIT });
await runConsoleOutcomeTests({ test, assert, openPage, shot, WAIT });
await runLanPanelTests({ test, assert, openPage, shot, WAIT });

await runStageLookBiblePageTests({ test, assert, openPage, shot, WAIT });

await browser.close();
server.close();

const failed = failedCount();
writeFileSync(
  join(shotsDir, "README.txt"),
  "Screenshots of the last page-test run (not committed).\n",
);
console.log(`page screenshots: ${shotsDir}`);
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed > 0 ? 1 : 0);
