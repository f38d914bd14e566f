// Page tests of the console's OUTPUT column, File menu, keyboard map and walkthrough tour,
// run by run.mjs on the mocked back end of fixtures.mjs.
import {
  effectiveBackground,
  liveSnapshot,
  monitor,
  presetBackground,
  readyBackend,
} from "./fixtures.mjs";

const TOUR_KEY = "velto.walkthrough.completed.v1";

const twoMonitors = [
  monitor("DP-1"),
  { ...monitor("HDMI-1"), index: 1, x: 1920, isPrimary: false },
];

const onAir = (state = {}, cues = {}) => ({
  ...liveSnapshot({ slideCleared: false, seq: 5, ...state }),
  cues: {
    ...liveSnapshot().cues,
    liveText: "Amazing grace! How sweet the sound",
    nextText: "That saved a wretch like me!",
    nextGroup: "Verse 1",
    flatSlides: [],
    liveScene: null,
    ...cues,
  },
});

// Every row of the global key handler: the key as Playwright names it, and the first command
// the press sends (with the part of its arguments that tells the row).
export const KEY_ROWS = [
  ["Space", "live_command", { request: { command: { type: "next" } } }],
  ["ArrowRight", "live_command", { request: { command: { type: "next" } } }],
  ["ArrowDown", "live_command", { request: { command: { type: "next" } } }],
  ["PageDown", "live_command", { request: { command: { type: "next" } } }],
  ["ArrowLeft", "live_command", { request: { command: { type: "prev" } } }],
  ["ArrowUp", "live_command", { request: { command: { type: "prev" } } }],
  ["PageUp", "live_command", { request: { command: { type: "prev" } } }],
  ["b", "live_command", { request: { command: { type: "blackout", on: true } } }],
  ["Shift+B", "live_command", { request: { command: { type: "blackout", on: true } } }],
  ["Control+b", "live_command", { request: { command: { type: "blackout", on: true } } }],
  ["Escape", "windows_exit_audience_fullscreen", null],
  ["f", "windows_toggle_audience_fullscreen", { monitorIndex: 0 }],
  ["Control+Shift+O", "windows_open_audience", { request: { monitorIndex: 0, newInstance: null } }],
  ["Control+Shift+L", "windows_open_stage_look", null],
  ["Control+s", "program_save", null],
  ["Control+Shift+S", "program_save", null],
  ["Meta+s", "program_save", null],
  ["Control+Shift+E", "program_export_dialog", null],
  ["Control+o", "program_import_dialog", null],
];

/** Whether `args` holds every member of `part` (deeply). */
function holds(args, part) {
  if (part === null || typeof part !== "object") return args === part;
  return Object.entries(part).every(([k, v]) => args && holds(args[k], v));
}

