// Page tests of the online dialogs against the real back end and loopback stand-ins of the
// online services: the console (index.html) runs in headless Chromium, its page bridge hands
// every command to velto_online_page_rig (app/tests/online/online_page_rig.cpp: the whole
// application on the headless shell, with the cloud backend and the lyrics service stood in
// on 127.0.0.1), and the cloud backend's realtime service is stood in by the test itself
// (Playwright's WebSocket routing, protocol 1.0.0 broadcast channels).
//
//   node tests/pages/online.mjs <path of velto_online_page_rig>
//
// Exits 77 (skipped) when Chromium is absent. Screenshots go to VELTO_UI_SCREENSHOTS, else
// tests/pages/screenshots.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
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
} from "./rig.mjs";

const WAIT = 20000;

const rig = process.argv[2] ? resolve(process.argv[2]) : "";
if (!rig || !existsSync(rig)) {
  console.error("usage: node tests/pages/online.mjs <velto_online_page_rig>");
  process.exit(2);
}
if (!existsSync(CHROMIUM)) {
  console.log(`online page tests skipped: ${CHROMIUM} is not installed`);
  process.exit(SKIP);
}
if (!existsSync(join(dist, "index.html"))) {
  console.error(`online page tests: ${dist} holds no built pages; build them first`);
  process.exit(1);
}
// ---- the rig: one JSON line per call -------------------------------------------------------
const backend = spawn(rig, [], { stdio: ["pipe", "pipe", "inherit"] });
const lines = createInterface({ input: backend.stdout });
const logTail = [];
const pending = new Map();
let onHello = null;
lines.on("line", (line) => {
  if (!line.startsWith("{")) {
    logTail.push(line);
    if (logTail.length > 60) logTail.shift();
    return;
  }
  const message = JSON.parse(line);
  if ("id" in message) {
    pending.get(message.id)?.(message);
    pending.delete(message.id);
  } else if (onHello) onHello(message);
});
let nextId = 1;
/** A page call from the operator window, answered by the real back end. */
function rigInvoke(command, args) {
  const id = nextId++;
  return new Promise((ok) => {
    pending.set(id, ok);
    backend.stdin.write(`${id} ${command} ${JSON.stringify(args ?? {})}\n`);
  });
}
async function call(command, args) {
  const answer = await rigInvoke(command, args);
  if (!answer.ok) throw new Error(`${command}: ${JSON.stringify(answer.json)}`);
  return answer.json;
}
const hello = await new Promise((ok, fail) => {
  const timer = setTimeout(() => fail(new Error("the rig did not start")), 120000);
  onHello = (m) => {
    clearTimeout(timer);
    ok(m);
  };
});
if (!hello.ready) {
  console.error(`online page tests: the rig did not start: ${JSON.stringify(hello)}`);
  console.error(logTail.join("\n"));
  process.exit(1);
}
// The shell's policy with the configured backend's realtime origin, as the shell builds it.
const realtimeOrigin = hello.origin.replace(/^https:/, "wss:");
const policy = POLICY.replace("'self'; frame-src", `'self' ${realtimeOrigin}; frame-src`);

// ---- the pages and the realtime service ----------------------------------------------------
const { server, origin } = await serveDist(() => policy);

/** The realtime stand-in: joins per topic, and every message the pages sent. */
const realtime = { sockets: new Set(), joins: [], broadcasts: [], urls: [] };
function realtimeSend(ws, topic, event, payload, ref = null) {
  ws.send(JSON.stringify({ topic, event, payload, ref }));
}
/** Sends a broadcast to every page that joined `topic`, as another device would. */
function announce(topic, event, payload) {
  for (const s of realtime.sockets) {
    if (s.topics.has(topic))
      realtimeSend(s.ws, topic, "broadcast", { type: "broadcast", event, payload });
  }
}

mkdirSync(shotsDir, { recursive: true });
const browser = await launchChromium();

