// Page test of the console's keyboard map over its dialogs, popovers, menus and previews, run by
// run.mjs on the mocked back end of fixtures.mjs: with each of them open, every key of the map
// is pressed (where the focus is after opening it, which for some is a control behind it) and
// none may reach the live output, the audience windows or the program files; Escape closes
// the one open.
import { KEY_ROWS } from "./consoleOutput.mjs";
import {
  defaultTextStyle,
  liveSnapshot,
  lyricsConfig,
  presetBackground,
  readyBackend,
  settings,
  signedIn,
} from "./fixtures.mjs";

const LAYER_SELECTOR = '[role="dialog"], [role="alertdialog"], [role="menu"], [role="listbox"]';

/** What the console's keys may do only when no layer is open. */
const SHOW_COMMANDS = new Set([
  "live_command",
  "windows_exit_audience_fullscreen",
  "windows_toggle_audience_fullscreen",
  "windows_open_audience",
  "windows_close_audience",
  "windows_open_stage_look",
  "program_save",
  "program_export_dialog",
  "program_import_dialog",
  "bible_send_live",
  "bible_clear_live",
]);

const image = {
  id: "img1",
  kind: "image",
  mime: "image/png",
  bytes: 2048,
  sha256: "a".repeat(64),
  url: "http://velto-media.localhost/img1",
};

function layerBackend() {
  return readyBackend({
    live_command: liveSnapshot({ seq: 9 }),
    windows_exit_audience_fullscreen: false,
    program_save: { updatedAt: 2000 },
    library_list_songs: [{ id: "s1", title: "Amazing Grace", artist: "John Newton" }],
    media_list: [image],
    settings_get: settings,
    lyrics_config_get: lyricsConfig(true),
    library_get_song: {
      id: "s1",
      title: "Amazing Grace",
      artist: "John Newton",
      lyrics: "[Verse 1]\nAmazing grace",
      linesPerSlide: 2,
      effectiveLinesPerSlide: 2,
    },
    library_get_song_text_style: defaultTextStyle,
    library_preview_lyrics: [
      { id: "", name: "Verse 1", color: "#B45309", slideTexts: ["Amazing grace"] },
    ],
    stage_themes_list: [
      {
        id: "t1",
        name: "Evening",
        background: presetBackground("navy"),
        textStyle: defaultTextStyle,
      },
    ],
    cloud_auth_status: signedIn,
    cloud_list_workspaces: [],
    lan_start: { running: true, listenUrls: ["http://127.0.0.1:17890"], sessionPin: "482913" },
  });
}

const byRole = (role, name) => (page) => page.getByRole(role, { name, exact: true });
const library = async (page, tab) => {
  await page.getByRole("tab", { name: /^Library/ }).click();
  await page.getByRole("tab", { name: tab }).click();
};
const fileMenu = async (page, entry) => {
  await page.locator("#console-file-menu-trigger").click();
  if (entry) await page.getByRole("menuitem", { name: entry }).click();
};

// Every layer of the console: how the operator opens it, and the layer as it shows.
const LAYERS = [
  ["File menu", (page) => fileMenu(page), byRole("menu", "File")],
  [
    "song dialog from the File menu",
    (page) => fileMenu(page, "New Song"),
    byRole("dialog", "New song"),
  ],
  [
    "song editor from the library, the focus left on its Edit button",
    async (page) => {
      await library(page, /^Songs/);
      const edit = page.getByRole("button", { name: "Edit Amazing Grace" });
      await edit.click();
      await page.getByRole("dialog", { name: "Edit song" }).waitFor();
      await edit.focus();
    },
    byRole("dialog", "Edit song"),
  ],
  [
    "lyrics search over the song editor",
    async (page) => {
      await fileMenu(page, "New Song");
      await page.getByRole("button", { name: "Search songs & lyrics" }).click();
    },
    byRole("dialog", "Find lyrics online"),
  ],
  [
    "program switcher",
    (page) => page.locator("[data-program-id]").click(),
    byRole("dialog", "Programs"),
  ],
  [
    "program name dialog",
    async (page) => {
      await page.locator("[data-program-id]").click();
      await page.getByRole("button", { name: "New program" }).click();
    },
    byRole("dialog", "New Program"),
  ],
  [
    "live-now program list",
    (page) => page.getByRole("button", { name: /^Live now:/ }).click(),
    byRole("dialog", "Programs"),
  ],
  [
    "theme menu of a setlist entry",
    async (page) => {
      await page.getByRole("tab", { name: /^Setlist/ }).click();
      await page.getByRole("button", { name: "Apply theme to Amazing Grace" }).click();
    },
    byRole("menu", "Themes for Amazing Grace"),
  ],
  [
    "theme selector",
    (page) => page.locator('[data-tooltip="Select a saved theme"]').click(),
    byRole("menu", "Theme selector"),
  ],
  [
    "workspace menu",
    (page) => page.getByRole("button", { name: "Workspace switcher" }).click(),
    byRole("menu", "Workspaces"),
  ],
  [
    "cloud dialog",
    (page) => page.getByRole("button", { name: "Sync", exact: true }).click(),
    byRole("dialog", "Cloud Sync"),
  ],
  [
    "mobile remote",
    (page) => page.getByRole("button", { name: "Remote", exact: true }).click(),
    byRole("dialog", "Mobile Remote Control"),
  ],
  [
    "walkthrough tour",
    (page) => fileMenu(page, "Walkthrough Tour"),
    byRole("dialog", "Welcome to Velto Console"),
  ],
  [
    "screen overlays",
    (page) => page.getByRole("button", { name: "Overlays" }).click(),
    byRole("dialog", "Screen Overlays"),
  ],
  [
    "shareable audience view",
    (page) => page.getByRole("button", { name: "Share" }).click(),
    byRole("dialog", "Shareable Audience View"),
  ],
  [
    "YouTube download",
    async (page) => {
      await library(page, /^Media & Slides/);
      await page.getByRole("button", { name: "Download YouTube video" }).click();
    },
    byRole("dialog", "Download YouTube video"),
  ],
  [
    "custom slide deck editor",
    async (page) => {
      await library(page, /^Media & Slides/);
      await page.getByRole("button", { name: "Create custom slide deck" }).click();
    },
    byRole("dialog", "Custom Slide Editor"),
  ],
  [
    "media preview",
    async (page) => {
      await library(page, /^Media & Slides/);
      await page.getByRole("button", { name: "Preview media" }).click();
    },
    byRole("dialog", "Media preview"),
  ],
  [
    "slide text popover",
    async (page) => {
      await page.getByRole("tab", { name: /^Setlist/ }).click();
      const card = page
        .locator('[data-tour=slide-grid] [data-slide-flat-index="0"] button')
        .first();
      await card.focus();
      await page.keyboard.press("Enter");
    },
    byRole("dialog", "Edit slide text"),
  ],
];

