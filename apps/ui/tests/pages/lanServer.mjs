// Page tests of the LAN server's two pages against the real server: the back end runs in
// velto_lan_page_rig (app/tests/lan/lan_page_rig.cpp: the whole application on the headless
// shell, a program live, lan_start called), headless Debian Chromium opens the pages in a
// phone-sized viewport and presses their buttons, and the rig reports the live output.
//
//   node tests/pages/lanServer.mjs <path of velto_lan_page_rig>
//
// The test runs itself again inside a network namespace of its own (unshare -n, loopback up):
// there the server finds no private address and listens on 127.0.0.1 only, and no traffic
// leaves the namespace. Exits 77 (skipped) when Chromium or network namespaces are missing.
// Screenshots go to VELTO_UI_SCREENSHOTS, else tests/pages/screenshots.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { CHROMIUM, SKIP, assert, launchChromium, shotsDir, testRunner } from "./rig.mjs";

const WAIT = 20000;
const IN_NETNS = "VELTO_LAN_PAGES_NETNS";
const PHONE = { width: 390, height: 844 };

const rig = process.argv[2] ? resolve(process.argv[2]) : "";
if (!rig || !existsSync(rig)) {
  console.error("usage: node tests/pages/lanServer.mjs <velto_lan_page_rig>");
  process.exit(2);
}
if (!existsSync(CHROMIUM)) {
  console.log(`LAN page tests skipped: ${CHROMIUM} is not installed`);
  process.exit(SKIP);
}

if (!process.env[IN_NETNS]) {
  const probe = spawnSync("unshare", ["-n", "true"], { encoding: "utf8" });
  if (probe.status !== 0) {
    console.log(`LAN page tests skipped: network namespaces are unavailable (${probe.stderr})`);
    process.exit(SKIP);
  }
  const child = spawnSync(
    "unshare",
    [
      "-n",
      "sh",
      "-c",
      'ip link set lo up && exec "$@"',
      "sh",
      process.execPath,
      fileURLToPath(import.meta.url),
      rig,
    ],
    { stdio: "inherit", env: { ...process.env, [IN_NETNS]: "1" } },
  );
  process.exit(child.status ?? 1);
}

// ---- the rig: one JSON line per command ---------------------------------------------------
const backend = spawn(rig, [], { stdio: ["pipe", "pipe", "inherit"] });
const lines = createInterface({ input: backend.stdout });
const waiting = [];
const early = [];
// The back end's log lines share its standard output: the last ones are kept for a failure.
const logTail = [];
lines.on("line", (line) => {
  if (!line.startsWith("{")) {
    logTail.push(line);
    if (logTail.length > 40) logTail.shift();
    return;
  }
  const next = waiting.shift();
  if (next) next(line);
  else early.push(line);
});
function nextLine(timeout = WAIT) {
  if (early.length > 0) return Promise.resolve(early.shift());
  return new Promise((ok, fail) => {
    const timer = setTimeout(() => fail(new Error("the rig did not answer")), timeout);
    waiting.push((line) => {
      clearTimeout(timer);
      ok(line);
    });
  });
}
async function ask(command) {
  backend.stdin.write(`${command}\n`);
  const answer = JSON.parse(await nextLine());
  if (answer.error) throw new Error(`rig: ${answer.error}`);
  return answer;
}
const liveState = async () => (await ask("snapshot")).snapshot.state;

const { test, results, failed } = testRunner();

const startedLine = JSON.parse(await nextLine(120000));
if (!startedLine.started) {
  console.error(`LAN page tests: the rig did not start: ${JSON.stringify(startedLine)}`);
  console.error(logTail.join("\n"));
  process.exit(1);
}
const { listenUrls, sessionPin: pin, remoteKey, audienceKey } = startedLine.started;
const base = listenUrls[0];

mkdirSync(shotsDir, { recursive: true });
const browser = await launchChromium();

// A page in a phone-sized viewport, with its errors, policy violations and received feed
// frames recorded from the first request on.
async function openPhonePage(path) {
  const context = await browser.newContext({ viewport: PHONE, deviceScaleFactor: 1 });
  const page = await context.newPage();
  const errors = [];
  const frames = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => {
    if (m.type() === "error") errors.push(m.text());
  });
  page.on("websocket", (socket) =>
    socket.on("framereceived", (frame) => frames.push(String(frame.payload))),
  );
  await page.addInitScript(() => {
    window.__violations = [];
    document.addEventListener("securitypolicyviolation", (e) =>
      window.__violations.push(`${e.violatedDirective} ${e.blockedURI}`),
    );
  });
  const response = await page.goto(`${base}${path}`);
  return { page, context, errors, frames, response };
}

const flat = (text) => (text ?? "").replace(/\s+/g, " ").trim().toLowerCase();
const lyricOf = (page) =>
  page.evaluate(() => document.querySelector(".velto-slide-lyric-text")?.textContent ?? null);
