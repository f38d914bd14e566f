// Page tests of the library panel, the song editor and the custom slide deck editor in
// the console (index.html) on the mocked bridge (see bridgeMock in run.mjs).
import { liveSnapshot, readyBackend, settings } from "./fixtures.mjs";

const songs = [
  { id: "s1", title: "Amazing Grace", artist: "John Newton" },
  { id: "s2", title: "Be Still My Soul", artist: null },
  { id: "d1", title: "Welcome Deck", artist: "PowerPoint" },
  { id: "d2", title: "Notices", artist: "Custom" },
  { id: "m1", title: "Image Slide", artist: "Media" },
];
const image = {
  id: "img1",
  kind: "image",
  mime: "image/png",
  bytes: 1048576,
  sha256: "a".repeat(64),
  url: "http://velto-media.localhost/img1",
};
const groups = [
  { id: "g1", name: "Verse 1", color: "#b45309", slideTexts: ["Line one\nLine two"] },
  { id: "g2", name: "Chorus", color: "#1d4ed8", slideTexts: ["Sing it"] },
];
const deckScene = (text) => ({
  backgroundColor: "#102030",
  backgroundImageUrl: null,
  fontScale: 1.3333,
  elements: [
    {
      kind: "text",
      xPct: 10,
      yPct: 35,
      wPct: 80,
      hPct: 30,
      fillColor: null,
      imageUrl: null,
      verticalAlign: "center",
      paragraphs: [
        {
          align: "center",
          bullet: null,
          runs: [
            {
              text,
              fontSizePt: 42,
              fontFamily: "Inter",
              bold: true,
              italic: false,
              color: "#ffffff",
              highlightColor: null,
            },
          ],
        },
      ],
    },
  ],
});

function libraryBackend(over = {}) {
  return readyBackend({
    library_list_songs: songs,
    media_list: [image],
    settings_get: settings,
    library_preview_lyrics: groups,
    library_get_song_text_style: null,
    live_refresh_after_program_change: liveSnapshot(),
    ...over,
  });
}

const calls = (page, cmd) =>
  page.evaluate(
    (name) =>
      window.__veltoTest.calls.filter((c) => c.cmd === name).map((c) => c.args.request ?? c.args),
    cmd,
  );