function bridge() {
  const handlers = new Map();
  window.__veltoTest = { calls: [], violations: [] };
  document.addEventListener("securitypolicyviolation", (e) =>
    window.__veltoTest.violations.push(`${e.violatedDirective} ${e.blockedURI}`),
  );
  let visible = false;
  const own = (result) => async () => (typeof result === "function" ? result() : result);
  window.__VELTO__ = Object.freeze({
    inside: true,
    label: "operator",
    invoke: async (cmd, args) => {
      window.__veltoTest.calls.push({ cmd, args: args ?? {} });
      const answer = await window.__veltoRig(cmd, args ?? {});
      if (!answer.ok) throw answer.json;
      return answer.json;
    },
    listen: async (event, handler) => {
      if (!handlers.has(event)) handlers.set(event, new Set());
      handlers.get(event).add(handler);
      return async () => handlers.get(event).delete(handler);
    },
    emit: async () => undefined,
    window: Object.freeze({
      restoreState: own(),
      saveState: own(),
      innerSize: own({ width: 1366, height: 768 }),
      isVisible: own(() => visible),
      show: own(() => void (visible = true)),
      hide: own(() => void (visible = false)),
      setSize: own(),
      setTitle: own(),
      close: own(),
    }),
  });
}

async function openConsole() {
  const context = await browser.newContext({
    viewport: { width: 1366, height: 768 },
    deviceScaleFactor: 1,
  });
  await context.exposeFunction("__veltoRig", (cmd, args) => rigInvoke(cmd, args));
  await context.routeWebSocket(/\/realtime\/v1\/websocket/, (ws) => {
    const socket = { ws, topics: new Set() };
    realtime.sockets.add(socket);
    realtime.urls.push(ws.url());
    ws.onMessage((raw) => {
      const m = JSON.parse(String(raw));
      if (m.topic === "phoenix" && m.event === "heartbeat") {
        realtimeSend(ws, "phoenix", "phx_reply", { status: "ok", response: {} }, m.ref);
      } else if (m.event === "phx_join") {
        socket.topics.add(m.topic);
        realtime.joins.push({ topic: m.topic, accessToken: m.payload?.access_token ?? null });
        realtimeSend(ws, m.topic, "phx_reply", { status: "ok", response: {} }, m.ref);
      } else if (m.event === "phx_leave") {
        socket.topics.delete(m.topic);
        realtimeSend(ws, m.topic, "phx_reply", { status: "ok", response: {} }, m.ref);
      } else if (m.event === "broadcast") {
        realtime.broadcasts.push({ topic: m.topic, ...m.payload });
      } else if (m.ref) {
        realtimeSend(ws, m.topic, "phx_reply", { status: "ok", response: {} }, m.ref);
      }
    });
    ws.onClose(() => realtime.sockets.delete(socket));
  });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => {
    if (m.type() === "error") errors.push(m.text());
  });
  await page.addInitScript(bridge);
  // Not the first start: the walkthrough tour would cover the console.
  await skipTour(page);
  await page.goto(`${origin}/index.html`);
  await page.locator(".vt-splash").waitFor({ state: "detached", timeout: WAIT });
  return { page, context, errors };
}

const { test, results, failed } = testRunner({
  onFailure: () => console.log(logTail.slice(-20).join("\n")),
});
async function waitFor(what, probe, timeout = WAIT) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}
async function shot(page, name) {
  await page.screenshot({ path: join(shotsDir, `${name}.png`) });
}
const callsOf = (page, cmd) =>
  page.evaluate((c) => window.__veltoTest.calls.filter((x) => x.cmd === c).map((x) => x.args), cmd);