async function waitForLyric(page, expected) {
  await page.waitForFunction(
    (want) =>
      (document.querySelector(".velto-slide-lyric-text")?.textContent ?? "")
        .replace(/\s+/g, " ")
        .trim()
        .toLowerCase() === want,
    flat(expected),
    { timeout: WAIT },
  );
}
async function shot(page, name) {
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(shotsDir, `${name}.png`) });
}
async function settledPolicy(page, errors) {
  const violations = await page.evaluate(() => window.__violations);
  assert(violations.length === 0, `policy violations: ${violations.join("; ")}`);
  assert(errors.length === 0, `page errors: ${errors.join("; ")}`);
}

const SLIDES = [
  `<img src=x onerror="document.title='owned'"> & <b>grace</b>\nhow sweet the sound`,
  "My chains are gone\nI've been set free",
  "Through many dangers\ntoils and snares",
];

await test("the server listens on loopback only in the test's namespace", async () => {
  assert(
    JSON.stringify(listenUrls) === JSON.stringify(["http://127.0.0.1:17890"]),
    `listen addresses ${JSON.stringify(listenUrls)}`,
  );
  assert(/^\d{6}$/.test(pin), "six-digit PIN");
});

await test("remote: the PIN in the link opens the page; without it the gate refuses", async () => {
  const { page, context, errors, response } = await openPhonePage(`/?pin=${pin}`);
  assert(response.status() === 200, `status ${response.status()}`);
  assert((await page.title()) === "Velto Remote", `title ${await page.title()}`);
  await page.getByRole("status").filter({ hasText: "Connected" }).waitFor({ timeout: WAIT });
  await waitForLyric(page, SLIDES[0]);
  assert(flat(await lyricOf(page)) === flat(SLIDES[0]), "the slide text was not shown as text");
  assert((await page.title()) === "Velto Remote", "slide text ran as markup");
  assert(
    (await page.locator(".lan-live-card img[src='x'], .lan-live-card b").count()) === 0,
    "slide text became elements",
  );
  assert(flat(await page.locator(".lan-next-text").textContent()) === flat(SLIDES[1]), "next card");
  assert((await page.locator(".lan-next-group").textContent()) === "Chorus", "next group");
  const prev = await page.getByRole("button", { name: "‹ Prev" }).boundingBox();
  assert(prev.height >= 64, `Prev is ${prev.height} px high`);
  await settledPolicy(page, errors);
  await context.close();

  // The gate's refusals (plain answers with an empty body, no page for a browser to draw).
  const wrong = pin === "000000" ? "000001" : "000000";
  const refused = await fetch(`${base}/?pin=${wrong}`);
  assert(refused.status === 401, `wrong PIN answered ${refused.status}`);
  const bare = await fetch(`${base}/audience`);
  assert(bare.status === 401, `no PIN answered ${bare.status}`);
});

await test("next, prev and blackout move the live output; the LAN audience page follows within one published state", async () => {
  const remote = await openPhonePage(`/?pin=${pin}`);
  const audience = await openPhonePage(`/audience?pin=${pin}`);
  assert(audience.response.status() === 200, "audience page status");
  assert((await audience.page.title()) === "Velto Audience", "audience title");
  await remote.page.getByRole("status").filter({ hasText: "Connected" }).waitFor({
    timeout: WAIT,
  });
  await waitForLyric(audience.page, SLIDES[0]);
  await shot(audience.page, "lan-audience-390x844");

  // One press on the phone: the engine moves, the remote redraws, and the first state the
  // audience page receives after the press already carries the new picture it then shows.
  async function press(button, check, describe) {
    const seen = audience.frames.length;
    // States published before the press carry a sequence number no higher than this one; a
    // busy machine may deliver one of them after the press.
    const before = (await liveState()).seq;
    const pressed = Date.now();
    await remote.page.getByRole("button", { name: button, exact: true }).click();
    const deadline = Date.now() + WAIT;
    let state = await liveState();
    while (!check.live(state) && Date.now() < deadline) {
      await new Promise((ok) => setTimeout(ok, 100));
      state = await liveState();
    }
    assert(check.live(state), `${describe}: live output ${JSON.stringify(state)}`);
    await check.page(audience.page, "audience");
    // A figure for the log, not a limit: from the press to the audience page's new picture,
    // measured from outside the page (the rig's snapshot polling included).
    console.log(
      `  ${describe}: the audience page showed it ${Date.now() - pressed} ms after the press`,
    );
    await check.page(remote.page, "remote");
    const first = audience.frames.slice(seen).find((f) => {
      const frame = JSON.parse(f);
      return frame.type === "state" && frame.payload.audienceJson.seq > before;
    });
    assert(first, `${describe}: no state reached the audience page`);
    assert(
      check.frame(JSON.parse(first).payload.audienceJson),
      `${describe}: first state ${first}`,
    );
  }
  const onSlide = (index) => ({
    live: (s) => s.entryIndex === 0 && s.slideIndex === index && !s.blackout,
    page: (page) => waitForLyric(page, SLIDES[index]),
    frame: (view) => !view.blackout && flat(view.text) === flat(SLIDES[index]),
  });

  await press("Next ›", onSlide(1), "next");
  await shot(remote.page, "lan-remote-390x844");
  await press("Next ›", onSlide(2), "second next");
  await press("‹ Prev", onSlide(1), "prev");
  await press(
    "Blackout",
    {
      live: (s) => s.blackout === true,
      page: async (page, which) => {
        if (which === "remote") {
          await page.getByRole("button", { name: "Restore from Blackout" }).waitFor({
            timeout: WAIT,
          });
          assert((await page.locator(".lan-badge").textContent()) === "BLACKOUT", "badge");
        } else {
          await page.locator("[data-blackout]").waitFor({ timeout: WAIT });
          assert((await lyricOf(page)) === null, "text on a blacked-out audience page");
        }
      },
      frame: (view) => view.blackout === true,
    },
    "blackout",
  );
  await shot(remote.page, "lan-remote-blackout-390x844");
  await shot(audience.page, "lan-audience-blackout-390x844");
  await press(
    "Restore from Blackout",
    {
      ...onSlide(1),
      page: async (page) => {
        await waitForLyric(page, SLIDES[1]);
        assert((await page.locator("[data-blackout]").count()) === 0, "still blacked out");
      },
    },
    "blackout lifted",
  );

  // A step from the console reaches both pages too.
  await ask('live {"type":"next"}');
  await waitForLyric(remote.page, SLIDES[2]);
  await waitForLyric(audience.page, SLIDES[2]);
  assert(
    audience.frames.every((f) => JSON.parse(f).type === "state"),
    "the audience feed carried something other than states",
  );
  await settledPolicy(remote.page, remote.errors);
  await settledPolicy(audience.page, audience.errors);
  await remote.context.close();
  await audience.context.close();
});

