// Page tests of the operator console (index.html), run by run.mjs in the same browser: the
// splash until the mocked back end is ready, the console beneath it, and the start-up error
// screen. The bridge answers from a table of commands (see bridgeMock in run.mjs); the
// answers of a started back end are readyBackend in fixtures.mjs.
import { bootReady, liveSnapshot, readyBackend, seededProgram } from "./fixtures.mjs";

const commandsOf = (page) =>
  page.evaluate(() => window.__veltoTest.calls.map((c) => c.cmd).filter((c) => c !== "listen"));

export async function runConsolePageTests({ test, assert, openPage, shot, WAIT }) {
  await test("console: the splash shows the window, then lifts onto the loaded console", async () => {
    const { page, context, errors } = await openPage("index.html", {
      label: "operator",
      width: 1366,
      height: 768,
      answers: readyBackend({ boot_status: { kind: "pending" } }),
    });
    const splash = page.locator(".vt-splash");
    await splash.waitFor({ timeout: WAIT });
    assert((await splash.getAttribute("aria-label")) === "Velto is starting", "splash label");
    await page.locator(".vt-splash.vt-splash-live").waitFor({ timeout: WAIT });
    const reveal = (await commandsOf(page)).filter(
      (c) => c.startsWith("window:") && c !== "window:setTitle",
    );
    assert(
      JSON.stringify(reveal.slice(0, 3)) ===
        JSON.stringify(["window:restoreState", "window:innerSize", "window:show"]),
      `the reveal asked ${JSON.stringify(reveal)}`,
    );
    const flags = await page.evaluate(
      () => window.__veltoTest.calls.find((c) => c.cmd === "window:restoreState").args[0],
    );
    assert(flags === 39, `restore flags ${flags}`);
    const mount = page.locator(".vt-console-mount > div");
    assert(await mount.evaluate((m) => m.inert), "the console takes input under the splash");
    assert(
      !(await commandsOf(page)).includes("program_get_current"),
      "the console read the program before the back end was ready",
    );
    await page.waitForTimeout(1200);
    await shot(page, "console-splash");

    await page.evaluate((ready) => {
      window.__veltoTest.answers.boot_status = ready;
      window.__veltoTest.push("velto://ready", null);
    }, bootReady);
    await page.locator("[data-program-id]").filter({ hasText: "Sunday Service" }).waitFor({
      timeout: WAIT,
    });
    await splash.waitFor({ state: "detached", timeout: WAIT });
    await page.getByText("Velto is ready").waitFor({ state: "attached", timeout: WAIT });
    assert(!(await mount.evaluate((m) => m.inert)), "the console stays inert after the splash");
    const commands = await commandsOf(page);
    for (const name of ["live_snapshot", "program_list", "library_list_songs", "system_ui_ready"]) {
      assert(commands.includes(name), `start-up did not call ${name}`);
    }
    await page.waitForTimeout(700);
    await shot(page, "console-ready");
    const violations = await page.evaluate(() => window.__veltoTest.violations);
    assert(violations.length === 0, `policy violations: ${violations.join("; ")}`);
    assert(errors.length === 0, `page errors: ${errors.join("; ")}`);
    await context.close();
  });

  await test("console: a start-up failure shows its text with Retry and Quit", async () => {
    const message = "database open failed: sqlite: file is not a database";
    const { page, context } = await openPage("index.html", {
      label: "operator",
      width: 1366,
      height: 768,
      answers: readyBackend({ boot_status: { kind: "error", message } }),
      firstRun: true,
    });
    const alert = page.getByRole("alert", { name: "Velto could not start" });
    await alert.waitFor({ timeout: WAIT });
    assert(
      (await alert.innerText()).includes(message),
      "the error screen lacks the back end's text",
    );
    assert((await page.locator(".vt-splash").count()) === 0, "the splash is still drawn");
    const focused = await page.evaluate(() => document.activeElement?.textContent);
    assert(focused === "Retry", `focus on ${focused}`);
    await shot(page, "console-boot-error");

    await page.evaluate(() => (window.__beforeRetry = true));
    await page.getByRole("button", { name: "Retry" }).click();
    await page.waitForFunction(() => !window.__beforeRetry, null, { timeout: WAIT });
    await alert.waitFor({ timeout: WAIT });
    // The first-run tour belongs to the console, and it would open 350 ms after the console
    // mounted: it never opens over the error screen.
    await page.waitForTimeout(1000);
    assert(
      (await page.locator("[data-tour-card]").count()) === 0,
      "the walkthrough tour opened over the error screen",
    );
    await page.getByRole("button", { name: "Quit" }).click();
    await page.waitForFunction(() =>
      window.__veltoTest.calls.some((c) => c.cmd === "window:close"),
    );
    await context.close();
  });

  await test("console: a boot-error event replaces the splash while the status is pending", async () => {
    const { page, context } = await openPage("index.html", {
      label: "operator",
      width: 1280,
      height: 720,
      answers: readyBackend({ boot_status: { kind: "pending" } }),
    });
    await page.locator(".vt-splash.vt-splash-live").waitFor({ timeout: WAIT });
    await page.waitForFunction(() => window.__veltoTest.listening("velto://boot-error"));
    await page.evaluate(() =>
      window.__veltoTest.push("velto://boot-error", { message: "bible seed failed: disk full" }),
    );
    await page.getByText("bible seed failed: disk full").waitFor({ timeout: WAIT });
    await context.close();
  });

  await test("console: Escape skips the splash once the back end is ready", async () => {
    const { page, context } = await openPage("index.html", {
      label: "operator",
      width: 1280,
      height: 720,
      answers: readyBackend({ boot_status: { kind: "pending" } }),
    });
    await page.locator(".vt-splash.vt-splash-live").waitFor({ timeout: WAIT });
    await page.keyboard.press("Escape");
    await page.locator(".vt-splash.is-fast").waitFor({ timeout: WAIT });
    await page.waitForTimeout(400);
    assert(
      (await page.locator(".vt-splash").count()) === 1,
      "the skip did not wait for the back end",
    );
    // The skipped splash leaves by the fast exit: straight to "exiting", with no "ready"
    // pause on the way (the classes it wore are kept as they change).
    await page.evaluate((ready) => {
      const splash = document.querySelector(".vt-splash");
      window.__splashClasses = [];
      new MutationObserver(() => window.__splashClasses.push(splash.className)).observe(splash, {
        attributes: true,
        attributeFilter: ["class"],
      });
      window.__veltoTest.answers.boot_status = ready;
    }, bootReady);
    await page.locator(".vt-splash").waitFor({ state: "detached", timeout: WAIT });
    const worn = await page.evaluate(() => window.__splashClasses);
    assert(
      worn.some((c) => c.includes("is-exiting")) &&
        !worn.some((c) => c.includes("is-ready") && !c.includes("is-exiting")),
      `the skipped splash did not leave by the fast exit (${JSON.stringify(worn)})`,
    );
    await context.close();
  });

  /** The console on the mocked back end, past its splash. */
  async function readyConsole(over = {}) {
    const opened = await openPage("index.html", {
      label: "operator",
      width: 1366,
      height: 768,
      answers: readyBackend(over),
    });
    await opened.page.locator(".vt-splash").waitFor({ state: "detached", timeout: WAIT });
    return opened;
  }
  const sent = (page, cmd) =>
    page.evaluate(
      (name) => window.__veltoTest.calls.filter((c) => c.cmd === name).map((c) => c.args.request),
      cmd,
    );

  await test("setlist: the run order, and an empty program's notice", async () => {
    const { page, context, errors } = await readyConsole();
    const setlist = page.getByRole("region", { name: "Setlist" });
    await setlist.getByText("Run Order").waitFor({ timeout: WAIT });
    await setlist.getByRole("button", { name: "Live Amazing Grace" }).waitFor({ timeout: WAIT });
    assert(
      (await page.getByRole("tab", { name: "Setlist (1)" }).count()) === 1,
      "setlist tab count",
    );
    await context.close();
    assert(errors.length === 0, `page errors: ${errors.join("; ")}`);

    const empty = await readyConsole({
      program_get_current: { ...seededProgram, entries: [] },
      live_snapshot: { ...liveSnapshot(), entries: [] },
    });
    await empty.page.getByText("Setlist is empty").waitFor({ timeout: WAIT });
    await empty.page
      .getByText("Add songs, slides, or media from the Library to build this service.")
      .waitFor({ timeout: WAIT });
    await empty.page.getByText("Select a playlist item").waitFor({ timeout: WAIT });
    await empty.context.close();
  });

  await test("program dialog: a blank name is refused, the back end's refusal is shown as sent", async () => {
    const { page, context } = await readyConsole();
    await page.locator("[data-program-id]").click();
    await page.getByRole("button", { name: "New program" }).click();
    const field = page.getByLabel("Program Name");
    assert((await field.inputValue()) === "New Service", "the dialog starts with New Service");
    await field.fill("   ");
    await field.press("Enter");
    await page.getByRole("alert").filter({ hasText: "Program name is required." }).waitFor({
      timeout: WAIT,
    });
    assert((await sent(page, "program_create")).length === 0, "a blank name was sent");
    await page.evaluate(() => {
      window.__veltoTest.answers.program_create = {
        __error: "a program with this name already exists",
      };
    });
    await field.fill("Sunday Service");
    await page.getByRole("button", { name: "Create Program" }).click();
    await page
      .getByRole("alert")
      .filter({ hasText: "a program with this name already exists" })
      .waitFor({ timeout: WAIT });
    assert(
      JSON.stringify(await sent(page, "program_create")) ===
        JSON.stringify([{ title: "Sunday Service" }]),
      "program_create request",
    );
    await shot(page, "console-program-dialog");
    await context.close();
  });

  await test("show views: a click stages, a double-click takes live, three views", async () => {
    const { page, context, errors } = await readyConsole({
      live_command: liveSnapshot({ slideCleared: false, seq: 2 }),
    });
    const card = page.locator('[data-tour=slide-grid] [data-slide-flat-index="0"] button').first();
    await card.click();
    await page.waitForFunction(() =>
      window.__veltoTest.calls.some((c) => c.cmd === "live_command"),
    );
    await card.dblclick();
    await page.waitForFunction(
      () => window.__veltoTest.calls.filter((c) => c.cmd === "live_command").length === 4,
    );
    const commands = (await sent(page, "live_command")).map((r) => r.command);
    assert(
      JSON.stringify(commands) ===
        JSON.stringify([
          { type: "set_next", entry_index: 0, slide_index: 0 },
          { type: "set_next", entry_index: 0, slide_index: 0 },
          { type: "set_next", entry_index: 0, slide_index: 0 },
          { type: "go_to", entry_index: 0, slide_index: 0 },
        ]),
      `live commands ${JSON.stringify(commands)}`,
    );
    for (const [view, region] of [
      ["Table view", "Slide table"],
      ["Text view", "Slide text view"],
      ["Grid view", "Slide grid"],
    ]) {
      await page.getByRole("button", { name: view }).click();
      await page.getByRole("region", { name: region }).waitFor({ timeout: WAIT });
    }
    assert(
      (await page.evaluate(() => localStorage.getItem("velto.show.view"))) === "Grid",
      "the view mode is kept",
    );
    assert(errors.length === 0, `page errors: ${errors.join("; ")}`);
    await context.close();
  });

  await test("console: outside the application only a notice is shown", async () => {
    const { page, context, errors } = await openPage("index.html", { inside: false });
    await page.getByText("The live console needs the Velto desktop application.").waitFor({
      timeout: WAIT,
    });
    assert((await page.locator(".vt-splash").count()) === 0, "a splash outside the shell");
    assert(errors.length === 0, `page errors: ${errors.join("; ")}`);
    await context.close();
  });
}