export async function runConsoleLayerKeyTests({ test, assert, openPage, shot, WAIT }) {
  await test("keyboard map: with a dialog, popover, menu or preview open no key reaches the live output, and Escape closes it", async () => {
    const { page, context, errors } = await openPage("index.html", {
      label: "operator",
      width: 1366,
      height: 768,
      answers: layerBackend(),
    });
    page.on("dialog", (d) => d.accept());
    // A fresh console; each key press goes into the call log first, so that what it sends can
    // be told apart.
    const ready = async () => {
      await page.locator(".vt-splash").waitFor({ state: "detached", timeout: WAIT });
      await page.locator("[data-program-id]").waitFor({ timeout: WAIT });
      await page.evaluate(() =>
        window.addEventListener(
          "keydown",
          (e) => window.__veltoTest.calls.push({ cmd: `key ${e.key}`, args: {} }),
          true,
        ),
      );
    };
    await ready();
    const count = (sel) => page.locator(sel).count();
    const closeAll = async () => {
      for (let i = 0; (await count(LAYER_SELECTOR)) > 0; i += 1) {
        if (i === 4) throw new Error("the open layers do not close on Escape");
        await page.keyboard.press("Escape");
        await page.waitForTimeout(100);
      }
    };
    const keys = [...new Set(KEY_ROWS.map(([key]) => key))];
    const failures = [];
    for (const [name, openLayer, shown] of LAYERS) {
      const from = await page.evaluate(() => window.__veltoTest.calls.length);
      const reopen = async () => {
        if ((await shown(page).count()) > 0) return;
        await closeAll();
        await openLayer(page);
        await shown(page).waitFor({ timeout: WAIT });
      };
      let broken = false;
      try {
        for (const key of keys) {
          await reopen();
          await page.keyboard.press(key);
        }
        await reopen();
        if (name.startsWith("song editor")) await shot(page, "console-layer-keys-song-editor");
        await page.keyboard.press("Escape");
        await shown(page).waitFor({ state: "detached", timeout: 2000 });
        await closeAll();
      } catch (error) {
        failures.push(`${name}: ${String(error).split("\n")[0]}`);
        broken = true;
      }
      await page.waitForTimeout(300);
      let key = null;
      const leaks = [];
      for (const call of await page.evaluate((n) => window.__veltoTest.calls.slice(n), from)) {
        if (call.cmd.startsWith("key ")) key = call.cmd.slice(4);
        else if (SHOW_COMMANDS.has(call.cmd)) leaks.push(`${key} → ${call.cmd}`);
      }
      if (leaks.length) failures.push(`${name}: ${[...new Set(leaks)].join(", ")}`);
      if (broken) {
        await page.reload();
        await ready();
      }
    }
    assert(failures.length === 0, `keys over the console's layers:\n  ${failures.join("\n  ")}`);

    // With nothing open the same keys drive the live output again.
    const from = await page.evaluate(() => window.__veltoTest.calls.length);
    await page.locator("body").click({ position: { x: 700, y: 740 } });
    await page.keyboard.press("Space");
    await page.waitForFunction(
      (n) => window.__veltoTest.calls.slice(n).some((c) => c.cmd === "live_command"),
      from,
      { timeout: WAIT },
    );
    // The media item's picture has an address of the application's media scheme.
    const pageErrors = errors.filter((e) => !e.includes("ERR_UNKNOWN_URL_SCHEME"));
    assert(pageErrors.length === 0, `page errors: ${pageErrors.join("; ")}`);
    await context.close();
  });
}