await test("the audience link's key shows the audience page and opens nothing that controls", async () => {
  assert(/^[A-Za-z0-9_-]{22}$/.test(audienceKey), `audience key ${audienceKey}`);
  const audience = await openPhonePage(`/audience?pin=${audienceKey}`);
  assert(audience.response.status() === 200, "audience page status");
  await waitForLyric(audience.page, SLIDES[2]);
  const refused = await audience.page.evaluate(async (key) => {
    const page = await fetch(`/?pin=${key}`);
    const opened = await new Promise((done) => {
      const ws = new WebSocket(`ws://${location.host}/ws?pin=${key}`);
      ws.onopen = () => done(true);
      ws.onerror = () => done(false);
    });
    return { page: page.status, opened };
  }, audienceKey);
  assert(refused.page === 403, `the remote page answered ${refused.page}`);
  assert(refused.opened === false, "a remote session opened with the audience key");
  // (The refusals above show as console errors; the page itself raised none.)
  const violations = await audience.page.evaluate(() => window.__violations);
  assert(violations.length === 0, `policy violations: ${violations.join("; ")}`);
  await audience.context.close();
});

await test("after a new PIN the open pages say their link changed and stop knocking; new links join at once", async () => {
  const remote = await openPhonePage(`/?pin=${remoteKey}`);
  const audience = await openPhonePage(`/audience?pin=${audienceKey}`);
  await remote.page.getByRole("status").filter({ hasText: "Connected" }).waitFor({
    timeout: WAIT,
  });
  await waitForLyric(audience.page, SLIDES[2]);
  let knocks = 0;
  for (const page of [remote.page, audience.page]) {
    page.on("websocket", () => (knocks += 1));
    page.on("request", () => (knocks += 1));
  }
  const renewed = (await ask("restart")).started;
  assert(renewed.remoteKey !== remoteKey, "the remote key did not change");
  await remote.page.getByRole("status").filter({ hasText: "Link changed" }).waitFor({
    timeout: WAIT,
  });
  await audience.page.getByRole("status").filter({ hasText: "Link changed" }).waitFor({
    timeout: WAIT,
  });
  assert(flat(await lyricOf(audience.page)) === flat(SLIDES[2]), "the last picture stays");
  await shot(remote.page, "lan-remote-link-changed-390x844");
  const settled = knocks;
  assert(settled <= 4, `${settled} requests before the pages gave up`);
  await remote.page.waitForTimeout(4000);
  assert(knocks === settled, `the pages kept knocking: ${knocks - settled} more requests`);

  const fresh = await openPhonePage(`/?pin=${renewed.remoteKey}`);
  await fresh.page.getByRole("status").filter({ hasText: "Connected" }).waitFor({
    timeout: WAIT,
  });
  await settledPolicy(fresh.page, fresh.errors);
  for (const opened of [remote, audience, fresh]) await opened.context.close();
});

await browser.close();
backend.stdin.write("quit\n");
await new Promise((ok) => backend.on("exit", ok));
console.log(`${results.length - failed()} passed, ${failed()} failed`);
process.exit(failed() === 0 ? 0 : 1);
