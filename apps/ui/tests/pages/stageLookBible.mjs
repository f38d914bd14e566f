// Page tests of Bible mode, the stage-look editor (embedded in the console and as the
// stage-look window) and the screen overlays panel, run by run.mjs in the same browser
// against the mocked bridge.
import { defaultTextStyle, liveSnapshot, presetBackground, readyBackend } from "./fixtures.mjs";

function verses(count) {
  return Array.from({ length: count }, (_, i) => ({
    translation: "KJV",
    book: "jo",
    bookName: "John",
    chapter: 3,
    verse: i + 1,
    text:
      i + 1 === 16
        ? "For God so loved the world, that he gave his only begotten Son"
        : `Verse ${i + 1} of John 3.`,
  }));
}

const bibleAnswers = {
  bible_list_translations: [
    { abbr: "KJV", label: "King James Version", language: "en", credits: null, licence: "" },
  ],
  bible_list_books: [
    { slug: "gn", ord: 1, category: "law", name: "Genesis", chapters: 50 },
    { slug: "ps", ord: 19, category: "poetry", name: "Psalms", chapters: 150 },
    { slug: "jo", ord: 43, category: "gospels", name: "John", chapters: 21 },
    { slug: "rv", ord: 66, category: "revelation", name: "Revelation", chapters: 22 },
  ],
  bible_chapter_verses: verses(36),
  bible_parse_ref: { bookSlug: "jo", bookName: "John", chapter: 3, verseStart: 16, verseEnd: null },
  bible_send_live: liveSnapshot({ seq: 2, slideCleared: false }),
  bible_clear_live: liveSnapshot({ seq: 3 }),
};

const welcome = {
  id: "o1",
  name: "Text Overlay",
  kind: "text",
  enabled: true,
  xPct: 5,
  yPct: 82,
  wPct: 90,
  hPct: 12,
  opacity: 100,
  mediaId: null,
  mediaUrl: null,
  text: "Welcome to Worship",
  fontSizePt: 28,
  color: "#ffffff",
  backgroundColor: "#000000",
  backgroundOpacity: 60,
  align: "center",
  bold: true,
};

/** A snapshot with the seeded song's first slide on air. */
const onAir = {
  ...liveSnapshot({ slideCleared: false }),
  cues: {
    ...liveSnapshot().cues,
    liveText: "Amazing grace! How sweet the sound\nThat saved a wretch like me!",
  },
};

const onAirAt = (seq) => ({ ...onAir, state: { ...onAir.state, seq } });

const themes = [
  {
    id: "t1",
    name: "Warm Gold",
    background: presetBackground("ember", { dim: 10 }),
    textStyle: defaultTextStyle,
  },
];