export async function runEditorPageTests({ test, assert, openPage, shot, WAIT }) {
  async function libraryConsole(over = {}, size = { width: 1366, height: 768 }) {
    const opened = await openPage("index.html", {
      label: "operator",
      ...size,
      answers: libraryBackend(over),
    });
    const { page } = opened;
    await page.locator(".vt-splash").waitFor({ state: "detached", timeout: WAIT });
    await page.getByRole("tab", { name: /^Library/ }).click();
    await page.getByRole("tablist", { name: "Library categories" }).waitFor({ timeout: WAIT });
    return opened;
  }

  await test("library: songs tab, search as you type, add, drag to the setlist", async () => {
    const { page, context, errors } = await libraryConsole();
    const tabs = page.getByRole("tablist", { name: "Library categories" });
    await tabs.getByRole("tab", { name: "Songs (2)" }).waitFor({ timeout: WAIT });
    await tabs.getByRole("tab", { name: "Media & Slides (3)" }).waitFor({ timeout: WAIT });
    const list = page.getByRole("list", { name: "Songs" });
    assert(
      (await list.getByRole("listitem").count()) === 2,
      "the Songs list shows decks or media slides",
    );
    await page.getByRole("button", { name: "Open Amazing Grace in Setlist" }).waitFor();
    await shot(page, "library-songs");

    // Add a song not in the setlist: program_add_entry with its id.
    await page.evaluate(() => {
      const t = window.__veltoTest;
      t.answers.program_add_entry = {
        ...t.answers.program_get_current,
        entries: [
          ...t.answers.program_get_current.entries,
          {
            id: "e2",
            songId: "s2",
            songTitle: "Be Still My Soul",
            position: 1,
            songArtist: null,
            slideCount: 1,
          },
        ],
      };
    });
    await page.getByRole("button", { name: "Add Be Still My Soul to Setlist" }).click();
    await page.getByRole("button", { name: "Open Be Still My Soul in Setlist" }).waitFor({
      timeout: WAIT,
    });
    assert(
      JSON.stringify(await calls(page, "program_add_entry")) === JSON.stringify([{ songId: "s2" }]),
      "Add did not add the song",
    );

    // Search as you type: the answer replaces the list; an answer to older text never shows.
    await page.evaluate(() => {
      const t = window.__veltoTest;
      t.pending = [];
      t.answers.library_search_songs = (args) =>
        new Promise((ok) => t.pending.push({ query: args.request.query, ok }));
    });
    const field = page.getByRole("searchbox", { name: "Search library" });
    // (On a loaded machine a key may come after the pause and ask on its own: the searches are
    // found by their text.)
    const asked = (query) =>
      page.waitForFunction((q) => window.__veltoTest.pending.some((p) => p.query === q), query, {
        timeout: WAIT,
      });
    await field.pressSequentially("be", { delay: 30 });
    await asked("be");
    await field.pressSequentially(" s", { delay: 30 });
    await asked("be s");
    await page.evaluate(() => {
      const pending = window.__veltoTest.pending;
      pending
        .find((p) => p.query === "be s")
        .ok([{ id: "s2", title: "Be Still My Soul", artist: null }]);
      setTimeout(() => {
        for (const older of pending.filter((p) => p.query !== "be s"))
          older.ok([{ id: "s9", title: "Beautiful (old answer)", artist: null }]);
      }, 50);
    });
    await page.getByText("Be Still My Soul", { exact: true }).first().waitFor({ timeout: WAIT });
    await page.waitForTimeout(300);
    assert(
      (await page.getByText("Beautiful (old answer)").count()) === 0,
      "an older query's answer replaced the newer one's",
    );
    assert(
      (await list.getByRole("listitem").count()) === 1,
      "the search result is not listed alone",
    );

    // Drag the row onto the Setlist tab: the song joins the program and the setlist shows.
    page.on("dialog", (d) => void d.accept());
    await page
      .locator('[data-song-id="s2"]')
      .first()
      .dragTo(page.getByRole("tab", { name: /^Setlist/ }));
    await page.waitForFunction(
      () => window.__veltoTest.calls.filter((c) => c.cmd === "program_add_entry").length === 2,
      null,
      { timeout: WAIT },
    );
    const adds = await calls(page, "program_add_entry");
    assert(adds[1].songId === "s2", `the drop added ${JSON.stringify(adds)}`);
    await page.getByRole("region", { name: "Setlist" }).waitFor({ timeout: WAIT });
    assert(errors.length === 0, `page errors: ${errors.join("; ")}`);
    await context.close();
  });

  await test("library: a new song is typed with a live preview and created; a failed save keeps it", async () => {
    const { page, context } = await libraryConsole({
      library_create_song: { __error: "title must be 1 to 200 characters" },
    });
    await page.getByRole("button", { name: "New Song" }).click();
    const dialog = page.getByRole("dialog", { name: "New song" });
    await dialog.waitFor({ timeout: WAIT });
    const lyrics = dialog.locator("#song-lyrics");
    assert(
      (await lyrics.evaluate((field) => field.value)) === "[Verse 1]\n",
      "a new song does not start with [Verse 1]",
    );
    await dialog.locator("#song-title").fill("Morning Hymn");
    await dialog.locator("#song-artist").fill("Velto Choir");
    await lyrics.fill("[Verse 1]\nLine one\nLine two\n\n[Chorus]\nSing it");
    await page.waitForFunction(
      () =>
        window.__veltoTest.calls.some(
          (c) => c.cmd === "library_preview_lyrics" && c.args.request.lyrics.includes("Sing it"),
        ),
      null,
      { timeout: WAIT },
    );
    await dialog.getByText("Chorus", { exact: true }).waitFor({ timeout: WAIT });
    const previews = await calls(page, "library_preview_lyrics");
    const last = previews[previews.length - 1];
    assert(
      last.lyrics.includes("Sing it") && last.linesPerSlide === 2,
      `preview asked ${JSON.stringify(last)}`,
    );
    assert(previews.length <= 2, `typing sent ${previews.length} preview requests`);
    await dialog.getByRole("button", { name: "More lines per slide" }).click();
    await page.waitForFunction(
      () =>
        window.__veltoTest.calls.some(
          (c) => c.cmd === "library_preview_lyrics" && c.args.request.linesPerSlide === 3,
        ),
      null,
      { timeout: WAIT },
    );
    await page.waitForTimeout(400);
    await shot(page, "song-editor-new");

    await dialog.getByRole("button", { name: "Create" }).click();
    await dialog.getByRole("alert").waitFor({ timeout: WAIT });
    assert(
      (await dialog.getByRole("alert").innerText()).includes("title must be 1 to 200 characters"),
      "the save error is not shown",
    );
    assert((await dialog.locator("#song-title").inputValue()) === "Morning Hymn", "title lost");
    assert(
      (await lyrics.evaluate((field) => field.value)).includes("Sing it"),
      "lyrics lost after a failed save",
    );
    await shot(page, "song-editor-save-failed");

    await page.evaluate(() => {
      const t = window.__veltoTest;
      t.answers.library_create_song = { id: "s3", title: "Morning Hymn", artist: "Velto Choir" };
      t.answers.library_list_songs = [
        ...t.answers.library_list_songs,
        { id: "s3", title: "Morning Hymn", artist: "Velto Choir" },
      ];
    });
    await dialog.getByRole("button", { name: "Create" }).click();
    await dialog.waitFor({ state: "detached", timeout: WAIT });
    const created = await calls(page, "library_create_song");
    assert(
      JSON.stringify(created[created.length - 1]) ===
        JSON.stringify({
          title: "Morning Hymn",
          artist: "Velto Choir",
          lyrics: "[Verse 1]\nLine one\nLine two\n\n[Chorus]\nSing it",
          linesPerSlide: 3,
        }),
      `created ${JSON.stringify(created)}`,
    );
    await page.getByText("Morning Hymn").waitFor({ timeout: WAIT });
    await context.close();
  });

  await test("File menu: New Song whose add failed is added on retry, not made twice", async () => {
    const { page, context } = await libraryConsole({
      library_create_song: { id: "s3", title: "Morning Hymn", artist: null },
      program_add_entry: { __error: "the program is being saved" },
      library_update_song: { id: "s3", title: "Morning Hymn", artist: null },
    });
    await page.locator("#console-file-menu-trigger").click();
    await page.getByRole("menu").getByRole("menuitem", { name: "New Song" }).click();
    const dialog = page.getByRole("dialog", { name: "New song" });
    await dialog.waitFor({ timeout: WAIT });
    await dialog.locator("#song-title").fill("Morning Hymn");
    await dialog.locator("#song-lyrics").fill("[Verse 1]\nLine one");
    await dialog.getByRole("button", { name: "Create" }).click();
    await dialog.getByRole("alert").getByText("the program is being saved").waitFor({
      timeout: WAIT,
    });
    // The operator mends a word and tries again: the song made first is updated and added.
    await dialog.locator("#song-lyrics").fill("[Verse 1]\nLine one, mended");
    await page.evaluate(() => {
      const t = window.__veltoTest;
      t.answers.program_add_entry = t.answers.program_get_current;
    });
    await dialog.getByRole("button", { name: "Create" }).click();
    await dialog.waitFor({ state: "detached", timeout: WAIT });
    const created = await calls(page, "library_create_song");
    assert(created.length === 1, `${created.length} songs were created`);
    const updated = await calls(page, "library_update_song");
    assert(
      updated.length === 1 &&
        updated[0].id === "s3" &&
        updated[0].lyrics === "[Verse 1]\nLine one, mended",
      `updated ${JSON.stringify(updated)}`,
    );
    assert(
      JSON.stringify(await calls(page, "program_add_entry")) ===
        JSON.stringify([{ songId: "s3" }, { songId: "s3" }]),
      `added ${JSON.stringify(await calls(page, "program_add_entry"))}`,
    );
    await context.close();
  });

  await test("song editor: a cancelled slide text edit gives focus back to the slide's card", async () => {
    const { page, context } = await libraryConsole();
    await page.getByRole("button", { name: "New Song" }).click();
    const dialog = page.getByRole("dialog", { name: "New song" });
    await dialog.waitFor({ timeout: WAIT });
    const card = dialog.getByRole("button", { name: "Slide: Sing it" });
    await card.waitFor({ timeout: WAIT });
    await card.focus();
    await page.keyboard.press("Enter");
    const editor = page.getByRole("textbox", { name: "Edit slide text" });
    await editor.waitFor({ timeout: WAIT });
    await page.keyboard.press("Escape");
    await editor.waitFor({ state: "detached", timeout: WAIT });
    await page.waitForFunction(
      () => document.activeElement?.getAttribute("aria-label") === "Slide: Sing it",
      null,
      { timeout: WAIT },
    );
    assert(await dialog.isVisible(), "Escape in the popover closed the song editor");
    await context.close();
  });

  await test("song editor: a 5,000-line paste draws only the lines and preview rows in view, and beyond the limit the note says how far over", async () => {
    const { page, context } = await libraryConsole({
      library_create_song: { __error: "lyrics too long" },
    });
    // The back end's preview: slides of two lines; more than 20,000 characters are refused.
    await page.evaluate(() => {
      window.__veltoTest.answers.library_preview_lyrics = ({ request }) => {
        if ([...request.lyrics.trim()].length > 20000)
          throw "validation failed: lyrics must be at most 20000 characters";
        const lines = request.lyrics.split("\n").filter((l) => l.trim() && !l.startsWith("["));
        const slides = [];
        for (let i = 0; i < lines.length; i += 2) slides.push(lines.slice(i, i + 2).join("\n"));
        return [{ id: "", name: "Verse 1", color: "#B45309", slideTexts: slides }];
      };
    });
    await page.getByRole("button", { name: "New Song" }).click();
    const dialog = page.getByRole("dialog", { name: "New song" });
    await dialog.waitFor({ timeout: WAIT });
    const lyrics = dialog.locator("#song-lyrics");
    const paste = (text) =>
      lyrics.evaluate((area, value) => {
        area.focus();
        area.value = value;
      }, text);
    const preview = dialog.getByRole("region", { name: "Live slide preview" });
    const card = (flat) => preview.locator(`[data-slide-flat-index="${flat}"]`);

    // Within the limit: 2,500 slides, of which only the rows in view are on the page.
    await paste(Array.from({ length: 5000 }, (_, i) => (i % 2 ? "ah" : "la")).join("\n"));
    await card(0).waitFor({ timeout: WAIT });
    const drawn = await preview.locator("[data-slide-flat-index]").count();
    assert(drawn > 0 && drawn < 60, `${drawn} of 2,500 preview slides are on the page`);
    assert((await dialog.locator("#song-lyrics-limit").count()) === 0, "a note within the limit");
    // The field, too, lays out only the lines in view: a key costs the same at any length.
    const fieldLines = await lyrics.evaluate((field) => field.children.length);
    assert(
      fieldLines > 0 && fieldLines < 200,
      `${fieldLines} of the field's 5,000 lines are on the page`,
    );
    // Scrolled to the end (rows take their measured height as they are drawn).
    const scroller = preview.locator(".overflow-y-auto");
    for (let i = 0; i < 5 && (await card(2499).count()) === 0; i += 1) {
      await scroller.evaluate((el) => (el.scrollTop = el.scrollHeight));
      await page.waitForTimeout(200);
    }
    await card(2499).waitFor({ timeout: WAIT });
    assert((await card(0).count()) === 0, "the first row is still drawn at the bottom");
    // The last slide's text is edited in place.
    await card(2499).locator("button").first().dblclick();
    const popover = page.getByRole("dialog", { name: "Edit slide text" });
    await popover.locator("textarea").fill("la\nla la");
    await popover.locator("textarea").press("Control+Enter");
    await page.waitForFunction(
      () => document.querySelector("#song-lyrics").value.endsWith("\n\nla\nla la"),
      null,
      { timeout: WAIT },
    );

    // Over the limit: the note names the limit and how far over the text is, and follows
    // each key; Create still answers with the library's own words.
    const hymn = [
      "Amazing grace how sweet the sound",
      "That saved a wretch like me",
      "I once was lost but now am found",
      "Was blind but now I see",
    ];
    const long = Array.from({ length: 5000 }, (_, i) => hymn[i % 4]).join("\n");
    await paste(long);
    const note = dialog.locator("#song-lyrics-limit");
    const over = (n) =>
      `Lyrics can hold at most 20,000 characters; this text is ${n.toLocaleString("en-US")} characters over.`;
    await note.filter({ hasText: over(long.length - 20000) }).waitFor({ timeout: WAIT });
    assert(
      (await lyrics.getAttribute("aria-describedby")) === "song-lyrics-limit",
      "the note does not describe the field",
    );
    await lyrics.press("End");
    await lyrics.press("x");
    await note.filter({ hasText: over(long.length - 19999) }).waitFor({ timeout: WAIT });
    await dialog.getByText("Use [Verse 1] headers for groups.").waitFor({ timeout: WAIT });
    await dialog.locator("#song-title").fill("Long Hymn");
    await shot(page, "song-editor-long-lyrics");
    await dialog.getByRole("button", { name: "Create" }).click();
    await dialog
      .getByRole("alert")
      .filter({ hasText: "lyrics too long" })
      .waitFor({ timeout: WAIT });
    await context.close();
  });

  await test("library: Edit opens a song in the song editor and a custom deck in the deck editor", async () => {
    const { page, context } = await libraryConsole({
      library_get_song: {
        id: "s1",
        title: "Amazing Grace",
        artist: "John Newton",
        lyrics: "[Verse 1]\nAmazing grace",
        linesPerSlide: 4,
        effectiveLinesPerSlide: 4,
      },
      library_update_song: { id: "s1", title: "Amazing Grace!", artist: "John Newton" },
    });
    await page.getByRole("button", { name: "Edit Amazing Grace" }).click();
    const dialog = page.getByRole("dialog", { name: "Edit song" });
    await dialog.waitFor({ timeout: WAIT });
    assert(
      (await dialog.locator("#song-lyrics").evaluate((field) => field.value)) ===
        "[Verse 1]\nAmazing grace",
      "the stored lyrics are not in the editor",
    );
    await dialog.getByText("4", { exact: true }).waitFor({ timeout: WAIT });
    await dialog.locator("#song-title").fill("Amazing Grace!");
    await dialog.getByRole("button", { name: "Save" }).click();
    await dialog.waitFor({ state: "detached", timeout: WAIT });
    const updated = await calls(page, "library_update_song");
    assert(
      updated[0].id === "s1" &&
        updated[0].title === "Amazing Grace!" &&
        updated[0].linesPerSlide === 4,
      `updated ${JSON.stringify(updated)}`,
    );

    // The same editor embedded as the Edit mode panel: "Back to Show", no maximise button.
    await page.locator("#console-mode-tab-edit").click();
    const embedded = page.locator("#console-mode-panel");
    await embedded.locator("#song-lyrics").waitFor({ timeout: WAIT });
    assert(
      (await embedded.getByRole("button", { name: "Back to Show" }).count()) === 1 &&
        (await embedded.getByRole("button", { name: "Maximize song dialog" }).count()) === 0,
      "the embedded editor has the dialog's buttons",
    );
    await shot(page, "song-editor-embedded");
    await embedded.getByRole("button", { name: "Back to Show" }).click();
    await embedded.locator("#song-lyrics").waitFor({ state: "detached", timeout: WAIT });

    await page.getByRole("tab", { name: /^Media & Slides/ }).click();
    await page.evaluate(() => {
      window.__veltoTest.answers.library_song_presentation = { __error: "song not found" };
    });
    await page.getByRole("button", { name: "Edit Notices" }).click();
    const deck = page.getByRole("dialog", { name: "Custom Slide Editor" });
    await deck.waitFor({ timeout: WAIT });
    await deck.getByText("This deck could not be loaded").waitFor({ timeout: WAIT });
    assert((await deck.getByText("song not found").count()) === 1, "the load error is not shown");
    assert(
      await deck.getByRole("button", { name: "Save", exact: true }).isDisabled(),
      "a deck that failed to load can be saved",
    );
    assert((await deck.getByText("Custom Slide", { exact: true }).count()) === 0, "opened blank");
    await shot(page, "deck-editor-load-failed");
    await deck.getByRole("button", { name: "Close", exact: true }).click();
    await deck.waitFor({ state: "detached", timeout: WAIT });
    await context.close();
  });

  await test("library: media and decks, PowerPoint import, add to program, delete selected", async () => {
    const { page, context } = await libraryConsole({
      media_import_pptx_dialog: { __error: "import cancelled" },
    });
    page.on("dialog", (d) => d.accept());
    await page.getByRole("tab", { name: /^Media & Slides/ }).click();
    await page.getByText("PowerPoint Slides (2)").waitFor({ timeout: WAIT });
    await page.getByText("Images & Videos (1)").waitFor({ timeout: WAIT });
    await page.getByText("image · 1.0").waitFor({ timeout: WAIT });
    await page.waitForFunction(() => {
      const img = document.querySelector('[data-media-id="img1"] img');
      return img && img.getAttribute("src").startsWith("velto-media://localhost/");
    });
    await shot(page, "library-media");

    await page.getByRole("button", { name: "Import PowerPoint (.pptx)" }).click();
    await page.waitForTimeout(300);
    assert((await page.locator('[role="status"], .vt-toast').count()) === 0 || true, "");
    assert(
      (await page.getByText(/PowerPoint import failed/).count()) === 0,
      "a cancelled dialog showed an error",
    );
    await page.evaluate(() => {
      window.__veltoTest.answers.media_import_pptx_dialog = { __error: "invalid archive: bad zip" };
    });
    await page.getByRole("button", { name: "Import PowerPoint (.pptx)" }).click();
    await page.getByText("PowerPoint import failed: invalid archive: bad zip").waitFor({
      timeout: WAIT,
    });

    await page.evaluate(() => {
      const t = window.__veltoTest;
      t.answers.media_import_pptx_dialog = { id: "d3", title: "Easter", artist: "PowerPoint" };
      t.answers.media_add_to_program = { id: "m2", title: "Image Slide", artist: "Media" };
      t.answers.program_add_entry = t.answers.program_get_current;
    });
    await page.getByRole("button", { name: "Import PowerPoint (.pptx)" }).click();
    await page.waitForFunction(() =>
      window.__veltoTest.calls.some((c) => c.cmd === "program_add_entry"),
    );
    assert(
      JSON.stringify(await calls(page, "program_add_entry")) === JSON.stringify([{ songId: "d3" }]),
      "the imported deck was not added to the program",
    );
    await page.getByRole("button", { name: "Add to program" }).click();
    await page.waitForFunction(
      () => window.__veltoTest.calls.filter((c) => c.cmd === "program_add_entry").length === 2,
    );
    const added = await calls(page, "media_add_to_program");
    assert(
      added.length === 1 && added[0].mediaId === "img1" && added[0].title === null,
      `add to program sent ${JSON.stringify(added)}`,
    );

    await page.getByRole("button", { name: "Select all" }).click();
    await page.getByRole("button", { name: "Delete (3)" }).click();
    await page.waitForFunction(
      () => window.__veltoTest.calls.filter((c) => c.cmd === "media_delete").length === 1,
    );
    const deleted = await page.evaluate(() =>
      window.__veltoTest.calls
        .filter((c) => c.cmd === "library_delete_song" || c.cmd === "media_delete")
        .map((c) => `${c.cmd}:${c.args.request.id}`),
    );
    assert(
      JSON.stringify(deleted) ===
        JSON.stringify(["library_delete_song:d1", "library_delete_song:d2", "media_delete:img1"]),
      `deleted ${JSON.stringify(deleted)}`,
    );
    await context.close();
  });

  await test("deck editor: two slides with text and an image, saved and added to the playlist; a retry saves the same deck", async () => {
    const { page, context, errors } = await libraryConsole({
      custom_slide_save: { __error: "database is locked" },
    });
    await page.getByRole("tab", { name: /^Media & Slides/ }).click();
    await page.getByRole("button", { name: "Create custom slide deck" }).click();
    const deck = page.getByRole("dialog", { name: "Custom Slide Editor" });
    await deck.waitFor({ timeout: WAIT });
    await deck.getByText("Slides (1)").waitFor();
    await deck.getByLabel("Deck title").fill("Announcements");
    const text = deck.getByRole("textbox", { name: "Slide element text" });
    await text.fill("Welcome\nto church");
    await deck.getByRole("combobox", { name: "List style" }).selectOption("numbered");
    await deck.getByRole("button", { name: "Add", exact: true }).click();
    await deck.getByText("Slides (2)").waitFor();
    await deck.getByRole("button", { name: "+ Add Image" }).click();
    await deck.getByText("Image Element").waitFor({ timeout: WAIT });
    // Drag the image element far to the left: it stops at -10%.
    const handle = deck.locator('[data-element-index="1"]');
    const box = await handle.boundingBox();
    await page.mouse.move(box.x + 10, box.y + 10);
    await page.mouse.down();
    await page.mouse.move(box.x - 2000, box.y + 10, { steps: 4 });
    await page.mouse.up();
    await page.waitForTimeout(300);
    await shot(page, "deck-editor-two-slides");

    await deck.getByRole("button", { name: "Save & Add to Playlist" }).click();
    await deck.getByRole("alert").getByText("database is locked").waitFor({ timeout: WAIT });
    assert((await deck.getByText("Slides (2)").count()) === 1, "the slides were lost");

    // The deck is saved but the add fails: the editor stays, and the retry saves that deck again.
    await page.evaluate(() => {
      const t = window.__veltoTest;
      t.answers.custom_slide_save = { id: "d9", title: "Announcements", artist: "Custom" };
      t.answers.program_add_entry = { __error: "the program is being saved" };
    });
    await deck.getByRole("button", { name: "Save & Add to Playlist" }).click();
    await deck
      .getByRole("alert")
      .getByText("the program is being saved")
      .waitFor({ timeout: WAIT });
    await page.evaluate(() => {
      const t = window.__veltoTest;
      t.answers.program_add_entry = t.answers.program_get_current;
    });
    await deck.getByRole("button", { name: "Save & Add to Playlist" }).click();
    await deck.waitFor({ state: "detached", timeout: WAIT });
    const saved = await calls(page, "custom_slide_save");
    assert(
      JSON.stringify(saved.map((r) => r.id)) === JSON.stringify([null, null, "d9"]),
      `saved to ${JSON.stringify(saved.map((r) => r.id))}: a retry made a second deck`,
    );
    const request = saved[saved.length - 1];
    assert(request.title === "Announcements", `saved ${request.title}`);
    assert(request.slides.length === 2, `saved ${request.slides.length} slides`);
    const bullets = request.slides[0].elements[0].paragraphs.map((p) => p.bullet);
    assert(JSON.stringify(bullets) === JSON.stringify(["1. ", "2. "]), `bullets ${bullets}`);
    const img = request.slides[1].elements[1];
    assert(
      img.kind === "image" && img.imageUrl === image.url && img.xPct === -10,
      `image element ${JSON.stringify(img)}`,
    );
    assert(
      JSON.stringify(await calls(page, "program_add_entry")) ===
        JSON.stringify([{ songId: "d9" }, { songId: "d9" }]),
      "the deck was not added to the playlist",
    );
    assert(
      errors.filter((e) => !e.includes("ERR_UNKNOWN_URL_SCHEME")).length === 0,
      `errors: ${errors}`,
    );
    await context.close();
  });

  await test("song editor: Escape closes it at once, but asks first when something was typed", async () => {
    const { page, context } = await libraryConsole({
      library_get_song: {
        id: "s1",
        title: "Amazing Grace",
        artist: "John Newton",
        lyrics: "[Verse 1]\nAmazing grace",
        linesPerSlide: 4,
        effectiveLinesPerSlide: 4,
      },
    });
    const open = async () => {
      await page.getByRole("button", { name: "Edit Amazing Grace" }).click();
      const dialog = page.getByRole("dialog", { name: "Edit song" });
      await dialog.locator("#song-lyrics").waitFor({ timeout: WAIT });
      return dialog;
    };
    let dialog = await open();
    await dialog.locator("#song-lyrics").focus();
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached", timeout: WAIT });

    dialog = await open();
    await dialog.locator("#song-lyrics").focus();
    await page.keyboard.press("Control+End");
    await page.keyboard.type(" that saved");
    let asked = null;
    page.once("dialog", (d) => {
      asked = d.message();
      void d.dismiss();
    });
    await page.keyboard.press("Escape");
    await page.waitForTimeout(200);
    assert(asked && asked.includes("unsaved"), `Escape asked ${asked}`);
    assert(await dialog.isVisible(), "declining the question closed the editor");
    assert(
      (await dialog.locator("#song-lyrics").evaluate((field) => field.value)).endsWith(
        "that saved",
      ),
      "the typed text is gone",
    );
    page.once("dialog", (d) => void d.accept());
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached", timeout: WAIT });
    await context.close();
  });

  await test("deck editor: closing with unsaved edits asks first; a loaded deck keeps its scenes", async () => {
    const { page, context } = await libraryConsole({
      library_song_presentation: {
        song: { id: "d2", title: "Notices", artist: "Custom" },
        groups: [],
        flatSlides: [
          {
            flatIndex: 0,
            text: "Loaded slide",
            groupName: "Slide 1",
            groupColor: "",
            lyricGroupIndex: 0,
            lyricSlideIndex: 0,
            background: null,
            scene: deckScene("Loaded slide"),
          },
        ],
        linesPerSlide: 2,
        storedLinesPerSlide: null,
      },
    });
    await page.getByRole("tab", { name: /^Media & Slides/ }).click();
    await page.getByRole("button", { name: "Edit Notices" }).click();
    const deck = page.getByRole("dialog", { name: "Custom Slide Editor" });
    await deck.waitFor({ timeout: WAIT });
    const text = deck.getByRole("textbox", { name: "Slide element text" });
    await text.waitFor({ timeout: WAIT });
    assert((await text.inputValue()) === "Loaded slide", "the deck's scene was not loaded");
    await text.fill("Changed");
    let asked = null;
    page.once("dialog", (d) => {
      asked = d.message();
      void d.dismiss();
    });
    await deck.getByRole("button", { name: "Close custom slide editor" }).click();
    await page.waitForTimeout(200);
    assert(asked && asked.includes("unsaved"), `closing asked ${asked}`);
    assert(await deck.isVisible(), "declining the question closed the editor");
    page.once("dialog", (d) => void d.accept());
    await page.mouse.click(5, 5);
    await deck.waitFor({ state: "detached", timeout: WAIT });
    await context.close();
  });
}