await test("online lyrics: a new song is filled from the lyrics stand-in, by keyboard", async () => {
  const { page, context, errors } = await openConsole();
  await page.getByRole("tab", { name: /^Library/ }).click();
  await page.getByRole("button", { name: "New Song" }).click();
  await page.getByText("Search online by title or artist to fetch lyrics automatically.").waitFor({
    timeout: WAIT,
  });
  const placeholder = await page.locator("#song-lyrics").getAttribute("aria-placeholder");
  assert(placeholder === "[Verse 1]\nEnter lyrics here, or search online above...", placeholder);
  await page.getByRole("button", { name: "Find lyrics →" }).click();
  const dialog = page.getByRole("dialog", { name: "Find lyrics online" });
  await dialog.waitFor({ timeout: WAIT });
  assert(
    await page
      .getByRole("textbox", { name: "Song title" })
      .evaluate((e) => e === document.activeElement),
    "the title field has no focus",
  );

  // A title of spaces sends nothing.
  await page.getByRole("textbox", { name: "Song title" }).fill("   ");
  await page.keyboard.press("Enter");
  await page.waitForTimeout(300);
  assert((await callsOf(page, "lyrics_search")).length === 0, "a blank title was searched");

  // The service finds nothing: the back end's own failure text.
  await page.getByRole("textbox", { name: "Song title" }).fill("nothing at all");
  await page.keyboard.press("Enter");
  await dialog.getByText("No lyrics found for this search").waitFor({ timeout: WAIT });

  await page.getByRole("textbox", { name: "Song title" }).fill("It Is Well");
  await page.getByRole("textbox", { name: "Artist" }).fill("   ");
  await page.keyboard.press("Enter");
  const options = dialog.getByRole("option");
  await waitFor("three matches", async () => (await options.count()) === 3);
  const sent = await callsOf(page, "lyrics_search");
  assert(
    JSON.stringify(sent.at(-1)) ===
      JSON.stringify({ request: { title: "It Is Well", artist: null } }),
    `search request ${JSON.stringify(sent.at(-1))}`,
  );
  await dialog.getByText("Hymns").waitFor();
  await shot(page, "online-lyrics-results");

  const highlighted = () =>
    options.evaluateAll((all) => all.findIndex((o) => o.getAttribute("aria-selected") === "true"));
  await dialog.getByRole("heading", { name: "Find lyrics" }).click();
  for (let i = 0; i < 5; i++) await page.keyboard.press("ArrowDown");
  assert((await highlighted()) === 2, `Down five times highlights ${await highlighted()}`);
  for (let i = 0; i < 4; i++) await page.keyboard.press("ArrowUp");
  assert((await highlighted()) === 0, `Up stays on the first, got ${await highlighted()}`);
  await page.keyboard.press("Enter");
  await dialog.getByLabel("Full preview").getByText("When sorrows like sea billows roll").waitFor();
  await shot(page, "online-lyrics-preview");
  await page.keyboard.press("Enter");
  await dialog.waitFor({ state: "detached", timeout: WAIT });

  const lyrics = await page.locator("#song-lyrics").evaluate((field) => field.value);
  assert(
    lyrics.startsWith("When peace like a river attendeth my way\n"),
    `lyrics ${JSON.stringify(lyrics)}`,
  );
  assert(!/\s$/.test(lyrics), "trailing white space kept");
  assert(
    (await page.locator("#song-title").inputValue()) === "It Is Well With My Soul",
    "title not filled",
  );
  assert(
    (await page.locator("#song-artist").inputValue()) === "Horatio Spafford",
    "author not filled",
  );
  await shot(page, "online-lyrics-inserted");

  // Searching again and inserting over the lyrics asks first; declining keeps them.
  await page.getByRole("button", { name: "Search songs & lyrics" }).click();
  await dialog.waitFor();
  await page.getByRole("textbox", { name: "Song title" }).fill("It Is Well");
  await page.keyboard.press("Enter");
  await waitFor("three matches", async () => (await options.count()) === 3);
  await options.nth(1).getByRole("button").click();
  let asked = null;
  page.once("dialog", (d) => {
    asked = d.message();
    void d.dismiss();
  });
  await dialog.getByRole("button", { name: "Insert" }).click();
  await waitFor("the question", async () => asked !== null);
  assert(asked === "Replace current lyrics with the selected match?", `asked ${asked}`);
  assert(await dialog.isVisible(), "the search closed although the operator declined");
  await page.keyboard.press("Escape");
  await dialog.waitFor({ state: "detached" });
  assert(
    (await page.locator("#song-lyrics").evaluate((field) => field.value)) === lyrics,
    "declined lyrics changed",
  );

  await page.getByRole("button", { name: "Create" }).click();
  await page.locator("#song-lyrics").waitFor({ state: "detached", timeout: WAIT });
  const stored = await call("library_search_songs", { request: { query: "It Is Well" } });
  assert(
    stored.some((s) => s.title === "It Is Well With My Soul" && s.artist === "Horatio Spafford"),
    `the song is not in the library: ${JSON.stringify(stored)}`,
  );
  assert(errors.length === 0, `page errors: ${errors.join("; ")}`);
  await context.close();
});