export async function runStageLookBiblePageTests({ test, assert, openPage, shot, WAIT }) {
  async function readyConsole(over = {}, size = { width: 1366, height: 768 }) {
    const opened = await openPage("index.html", {
      label: "operator",
      ...size,
      answers: readyBackend(over),
    });
    await opened.page.locator(".vt-splash").waitFor({ state: "detached", timeout: WAIT });
    return opened;
  }
  const requests = (page, cmd) =>
    page.evaluate(
      (name) =>
        window.__veltoTest.calls.filter((c) => c.cmd === name).map((c) => c.args.request ?? c.args),
      cmd,
    );
  const clean = async (page, errors) => {
    const violations = await page.evaluate(() => window.__veltoTest.violations);
    assert(violations.length === 0, `policy violations: ${violations.join("; ")}`);
    assert(errors.length === 0, `page errors: ${errors.join("; ")}`);
  };

  await test("Bible mode: a typed reference is armed, sent, stepped, and Enter on a focused button sends", async () => {
    const { page, context, errors } = await readyConsole(bibleAnswers);
    await page.getByRole("tab", { name: "Bible" }).click();
    const panel = page.locator("#console-mode-panel");
    await panel.getByText("Verses (36)").waitFor({ timeout: WAIT });
    assert(
      (await page.getByLabel("Bible translation").inputValue()) === "KJV",
      "the first translation is chosen when NIV is missing",
    );
    assert(
      (await page.getByRole("navigation", { name: "Setlist and library" }).count()) === 0,
      "the left column is shown in Bible mode",
    );
    const field = page.getByLabel("Bible reference or search");
    await field.fill("jn 3 16");
    await field.press("Enter");
    await page.waitForFunction(() =>
      window.__veltoTest.calls.some((c) => c.cmd === "bible_parse_ref"),
    );
    const armed = page.locator("[data-armed-reference]");
    assert((await armed.innerText()) === "John 3:16", `armed ${await armed.innerText()}`);
    assert((await requests(page, "bible_send_live")).length === 0, "the jump sent something");

    await page.getByRole("button", { name: "Send to Screen" }).click();
    await page.getByText("Live: John 3:16 (KJV)").waitFor({ timeout: WAIT });
    await page.getByRole("button", { name: "John 3:16 (KJV)" }).waitFor({ timeout: WAIT });
    await page.keyboard.press("ArrowRight");
    await page.getByText("Live: John 3:17 (KJV)").waitFor({ timeout: WAIT });
    const sends = await requests(page, "bible_send_live");
    assert(
      JSON.stringify(sends) ===
        JSON.stringify([
          {
            translation: "KJV",
            bookSlug: "jo",
            chapter: 3,
            verses: [16],
            splitMode: "auto",
            referencePosition: "bottom",
            fontSize: "l",
          },
          {
            translation: "KJV",
            bookSlug: "jo",
            chapter: 3,
            verses: [17],
            splitMode: "auto",
            referencePosition: "bottom",
            fontSize: "l",
          },
        ]),
      `sends ${JSON.stringify(sends)}`,
    );

    // The operator's Enter sends the selection, even with a button focused (Queue, clicked last).
    await page.getByRole("button", { name: "Queue" }).focus();
    await page.keyboard.press("Enter");
    await page.waitForFunction(
      () => window.__veltoTest.calls.filter((c) => c.cmd === "bible_send_live").length === 3,
      null,
      { timeout: WAIT },
    );
    const entered = (await requests(page, "bible_send_live")).at(-1);
    assert(JSON.stringify(entered.verses) === "[17]", `Enter sent ${JSON.stringify(entered)}`);
    await page.waitForTimeout(200);
    assert(
      (await page.getByText("Sermon Queue (1)").count()) === 0,
      "Enter on the focused Queue button queued the verse",
    );

    await page.getByRole("button", { name: "66 Books" }).click();
    await page.getByText("Quick Select (4)").waitFor({ timeout: WAIT });
    await page.getByRole("button", { name: "NT" }).click();
    await page.getByText("Quick Select (2)").waitFor({ timeout: WAIT });
    await page.getByRole("button", { name: "NT" }).click();
    await page.getByRole("button", { name: "ALL" }).click();
    await page.getByRole("tab", { name: "History (2)" }).click();
    await page.getByRole("button", { name: "John 3:16 (KJV)" }).waitFor({ timeout: WAIT });
    await page.getByRole("button", { name: /John Gospels/ }).click();
    await panel.getByText("Verses (36)").waitFor({ timeout: WAIT });
    await page.locator('[data-verse="16"]').click();
    await page.locator('[data-verse="18"]').click({ modifiers: ["Shift"] });
    await page.waitForTimeout(200);
    await shot(page, "console-bible-mode");
    await clean(page, errors);
    await context.close();
  });

  await test("Bible mode: a failed send shows the back end's text in the error bar", async () => {
    const { page, context } = await readyConsole({
      ...bibleAnswers,
      bible_send_live: { __error: "no matching verses found" },
    });
    await page.getByRole("tab", { name: "Bible" }).click();
    await page.getByText("Verses (36)").waitFor({ timeout: WAIT });
    await page.getByRole("button", { name: "Send to Screen" }).click();
    await page.getByRole("alert").filter({ hasText: "no matching verses found" }).waitFor({
      timeout: WAIT,
    });
    await page.getByText("History (0)").waitFor({ timeout: WAIT });
    await context.close();
  });

  await test("Themes mode: the embedded editor applies a preset to the live output", async () => {
    const { page, context, errors } = await readyConsole({
      live_snapshot: onAir,
      stage_themes_list: themes,
      library_get_song_text_style: themes[0].textStyle,
      live_set_text_style: onAirAt(5),
      live_set_background: onAirAt(6),
    });
    await page.getByRole("tab", { name: "Themes" }).click();
    const editor = page.getByRole("region", { name: "Stage look editor" });
    await editor.waitFor({ timeout: WAIT });
    await page.getByText("Reusable Theme").waitFor({ timeout: WAIT });
    await page.getByText("PREVIEW · Amazing Grace").waitFor({ timeout: WAIT });
    await page.getByRole("button", { name: "Warm Gold" }).waitFor({ timeout: WAIT });
    await page.getByRole("button", { name: "Aurora" }).click();
    await page.getByText("Unsaved edits").waitFor({ timeout: WAIT });
    await page.getByRole("button", { name: "Live Only" }).click();
    await page.getByText("Applied to live output").first().waitFor({ timeout: WAIT });
    const order = await page.evaluate(() =>
      window.__veltoTest.calls.map((c) => c.cmd).filter((c) => c.startsWith("live_set")),
    );
    assert(
      JSON.stringify(order) === JSON.stringify(["live_set_text_style", "live_set_background"]),
      `apply order ${JSON.stringify(order)}`,
    );
    const bg = await requests(page, "live_set_background");
    assert(bg[0].background.ref === "aurora", `background ${JSON.stringify(bg)}`);
    await page.getByRole("button", { name: "Text" }).click();
    await page.getByRole("group", { name: "Text style presets" }).waitFor({ timeout: WAIT });
    await page.getByRole("button", { name: "Bold Impact" }).click();
    await page.waitForTimeout(300);
    await shot(page, "console-themes-mode");
    await clean(page, errors);
    await context.close();
  });

  await test("stage-look window: the sized preview, its ready notice, presets applied live, the handle", async () => {
    const { page, context, errors } = await openPage("stageLook.html", {
      label: "stage-look",
      width: 1100,
      height: 820,
      answers: readyBackend({
        live_snapshot: onAir,
        stage_themes_list: themes,
        library_get_song_text_style: themes[0].textStyle,
        live_set_text_style: onAirAt(5),
        live_set_background: onAirAt(6),
        stage_theme_create: { ...themes[0], id: "t2", name: "Evening Blue" },
      }),
    });
    await page.getByText("STAGE THEME").waitFor({ timeout: WAIT });
    assert((await page.title()) === "Velto Stage Theme", `title ${await page.title()}`);
    await page.getByRole("button", { name: "Warm Gold" }).waitFor({ timeout: WAIT });
    await page.waitForFunction(() =>
      window.__veltoTest.calls.some((c) => c.cmd === "system_stage_look_preview_ready"),
    );
    const notices = await requests(page, "system_stage_look_preview_ready");
    const last = notices.at(-1);
    assert(
      last.hasSnapshot === true && last.frameW > 0 && last.stageH > 0,
      `notice ${JSON.stringify(last)}`,
    );
    const keys = notices.map(
      (n) => `${n.frameW}:${n.frameH}:${n.stageW}:${n.stageH}:${n.scale}:${n.hasSnapshot}`,
    );
    assert(new Set(keys).size === keys.length, `a notice was repeated: ${keys.join(" | ")}`);

    const handle = page.getByRole("separator", { name: "Resize theme preview and editor" });
    const before = Number(await handle.getAttribute("aria-valuenow"));
    // A pane of 1100 × ~760 fits the preview at half the pane's height.
    assert(before > 300 && before < 400, `fitted preview height ${before}`);
    const box = await handle.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2 - 120, { steps: 4 });
    await page.mouse.up();
    const dragged = Number(await handle.getAttribute("aria-valuenow"));
    assert(Math.abs(dragged - (before - 120)) <= 2, `dragged from ${before} to ${dragged}`);
    await handle.dblclick();
    await page.waitForFunction(
      (h) =>
        Number(document.querySelector('[role="separator"]').getAttribute("aria-valuenow")) === h,
      before,
    );

    await page.getByRole("button", { name: "Colors" }).click();
    await page.getByRole("button", { name: "Black" }).click();
    assert(
      (await page
        .getByRole("button", { name: "Custom", exact: true })
        .getAttribute("aria-pressed")) === "true",
      "Custom is not active with black",
    );
    await page.getByRole("slider", { name: "Background dim" }).fill("40");
    assert(
      (await page.getByRole("button", { name: "Black" }).getAttribute("aria-pressed")) === "true",
      "Black is not active after the dim moved",
    );
    await page.getByRole("button", { name: "Live Only" }).click();
    await page.getByText("Applied to live output").waitFor({ timeout: WAIT });
    const bg = (await requests(page, "live_set_background"))[0].background;
    assert(
      JSON.stringify(bg) ===
        JSON.stringify({ kind: "color", ref: "#0a0a0a", dim: 40, blur: 0, fit: "cover" }),
      `background ${JSON.stringify(bg)}`,
    );

    await page.getByRole("button", { name: "Backgrounds" }).click();
    await page.getByRole("button", { name: "Save Theme" }).click();
    const name = page.getByRole("textbox", { name: "Theme name" });
    await name.fill("x".repeat(81));
    await name.press("Enter");
    await page.getByText("Name must be at most 80 characters").waitFor({ timeout: WAIT });
    await name.fill(" Evening Blue ");
    await name.press("Enter");
    await page.getByText('Saved "Evening Blue"').waitFor({ timeout: WAIT });
    await page.waitForTimeout(200);
    await shot(page, "stage-look-window");
    await clean(page, errors);
    await context.close();
  });

  await test("overlays panel: + Text saves at once, typing as it is typed, a drag at its end", async () => {
    const { page, context, errors } = await readyConsole({
      overlays_save: liveSnapshot({ seq: 1 }),
    });
    await page.getByRole("button", { name: "Overlays" }).click();
    const dialog = page.getByRole("dialog", { name: "Screen Overlays" });
    await dialog
      .getByText("No overlays yet. Add a logo or text overlay above.")
      .waitFor({ timeout: WAIT });
    await page.evaluate((o) => {
      window.__veltoTest.answers.overlays_save = {
        ...window.__veltoTest.answers.live_snapshot,
        overlays: [o],
      };
    }, welcome);
    await dialog.getByRole("button", { name: "+ Text" }).click();
    await page.waitForFunction(() =>
      window.__veltoTest.calls.some((c) => c.cmd === "overlays_save"),
    );
    const first = (await requests(page, "overlays_save"))[0].overlays;
    assert(
      first.length === 1 && first[0].text === "Welcome to Worship" && !("mediaUrl" in first[0]),
      `first save ${JSON.stringify(first)}`,
    );
    await dialog
      .locator(".velto-overlay")
      .getByText("Welcome to Worship")
      .waitFor({ timeout: WAIT });

    const text = dialog.getByLabel("Text", { exact: true });
    await text.fill("");
    const before = (await requests(page, "overlays_save")).length;
    // The text reaches the screen while it is typed: no pause in typing is waited for.
    await text.pressSequentially("Good morning", { delay: 100 });
    await page.waitForFunction(
      () =>
        window.__veltoTest.calls.filter((c) => c.cmd === "overlays_save").at(-1).args.request
          .overlays[0].text === "Good morning",
      null,
      { timeout: WAIT },
    );
    assert(
      (await text.inputValue()) === "Good morning",
      `the field being typed in was overwritten: ${await text.inputValue()}`,
    );
    const typed = (await requests(page, "overlays_save"))
      .slice(before)
      .map((r) => r.overlays[0].text);
    const midway = new Set(typed.filter((t) => t !== "" && t !== "Good morning"));
    assert(midway.size >= 3, `saved while typing: ${typed.join(" | ")}`);
    assert(
      typed.every((t) => "Good morning".startsWith(t)),
      `a save that was never typed: ${typed.join(" | ")}`,
    );
    await dialog.getByText("Hide All").click();
    await page.waitForFunction(
      () =>
        window.__veltoTest.calls.filter((c) => c.cmd === "overlays_save").at(-1).args.request
          .overlays[0].enabled === false,
    );

    const handle = dialog.locator('[data-overlay-handle="o1"]');
    const box = await handle.boundingBox();
    const count = (await requests(page, "overlays_save")).length;
    await page.mouse.move(box.x + 20, box.y + 10);
    await page.mouse.down();
    await page.mouse.move(box.x - 400, box.y - 400, { steps: 5 });
    await page.mouse.up();
    await page.waitForFunction(
      (n) => window.__veltoTest.calls.filter((c) => c.cmd === "overlays_save").length === n + 1,
      count,
    );
    const moved = (await requests(page, "overlays_save")).at(-1).overlays[0];
    assert(moved.xPct === -20 && moved.yPct <= 98, `dragged to ${moved.xPct}, ${moved.yPct}`);
    await dialog.getByRole("button", { name: "Lower Third" }).click();
    await page.waitForTimeout(200);
    await shot(page, "console-overlays");
    await dialog.getByRole("button", { name: "Close overlays" }).click();
    await dialog.waitFor({ state: "detached", timeout: WAIT });
    await clean(page, errors);
    await context.close();
  });
}