export async function runConsoleOutputPageTests({ test, assert, openPage, shot, WAIT }) {
  async function readyConsole(over = {}, options = {}) {
    const opened = await openPage("index.html", {
      label: "operator",
      width: 1366,
      height: 768,
      answers: readyBackend({
        live_command: liveSnapshot({ seq: 9 }),
        program_save: { updatedAt: 2000 },
        windows_exit_audience_fullscreen: false,
        ...over,
      }),
      ...options,
    });
    await opened.page.locator(".vt-splash").waitFor({ state: "detached", timeout: WAIT });
    await opened.page.locator("[data-program-id]").waitFor({ timeout: WAIT });
    return opened;
  }
  const mark = (page) => page.evaluate(() => window.__veltoTest.calls.length);
  const callsSince = (page, from) =>
    page.evaluate(
      (n) => window.__veltoTest.calls.slice(n).filter((c) => !c.cmd.startsWith("listen")),
      from,
    );
  const waitCall = (page, from, cmd) =>
    page.waitForFunction(
      ([n, name]) => window.__veltoTest.calls.slice(n).some((c) => c.cmd === name),
      [from, cmd],
      { timeout: WAIT },
    );
  const idle = (page) =>
    page.locator("#console-file-menu-trigger:not([disabled])").waitFor({ timeout: WAIT });

  await test("keyboard map: every row of the global key handler sends its command", async () => {
    const { page, context } = await readyConsole();
    const failures = [];
    for (const [key, cmd, args] of KEY_ROWS) {
      await idle(page);
      const from = await mark(page);
      await page.keyboard.press(key);
      try {
        await waitCall(page, from, cmd);
      } catch {
        failures.push(`${key}: no ${cmd} (got ${JSON.stringify(await callsSince(page, from))})`);
        continue;
      }
      const first = (await callsSince(page, from)).find((c) => c.cmd === cmd);
      if (args !== null && !holds(first.args, args))
        failures.push(`${key}: ${cmd} with ${JSON.stringify(first.args)}`);
    }
    // Escape with no audience window in full screen goes on to clear the slide text.
    const from = await mark(page);
    await page.keyboard.press("Escape");
    await waitCall(page, from, "live_command");
    const cleared = (await callsSince(page, from)).find((c) => c.cmd === "live_command");
    if (!holds(cleared.args, { request: { command: { type: "clear_layer", layer: "slide" } } }))
      failures.push(`Escape then: ${JSON.stringify(cleared.args)}`);
    assert(failures.length === 0, failures.join("\n  "));
    await context.close();
  });

  await test("keyboard map: F7, Alt+F, and Escape over a full-screen audience window", async () => {
    const { page, context } = await readyConsole({ windows_exit_audience_fullscreen: true });
    const heading = page.locator("h1");
    await page.keyboard.press("F7");
    await heading.filter({ hasText: "Bible mode" }).waitFor({ state: "attached", timeout: WAIT });
    // F7 acts from a text field too: back to Show.
    const field = page.locator("#console-mode-panel input").first();
    if ((await field.count()) > 0) await field.focus();
    await page.keyboard.press("F7");
    await heading.filter({ hasText: "Show mode" }).waitFor({ state: "attached", timeout: WAIT });

    const from = await mark(page);
    await page.keyboard.press("Escape");
    await waitCall(page, from, "windows_exit_audience_fullscreen");
    await page.waitForTimeout(300);
    assert(
      !(await callsSince(page, from)).some((c) => c.cmd === "live_command"),
      "the first Escape cleared the slide text while a window left full screen",
    );

    const beforeAlt = await mark(page);
    await page.keyboard.press("Alt+f");
    await page.getByRole("menu").waitFor({ timeout: WAIT });
    assert(
      !(await callsSince(page, beforeAlt)).some((c) => c.cmd.startsWith("windows_")),
      "Alt+F touched the audience window",
    );
    await context.close();
  });

  await test("keyboard map: nothing from text fields, in Bible mode, or file keys while busy", async () => {
    const { page, context } = await readyConsole();
    const search = page.getByRole("tab", { name: /Library/ });
    await search.click();
    const field = page.locator("nav input").first();
    await field.focus();
    let from = await mark(page);
    for (const key of ["Control+s", "b", "Space", "Alt+f"]) await field.press(key);
    await page.waitForTimeout(300);
    let sent = (await callsSince(page, from)).map((c) => c.cmd);
    assert(
      !sent.some((c) => ["program_save", "live_command"].includes(c)),
      `typing in the search field acted: ${sent}`,
    );
    assert((await page.getByRole("menu").count()) === 0, "Alt+F opened the menu from a field");

    await page.locator("body").click({ position: { x: 700, y: 740 } });
    await page.keyboard.press("F7");
    await page.locator("h1").filter({ hasText: "Bible mode" }).waitFor({ state: "attached" });
    await page.locator("body").click({ position: { x: 700, y: 20 } });
    from = await mark(page);
    await page.keyboard.press("Control+s");
    await page.waitForTimeout(300);
    sent = (await callsSince(page, from)).map((c) => c.cmd);
    assert(!sent.includes("program_save"), "Ctrl+S saved in Bible mode");
    await page.keyboard.press("F7");

    // While the back end reports a package phase, the file shortcuts are ignored.
    await page.evaluate(() =>
      window.__veltoTest.push("program://package", {
        phase: "exporting",
        detail: "Writing program archive",
      }),
    );
    const trigger = page.locator("#console-file-menu-trigger");
    await page.locator("#console-file-menu-trigger[disabled]").waitFor({ timeout: WAIT });
    await page.getByRole("status").filter({ hasText: "Working on program file" }).waitFor({
      state: "attached",
      timeout: WAIT,
    });
    await shot(page, "console-file-busy");
    from = await mark(page);
    for (const key of ["Control+s", "Control+Shift+E", "Control+o", "Alt+f"]) {
      await page.keyboard.press(key);
    }
    await page.waitForTimeout(300);
    sent = (await callsSince(page, from)).map((c) => c.cmd);
    assert(!sent.some((c) => c.startsWith("program_")), `file shortcuts acted while busy: ${sent}`);
    assert((await page.getByRole("menu").count()) === 0, "Alt+F opened the menu while busy");
    await page.evaluate(() =>
      window.__veltoTest.push("program://package", { phase: "idle", detail: null }),
    );
    await idle(page);
    assert(!(await trigger.isDisabled()), "the trigger stays disabled after the phase");
    from = await mark(page);
    await page.keyboard.press("Control+s");
    await waitCall(page, from, "program_save");
    await context.close();
  });

  // Each entry of the File menu, chosen with the pointer, and what it leads to.
  const MENU_CASES = [
    [
      "New Song",
      async (page) => {
        await page.locator("#song-dialog-title").filter({ hasText: "New song" }).waitFor();
      },
    ],
    [
      "New Program",
      async (page) => {
        const name = page.getByLabel("Program Name");
        await name.waitFor();
        assert((await name.inputValue()) === "New Service", "the program dialog's title");
      },
    ],
    [
      "New Theme",
      async (page) => {
        await page.locator("h1").filter({ hasText: "Themes mode" }).waitFor({ state: "attached" });
      },
    ],
    ["Save program", "program_save"],
    ["Export program…", "program_export_dialog"],
    ["Import program…", "program_import_dialog"],
    [
      "Walkthrough Tour",
      async (page) => {
        await page.getByRole("dialog", { name: "Welcome to Velto Console" }).waitFor();
      },
    ],
  ];

  await test("File menu: every entry does its work", async () => {
    const { page, context, errors } = await readyConsole();
    const failures = [];
    for (const [label, expected] of MENU_CASES) {
      await idle(page);
      await page.locator("#console-file-menu-trigger").click();
      const menu = page.getByRole("menu");
      await menu.waitFor({ timeout: WAIT });
      if (label === "New Song") await shot(page, "console-file-menu");
      const from = await mark(page);
      await menu.getByRole("menuitem", { name: label }).click();
      try {
        if (typeof expected === "string") await waitCall(page, from, expected);
        else await expected(page);
        assert((await page.getByRole("menu").count()) === 0, "the menu stayed open");
      } catch (error) {
        failures.push(`${label}: ${error.message}`);
      }
      await page.reload();
      await page.locator(".vt-splash").waitFor({ state: "detached", timeout: WAIT });
      await page.locator("[data-program-id]").waitFor({ timeout: WAIT });
    }
    assert(failures.length === 0, failures.join("\n  "));
    assert(errors.length === 0, `page errors: ${errors.join("; ")}`);
    await context.close();
  });

  await test("File menu: keys move through the entries and stay out of the live output", async () => {
    const { page, context } = await readyConsole();
    const focusedEntry = () =>
      page.evaluate(() => document.activeElement?.getAttribute("data-menu-entry") ?? null);
    const from = await mark(page);
    await page.keyboard.press("Alt+f");
    await page.getByRole("menu").waitFor({ timeout: WAIT });
    await page.waitForFunction(() => document.activeElement?.dataset.menuEntry === "new-song");
    const steps = [
      ["ArrowUp", "tour"],
      ["Home", "new-song"],
      ["End", "tour"],
      ["ArrowDown", "new-song"],
      ["ArrowDown", "new-program"],
      ["ArrowDown", "new-theme"],
      ["ArrowDown", "save"],
    ];
    for (const [key, entry] of steps) {
      await page.keyboard.press(key);
      const now = await focusedEntry();
      assert(now === entry, `${key} focused ${now}, wanted ${entry}`);
    }
    const entries = await page
      .getByRole("menuitem")
      .evaluateAll((items) => items.map((i) => [i.dataset.menuEntry, i.tabIndex]));
    assert(
      entries
        .filter(([, t]) => t === 0)
        .map(([e]) => e)
        .join() === "save",
      `tab stops ${JSON.stringify(entries)}`,
    );
    assert(
      JSON.stringify(
        await page
          .getByRole("menuitem")
          .evaluateAll((items) => items.map((i) => i.getAttribute("data-tooltip"))),
      ) ===
        JSON.stringify([
          null,
          null,
          null,
          "Save program",
          "Export program…",
          "Import program…",
          null,
        ]),
      "the action entries carry their tooltips",
    );
    await page.keyboard.press("Escape");
    await page.getByRole("menu").waitFor({ state: "detached", timeout: WAIT });
    assert(
      (await page.evaluate(() => document.activeElement?.id)) === "console-file-menu-trigger",
      "Escape did not return the focus to the trigger",
    );
    const sent = (await callsSince(page, from)).map((c) => c.cmd);
    assert(
      !sent.some((c) => c === "live_command" || c.startsWith("windows_")),
      `the menu's keys reached the live output: ${sent}`,
    );
    // Enter activates the focused entry.
    await page.keyboard.press("Alt+f");
    await page.getByRole("menu").waitFor({ timeout: WAIT });
    await page.waitForFunction(() => document.activeElement?.dataset.menuEntry === "new-song");
    for (let i = 0; i < 3; i += 1) await page.keyboard.press("ArrowDown");
    const beforeSave = await mark(page);
    await page.keyboard.press("Enter");
    await waitCall(page, beforeSave, "program_save");
    // A press outside closes the menu.
    await idle(page);
    await page.locator("#console-file-menu-trigger").click();
    await page.getByRole("menu").waitFor({ timeout: WAIT });
    await page.mouse.click(700, 400);
    await page.getByRole("menu").waitFor({ state: "detached", timeout: WAIT });
    await context.close();
  });

  await test("output column: preview, actions, screens and the open windows", async () => {
    const { page, context, errors } = await readyConsole({
      live_snapshot: onAir(),
      live_command: onAir({ seq: 9 }),
      windows_list_monitors: twoMonitors,
      windows_open_audience_monitors: [1],
      windows_list_audience: [{ windowLabel: "audience-1", monitorIndex: 1 }],
      windows_toggle_audience_fullscreen: true,
    });
    const column = page.getByRole("complementary", { name: "Output" });
    await column.getByText("Audience Outputs (1)").waitFor({ timeout: WAIT });
    await column.getByText("LIVE", { exact: true }).waitFor({ timeout: WAIT });
    const options = await page.locator("#output-screen-select option").allInnerTexts();
    assert(
      JSON.stringify(options) ===
        JSON.stringify(["Display 1 (1920×1080, primary)", "Display 2 (1920×1080)"]),
      `screens ${JSON.stringify(options)}`,
    );
    const assign = column.getByLabel("Assign monitor for Audience 2");
    assert((await assign.inputValue()) === "1", "the window row offers its own monitor");
    await column.getByRole("button", { name: "Close output on Display 2 (1920×1080)" }).waitFor();
    await column
      .getByRole("button", { name: "Open output on Display 1 (1920×1080, primary)" })
      .waitFor();
    await column.getByText("That saved a wretch like me!").waitFor();
    await page.waitForFunction(() =>
      window.__veltoTest.emits.some(
        (e) => e.event === "live://video-mute" && e.payload.muted === false,
      ),
    );
    await page.locator("[data-output-preview]").hover();
    await page.waitForTimeout(250);
    await shot(page, "console-output-live");

    // Each control and the command it sends.
    const cases = [
      [
        "Clear slide text (Esc)",
        "live_command",
        { request: { command: { type: "clear_layer", layer: "slide" } } },
      ],
      ["Blackout (B)", "live_command", { request: { command: { type: "blackout", on: true } } }],
      ["Toggle audience fullscreen (F)", "windows_toggle_audience_fullscreen", { monitorIndex: 0 }],
      ["Previous slide (Left arrow)", "live_command", { request: { command: { type: "prev" } } }],
      [
        "Next slide (Space or Right arrow)",
        "live_command",
        { request: { command: { type: "next" } } },
      ],
      [
        "Toggle fullscreen on Audience 2",
        "windows_toggle_audience_fullscreen",
        { label: "audience-1" },
      ],
      ["Close Audience 2", "windows_close_audience", { label: "audience-1" }],
      [
        "Open output on Display 1 (1920×1080, primary)",
        "windows_open_audience",
        { request: { monitorIndex: 0 } },
      ],
    ];
    const failures = [];
    for (const [name, cmd, args] of cases) {
      await page.locator("[data-output-preview]").hover();
      const from = await mark(page);
      await column.getByRole("button", { name, exact: true }).first().click();
      try {
        await waitCall(page, from, cmd);
        const call = (await callsSince(page, from)).find((c) => c.cmd === cmd);
        if (!holds(call.args, args)) failures.push(`${name}: ${JSON.stringify(call.args)}`);
      } catch {
        failures.push(`${name}: no ${cmd}`);
      }
    }
    let from = await mark(page);
    await column.getByRole("button", { name: "New Output" }).click();
    await waitCall(page, from, "windows_open_audience");
    const opened = (await callsSince(page, from)).find((c) => c.cmd === "windows_open_audience");
    if (!holds(opened.args, { request: { newInstance: true } }))
      failures.push(`New Output: ${JSON.stringify(opened.args)}`);
    from = await mark(page);
    await assign.selectOption("0");
    await waitCall(page, from, "windows_move_audience");
    const moved = (await callsSince(page, from)).find((c) => c.cmd === "windows_move_audience");
    if (!holds(moved.args, { label: "audience-1", monitorIndex: 0 }))
      failures.push(`assign: ${JSON.stringify(moved.args)}`);
    assert(failures.length === 0, failures.join("\n  "));

    // The video mute is stored, announced at once and again when a window opens.
    await page.locator("[data-output-preview]").hover();
    await column.getByRole("button", { name: "Mute video" }).click();
    await column.getByRole("button", { name: "Unmute video" }).waitFor();
    assert(
      (await page.evaluate(() => localStorage.getItem("velto.videoMuted"))) === "true",
      "the mute is not stored",
    );
    const mutes = () =>
      page.evaluate(
        () =>
          window.__veltoTest.emits.filter(
            (e) => e.event === "live://video-mute" && e.payload.muted === true,
          ).length,
      );
    assert((await mutes()) === 1, "the mute was not announced");
    await page.evaluate(() =>
      window.__veltoTest.push("windows://audience", { windowLabel: "audience-0", open: true }),
    );
    await column.getByText("Audience Outputs (2)").waitFor({ timeout: WAIT });
    await page.waitForFunction(
      () =>
        window.__veltoTest.emits.filter(
          (e) => e.event === "live://video-mute" && e.payload.muted === true,
        ).length === 2,
    );

    // Blackout: the caption only, no LIVE badge, no next text, the blackout buttons pressed.
    await page.evaluate(
      (snap) => window.__veltoTest.push("live://state", snap),
      onAir({ blackout: true, seq: 20 }),
    );
    await column.getByText("BLACKOUT").waitFor({ timeout: WAIT });
    assert(
      (await column.getByText("LIVE", { exact: true }).count()) === 0,
      "the LIVE badge stays during blackout",
    );
    await column.getByText("End of list or no next slide").waitFor();
    const pressed = await column
      .getByRole("button", { name: "Restore from blackout (B)" })
      .evaluateAll((bs) => bs.map((b) => b.getAttribute("aria-pressed")));
    assert(pressed.join() === "true,true", `blackout buttons ${pressed}`);
    await shot(page, "console-output-blackout");
    from = await mark(page);
    await column.getByRole("button", { name: "Restore from blackout (B)" }).last().click();
    await waitCall(page, from, "live_command");
    const restore = (await callsSince(page, from)).find((c) => c.cmd === "live_command");
    assert(
      holds(restore.args, { request: { command: { type: "blackout", on: false } } }),
      `restore sent ${JSON.stringify(restore.args)}`,
    );

    // Cleared: no text, "Clear slide text" disabled.
    await page.evaluate(
      (snap) => window.__veltoTest.push("live://state", snap),
      onAir({ slideCleared: true, seq: 21 }),
    );
    await page.locator("[data-output-preview]").hover();
    await column
      .getByRole("button", { name: "Clear slide text (Esc)" })
      .and(page.locator("[disabled]"))
      .waitFor({ timeout: WAIT });
    assert(errors.length === 0, `page errors: ${errors.join("; ")}`);
    await context.close();
  });

  await test("output column: with one monitor and no window the audience button opens one", async () => {
    const { page, context } = await readyConsole();
    const column = page.getByRole("complementary", { name: "Output" });
    await column.getByText("Audience Outputs (0)").waitFor({ timeout: WAIT });
    assert(
      (await column.getByRole("list", { name: "Monitors" }).count()) === 0,
      "a per-monitor list with one monitor",
    );
    await page.locator("[data-output-preview]").hover();
    const from = await mark(page);
    await page.locator("#open-audience-output").click();
    await waitCall(page, from, "windows_open_audience");
    assert(
      (await page.locator("#open-audience-output").getAttribute("aria-label")) ===
        "Open audience output (Ctrl+Shift+O)",
      "the audience button's name",
    );
    await context.close();
  });

  await test("tour: opens on first start, walks its steps, and once finished stays closed", async () => {
    const { page, context, errors } = await readyConsole({}, { firstRun: true });
    const tour = page.getByRole("dialog", { name: "Welcome to Velto Console" });
    await tour.waitFor({ timeout: WAIT });
    await page.getByText("Walkthrough · 1 / 10").waitFor();
    assert((await page.locator("[data-tour-highlight]").count()) === 0, "step 1 has a highlight");
    await page.waitForTimeout(400);
    await shot(page, "console-tour-welcome");

    const from = await mark(page);
    await page.keyboard.press("ArrowRight");
    await page.getByRole("dialog", { name: "File & Quick Add" }).waitFor();
    // The card and the highlight glide to their new places: measure once every animation ended.
    await page.waitForFunction(
      () =>
        ["[data-tour-card]", "[data-tour-highlight]"].every((sel) =>
          document
            .querySelector(sel)
            .getAnimations()
            .every((a) => a.playState !== "running"),
        ),
      null,
      { timeout: WAIT },
    );
    const frame = await page.locator("[data-tour-highlight]").boundingBox();
    const card = await page.locator("[data-tour-card]").boundingBox();
    assert(
      Math.abs(card.y - (frame.y + frame.height + 12)) <= 1 &&
        Math.abs(card.x - Math.max(16, frame.x)) <= 1,
      `card at ${card.x},${card.y}; highlight ${JSON.stringify(frame)}`,
    );
    await shot(page, "console-tour-file-menu");
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowLeft");
    await page.getByText("Walkthrough · 1 / 10").waitFor();
    assert(
      !(await callsSince(page, from)).some((c) => c.cmd === "live_command"),
      "the tour's arrows stepped the live output",
    );

    for (let i = 0; i < 3; i += 1)
      await page.getByRole("button", { name: "Next", exact: true }).click();
    await page.getByText("Walkthrough · 4 / 10").waitFor();
    await page.getByRole("button", { name: "Close walkthrough" }).click();
    await page.getByRole("dialog", { name: /./ }).waitFor({ state: "detached", timeout: WAIT });
    assert(
      (await page.evaluate((k) => localStorage.getItem(k), TOUR_KEY)) === "true",
      "closing on step 4 did not mark the tour completed",
    );

    // Replayed from the File menu it starts at step 1; Enter on the last step finishes it.
    await page.locator("#console-file-menu-trigger").click();
    await page.getByRole("menuitem", { name: "Walkthrough Tour" }).click();
    await page.getByText("Walkthrough · 1 / 10").waitFor({ timeout: WAIT });
    for (let i = 0; i < 9; i += 1) await page.keyboard.press("ArrowRight");
    await page.getByRole("dialog", { name: "You're Ready to Run Live!" }).waitFor();
    assert(
      (await page.getByRole("button", { name: "Skip" }).count()) === 0,
      "Skip on the last step",
    );
    await page.getByRole("button", { name: "Done" }).waitFor();
    await page.keyboard.press("Enter");
    await page.locator("[data-tour-card]").waitFor({ state: "detached", timeout: WAIT });

    await page.reload();
    await page.locator(".vt-splash").waitFor({ state: "detached", timeout: WAIT });
    await page.waitForTimeout(800);
    assert(
      (await page.locator("[data-tour-card]").count()) === 0,
      "the finished tour opened again",
    );

    // Only the text "true" counts as finished.
    await page.evaluate((k) => localStorage.setItem(k, "True"), TOUR_KEY);
    await page.reload();
    await page.getByRole("dialog", { name: "Welcome to Velto Console" }).waitFor({ timeout: WAIT });
    await page.locator("[data-tour-dismiss]").click({ position: { x: 10, y: 10 } });
    await page.locator("[data-tour-card]").waitFor({ state: "detached", timeout: WAIT });
    assert(errors.length === 0, `page errors: ${errors.join("; ")}`);
    await context.close();
  });

  // A console left alone with a song live: what wakes the page. Every timer callback and
  // animation frame is counted over a few quiet seconds; the moving backgrounds' steps are the
  // only thing that may wake it, and under reduced motion nothing may.
  const countWakes = () => {
    const wakes = { timers: 0, frames: 0 };
    window.__veltoWakes = wakes;
    const counted =
      (kind) =>
      (fn) =>
      (...args) => {
        wakes[kind] += 1;
        if (typeof fn === "function") fn(...args);
      };
    const timeout = window.setTimeout.bind(window);
    const interval = window.setInterval.bind(window);
    const frame = window.requestAnimationFrame.bind(window);
    window.setTimeout = (fn, ms, ...rest) => timeout(counted("timers")(fn), ms, ...rest);
    window.setInterval = (fn, ms, ...rest) => interval(counted("timers")(fn), ms, ...rest);
    window.requestAnimationFrame = (fn) => frame(counted("frames")(fn));
  };
  const slides = Array.from({ length: 8 }, (_, i) => ({
    flatIndex: i,
    text: `Line ${i + 1} of the verse\nand the line after it`,
    groupName: "Verse 1",
    groupColor: "#b45309",
    lyricGroupIndex: 0,
    lyricSlideIndex: i,
    background: null,
    scene: null,
  }));
  const signal = presetBackground("signal");
  const liveSong = {
    live_snapshot: {
      ...onAir({ slideIndex: 0, nextSlideIndex: 1 }),
      background: effectiveBackground(signal),
    },
    library_song_presentation: {
      ...readyBackend().library_song_presentation,
      groups: [
        { id: "g1", name: "Verse 1", color: "#b45309", slideTexts: slides.map((s) => s.text) },
      ],
      flatSlides: slides,
    },
    library_get_song_background: signal,
  };
  for (const [motion, limit] of [
    ["reduce", 1],
    // The live preview and eight miniatures on a moving preset: a couple of steps a second
    // (a page that looked every 50 ms woke about 24 times a second).
    ["no-preference", 6],
  ]) {
    await test(`a console left alone wakes only for its moving backgrounds (${motion} motion)`, async () => {
      const { page, context, errors } = await readyConsole(liveSong, { reducedMotion: motion });
      await page.addInitScript(countWakes);
      await page.reload();
      await page.locator(".vt-splash").waitFor({ state: "detached", timeout: WAIT });
      await page.locator("[data-slide-flat-index='7']").waitFor({ timeout: WAIT });
      await page.waitForTimeout(1500);
      const before = await page.evaluate(() => ({ ...window.__veltoWakes }));
      const seconds = 4;
      await page.waitForTimeout(seconds * 1000);
      const after = await page.evaluate(() => ({ ...window.__veltoWakes }));
      const perSecond = (after.timers - before.timers + after.frames - before.frames) / seconds;
      assert(
        perSecond <= limit,
        `${perSecond} wakes a second (timers ${after.timers - before.timers}, frames ${after.frames - before.frames} in ${seconds} s)`,
      );
      assert(errors.length === 0, `page errors: ${errors.join("; ")}`);
      await context.close();
    });
  }
}