await test("cloud: account, backup saved and restored, workspaces, automatic sync over the realtime stand-in", async () => {
  const { page, context, errors } = await openConsole();
  const header = page.locator("header");
  await header.getByRole("button", { name: "Sign in / Workspace" }).click();
  const dialog = page.getByRole("dialog", { name: "Cloud Sync" });
  await dialog.getByText("Your cloud session expired. Sign in again to sync.").waitFor({
    timeout: WAIT,
  });
  await shot(page, "online-cloud-signed-out");

  const email = "operator@church.example";
  const password = "correct-horse-7";
  await dialog.getByRole("button", { name: "Create Account" }).first().click();
  await dialog.getByRole("textbox", { name: "Email address" }).fill(email);
  await dialog.getByLabel("Password").fill(password);
  await dialog.getByRole("button", { name: "Create Account" }).last().click();
  await dialog.getByText("Synced to Velto Cloud").waitFor({ timeout: WAIT });
  await dialog.getByText(email).waitFor();
  // The page keeps no credentials: nothing of the password or a token in storage or the page.
  const kept = await page.evaluate(() => JSON.stringify({ ...localStorage }));
  const session = await call("cloud_realtime_session", {});
  assert(!kept.includes(password) && !kept.includes(session.accessToken), `storage ${kept}`);
  assert(!(await page.content()).includes(password), "the password is still in the page");

  // The automatic sync joined the user's channel with the session's token.
  await waitFor("the user's channel", () =>
    realtime.joins.some((j) => j.topic === `realtime:velto-sync-user-${session.userId}`),
  );
  assert(
    realtime.joins.every((j) => j.accessToken === session.accessToken),
    "a channel was joined without the session's token",
  );
  assert(
    realtime.urls.every((u) => u.startsWith(`${realtimeOrigin}/realtime/v1/websocket?`)),
    `realtime addresses ${realtime.urls.join(", ")}`,
  );

  // Save a backup of the whole library, then restore it.
  await dialog.getByRole("textbox", { name: "Backup name" }).fill("Easter backup");
  await dialog.getByRole("combobox", { name: "Backup kind" }).selectOption("workspace");
  await dialog.getByRole("button", { name: "Save & Sync" }).click();
  await dialog.getByText(/^Synced "Easter backup" \(\d+(\.\d)? (B|KB|MB)\)$/).waitFor({
    timeout: WAIT,
  });
  const rows = dialog.getByRole("list", { name: "Cloud backups" }).getByRole("listitem");
  await waitFor("the backup row", async () => (await rows.count()) === 1);
  await dialog.getByText("Cloud Backups (1)").waitFor();
  await shot(page, "online-cloud-saved");
  await rows.first().getByRole("button", { name: "Restore" }).click();
  await dialog.getByText("This replaces your open program and local data").waitFor();
  await dialog.getByRole("button", { name: "Restore backup" }).click();
  await dialog.getByText(/^Restored "/).waitFor({ timeout: WAIT });
  await shot(page, "online-cloud-restored");

  // A shared workspace: created, selected, its channel joined.
  await dialog.getByRole("button", { name: "New Workspace" }).click();
  await dialog.getByRole("textbox", { name: "Workspace name" }).fill("Grace Church");
  await dialog.getByRole("button", { name: "Create", exact: true }).click();
  await dialog.getByText('Workspace "Grace Church" created').waitFor({ timeout: WAIT });
  await dialog.getByText("Save & Sync to Shared Workspace").waitFor();
  const workspaceId = await page.evaluate(() => localStorage.getItem("velto.cloud.workspaceId"));
  assert(workspaceId, "the new workspace was not chosen");
  await waitFor("the workspace channel", () =>
    realtime.joins.some((j) => j.topic === `realtime:velto-sync-ws-${workspaceId}`),
  );
  await shot(page, "online-cloud-workspace");
  await dialog.getByRole("button", { name: "Close cloud sync" }).click();
  await header
    .getByRole("button", { name: "Workspace switcher" })
    .getByText("Grace Church")
    .waitFor({
      timeout: WAIT,
    });

  // A local change is uploaded as the workspace's automatic backup and announced.
  await page.getByRole("tab", { name: /^Library/ }).click();
  await page.getByRole("button", { name: "New Song" }).click();
  await page.locator("#song-title").fill("Synced Song");
  await page.locator("#song-lyrics").fill("[Verse 1]\nsaved here\n");
  await page.getByRole("button", { name: "Create" }).click();
  const sent = await waitFor(
    "the announcement",
    () => realtime.broadcasts.find((b) => b.event === "sync_updated"),
    WAIT * 2,
  );
  assert(sent.topic === `realtime:velto-sync-ws-${workspaceId}`, `announced on ${sent.topic}`);
  assert(/autosync-/.test(sent.payload.storagePath), `path ${sent.payload.storagePath}`);
  assert(/^[0-9a-f]{64}$/.test(sent.payload.sha256), "no checksum announced");
  const uploads = await callsOf(page, "cloud_autosync_upload");
  assert(
    JSON.stringify(uploads) === JSON.stringify([{ request: { workspaceId } }]),
    `uploads ${JSON.stringify(uploads)}`,
  );

  // Another device announces a backup the list does not hold: nothing is restored.
  const topic = `realtime:velto-sync-ws-${workspaceId}`;
  const restoresBefore = (await callsOf(page, "cloud_restore_backup")).length;
  announce(topic, "sync_updated", {
    sender: "other-device",
    storagePath: sent.payload.storagePath.replace("autosync-", "autosync-forged-"),
    sha256: sent.payload.sha256,
  });
  const prompt = page.getByRole("dialog", { name: "Cloud sync update available" });
  await prompt.getByText("Newer cloud backup").waitFor({ timeout: WAIT });
  await prompt.getByRole("button", { name: "Load remote backup" }).click();
  await prompt.getByRole("alert").getByText("not in the workspace's backup list").waitFor({
    timeout: WAIT,
  });
  assert(
    (await callsOf(page, "cloud_restore_backup")).length === restoresBefore,
    "an unlisted backup was restored",
  );
  await shot(page, "online-cloud-prompt-refused");

  // The listed one is loaded when the operator says so.
  announce(topic, "sync_updated", { ...sent.payload, sender: "other-device" });
  await waitFor(
    "the prompt without its error",
    async () => (await prompt.getByRole("alert").count()) === 0,
  );
  await prompt.getByRole("button", { name: "Load remote backup" }).click();
  await prompt.waitFor({ state: "detached", timeout: WAIT });
  const restores = await callsOf(page, "cloud_restore_backup");
  assert(restores.length === restoresBefore + 1, "the listed backup was not restored");
  assert(restores.at(-1).request.storagePath === sent.payload.storagePath, "another path restored");
  // Loading it started no upload of its own.
  await page.waitForTimeout(3000);
  assert((await callsOf(page, "cloud_autosync_upload")).length === 1, "the restore was sent back");

  // Switching workspace asks first; declining keeps the workspace.
  let asked = null;
  page.once("dialog", (d) => {
    asked = d.message();
    void d.dismiss();
  });
  await header.getByRole("button", { name: "Workspace switcher" }).click();
  await page.getByRole("menu", { name: "Workspaces" }).waitFor();
  await shot(page, "online-cloud-menu");
  await page.getByRole("menuitemradio", { name: /Personal/ }).click();
  await waitFor("the switch question", async () => asked !== null);
  assert(/replaces your open program and local library/.test(asked), `asked ${asked}`);
  await page.waitForTimeout(300);
  assert(
    (await page.evaluate(() => localStorage.getItem("velto.cloud.workspaceId"))) === workspaceId,
    "a declined switch changed the workspace",
  );
  assert((await callsOf(page, "cloud_restore_backup")).length === restoresBefore + 1, "restored");

  // Sign out: the choice is forgotten and the menu offers signing in again.
  await header.getByRole("button", { name: "Sync" }).click();
  await dialog.getByRole("button", { name: "Sign Out" }).click();
  await dialog.getByRole("textbox", { name: "Email address" }).waitFor({ timeout: WAIT });
  assert(
    (await page.evaluate(() => localStorage.getItem("velto.cloud.workspaceId"))) === null,
    "the workspace choice survived signing out",
  );
  await header.getByRole("button", { name: "Sign in / Workspace" }).waitFor({ timeout: WAIT });
  const violations = await page.evaluate(() => window.__veltoTest.violations);
  assert(violations.length === 0, `policy violations: ${violations.join("; ")}`);
  // The refused load is logged under the sync's tag; nothing else went wrong.
  const refused = "[cloudAutoSync] restore declined or failed:";
  assert(
    errors.filter((e) => e.startsWith(refused)).length === 1,
    `the refused load was not logged: ${errors.join("; ")}`,
  );
  const other = errors.filter((e) => !e.startsWith(refused));
  assert(other.length === 0, `page errors: ${other.join("; ")}`);
  await context.close();
});

await browser.close();
server.close();
backend.stdin.write("quit\n");
console.log(`${results.length - failed()}/${results.length} online page tests passed`);
process.exit(failed() ? 1 : 0);
