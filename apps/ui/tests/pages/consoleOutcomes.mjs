// Page tests of how the console takes the outcome of work that ends after the operator started
// it: a cloud restore (from the dialog, the workspace menu and the newer-backup prompt), a video
// download with "Download & Add", and a copy to the clipboard. Run by run.mjs on the mocked
// back end of fixtures.mjs.
import {
  effectiveBackground,
  liveSnapshot,
  presetBackground,
  programSummary,
  readyBackend,
  seededProgram,
  signedIn,
} from "./fixtures.mjs";

const SHA = "c".repeat(64);
const backup = (id, storagePath) => ({
  id,
  userId: "u1",
  workspaceId: null,
  name: `Backup ${id}`,
  backupKind: "workspace",
  storagePath,
  sizeBytes: 2048,
  sha256: SHA,
  deviceName: "Front desk",
  appVersion: "0.1.6",
  createdAt: "2025-01-05T10:00:00Z",
  updatedAt: "2025-01-05T10:00:00Z",
});
const workspace = { id: "w1", name: "Grace Church", ownerId: "u1", createdAt: "2025-01-01" };

/** The program a restore brings back: two songs, the second on air. */
const restoredProgram = (n) => ({
  programId: `restored-${n}`,
  title: `Restored Service ${n}`,
  updatedAt: 2000 + n,
  entries: [
    {
      id: `r${n}-1`,
      songId: "s1",
      songTitle: "Amazing Grace",
      position: 0,
      songArtist: null,
      slideCount: 2,
    },
    {
      id: `r${n}-2`,
      songId: "s2",
      songTitle: `Be Still My Soul ${n}`,
      position: 1,
      songArtist: null,
      slideCount: 1,
    },
  ],
});

const requests = (page, cmd) =>
  page.evaluate(
    (name) =>
      window.__veltoTest.calls.filter((c) => c.cmd === name).map((c) => c.args.request ?? c.args),
    cmd,
  );

export async function runConsoleOutcomeTests({ test, assert, openPage, shot, WAIT }) {
  async function readyConsole(over = {}) {
    const opened = await openPage("index.html", {
      label: "operator",
      width: 1366,
      height: 768,
      answers: readyBackend(over),
    });
    await opened.page.locator(".vt-splash").waitFor({ state: "detached", timeout: WAIT });
    await opened.page.locator('[data-program-id="p1"]').waitFor({ timeout: WAIT });
    return opened;
  }

  await test("cloud: after every kind of restore the setlist shows the restored program on its live entry", async () => {
    const programs = [1, 2, 3].map(restoredProgram);
    const snapshots = programs.map((p, i) => liveSnapshot({ entryIndex: 1, seq: 10 + i }, {}, p));
    const { page, context, errors } = await readyConsole({
      cloud_auth_status: signedIn,
      cloud_list_workspaces: [workspace],
      cloud_list_workspace_members: [],
      cloud_list_backups: [backup("b1", "u1/autosync-desk.velto")],
    });
    // The back end's restore: the imported program becomes current and its live state is sent
    // before the answer, as the shell does it.
    await page.evaluate(
      ({ programs, snapshots, summaries }) => {
        const t = window.__veltoTest;
        let n = 0;
        t.answers.cloud_restore_backup = () => {
          const program = programs[n];
          t.answers.program_get_current = program;
          t.answers.program_list = [...summaries.slice(0, n + 1)];
          t.answers.live_snapshot = snapshots[n];
          t.push("live://state", snapshots[n]);
          n += 1;
          return { programId: program.programId, title: program.title };
        };
      },
      { programs, snapshots, summaries: programs.map(programSummary) },
    );
    const setlist = page.getByRole("region", { name: "Setlist" });
    const showsRestored = async (n) => {
      await page.locator(`[data-program-id="restored-${n}"]`).waitFor({ timeout: WAIT });
      await setlist.getByText(`Be Still My Soul ${n}`).waitFor({ timeout: WAIT });
      const selected = setlist.locator("button[aria-current='true']");
      await page.waitForFunction(
        (title) =>
          [...document.querySelectorAll("[aria-label='Setlist'] button[aria-current='true']")].some(
            (b) => b.textContent.includes(title),
          ),
        `Be Still My Soul ${n}`,
        { timeout: WAIT },
      );
      assert((await selected.count()) === 1, `${await selected.count()} entries selected`);
    };

    // 1. The cloud dialog's Restore.
    await page.locator("header").getByRole("button", { name: "Sync" }).click();
    const dialog = page.getByRole("dialog", { name: "Cloud Sync" });
    const rows = dialog.getByRole("list", { name: "Cloud backups" }).getByRole("listitem");
    await rows.first().getByRole("button", { name: "Restore" }).click();
    await dialog.getByRole("button", { name: "Restore backup" }).click();
    await dialog.getByText('Restored "Restored Service 1"').waitFor({ timeout: WAIT });
    await showsRestored(1);
    await dialog.getByRole("button", { name: "Close cloud sync" }).click();
    await dialog.waitFor({ state: "hidden", timeout: WAIT });
    await page.waitForTimeout(300);
    await shot(page, "console-cloud-restored-setlist");

    // 2. Switching workspace loads that workspace's latest library.
    page.once("dialog", (d) => void d.accept());
    await page.locator("header").getByRole("button", { name: "Workspace switcher" }).click();
    await page.getByRole("menuitemradio", { name: /Grace Church/ }).click();
    await showsRestored(2);

    // 3. Another device's newer backup, loaded from the prompt.
    await page.evaluate((sha) => {
      window.dispatchEvent(
        new CustomEvent("velto:remote-sync-pending", {
          detail: { storagePath: "u1/autosync-desk.velto", expectedSha256: sha },
        }),
      );
    }, SHA);
    const prompt = page.getByRole("dialog", { name: "Cloud sync update available" });
    await prompt.getByRole("button", { name: "Load remote backup" }).click();
    await prompt.waitFor({ state: "detached", timeout: WAIT });
    await showsRestored(3);
    assert((await requests(page, "cloud_restore_backup")).length === 3, "restores");
    assert(errors.length === 0, `page errors: ${errors.join("; ")}`);
    await context.close();
  });

  await test("YouTube: Download & Add clears a background override put on air during the download; a retry goes on from what was done", async () => {
    const video = {
      id: "v1",
      kind: "video",
      mime: "video/mp4",
      bytes: 5 * 1048576,
      sha256: "d".repeat(64),
      url: "http://velto-media.localhost/v1",
    };
    const override = liveSnapshot(
      { seq: 7, backgroundOverride: presetBackground("navy") },
      { background: effectiveBackground(presetBackground("navy"), "override") },
    );
    const { page, context, errors } = await readyConsole({
      media_add_to_program: { id: "m9", title: "Sunday Clip", artist: "Media" },
      live_clear_background: liveSnapshot({ seq: 8 }),
      program_add_entry: { __error: "the program is being saved" },
      live_refresh_after_program_change: liveSnapshot({ seq: 9 }),
    });
    // The download ends when the test says so.
    await page.evaluate((item) => {
      const t = window.__veltoTest;
      t.answers.media_import_youtube = () =>
        new Promise((resolve) => {
          t.finishDownload = () => resolve({ media: item, title: "Sunday Clip" });
        });
    }, video);
    await page.getByRole("tab", { name: /^Library/ }).click();
    await page.getByRole("tab", { name: /^Media & Slides/ }).click();
    await page.getByRole("button", { name: "Download YouTube video" }).click();
    const dialog = page.getByRole("dialog", { name: "Download YouTube video" });
    await dialog.getByLabel("YouTube address").fill("https://youtu.be/abc");
    await dialog.getByRole("button", { name: "Download & Add" }).click();
    await page.waitForFunction(() => typeof window.__veltoTest.finishDownload === "function");
    // Nothing was overridden at the click; the operator puts a background on air meanwhile.
    await page.evaluate((s) => window.__veltoTest.push("live://state", s), override);
    await page.waitForTimeout(200);
    await page.evaluate(() => window.__veltoTest.finishDownload());
    await dialog.getByText("the program is being saved").waitFor({ timeout: WAIT });
    assert(
      (await requests(page, "live_clear_background")).length === 1,
      "the override put on air during the download stayed",
    );

    // The retry neither downloads again nor makes a second media slide: it adds the one made.
    await page.evaluate((program) => {
      window.__veltoTest.answers.program_add_entry = program;
    }, seededProgram);
    await dialog.getByRole("button", { name: "Download & Add" }).click();
    await dialog.waitFor({ state: "detached", timeout: WAIT });
    const counts = await Promise.all(
      ["media_import_youtube", "media_add_to_program"].map(
        async (cmd) => (await requests(page, cmd)).length,
      ),
    );
    assert(JSON.stringify(counts) === "[1,1]", `downloads and media slides: ${counts}`);
    assert(
      JSON.stringify(await requests(page, "program_add_entry")) ===
        JSON.stringify([{ songId: "m9" }, { songId: "m9" }]),
      "the media slide was not added",
    );
    assert(errors.length === 0, `page errors: ${errors.join("; ")}`);
    await context.close();
  });

  await test("share panel: Copy says Copied only when the clipboard took the link, else that it failed", async () => {
    const { page, context, errors } = await readyConsole({
      lan_start: {
        running: true,
        listenUrls: ["http://192.168.1.20:17890"],
        sessionPin: "482913",
        remoteKey: "Rk4x_9fLq2-ZpW7sTn0bYc",
        audienceKey: "Ak7m-2Qr8_JvX5hLd3eWsu",
      },
    });
    await page.evaluate(() => {
      window.__copied = [];
      Object.defineProperty(navigator.clipboard, "writeText", {
        configurable: true,
        value: (text) =>
          window.__clipboardRefuses
            ? Promise.reject(new DOMException("Write permission denied.", "NotAllowedError"))
            : Promise.resolve(void window.__copied.push(text)),
      });
      window.__clipboardRefuses = true;
    });
    await page.getByRole("button", { name: "Share" }).click();
    const dialog = page.getByRole("dialog", { name: "Shareable Audience View" });
    await dialog.getByTestId("share-link").waitFor({ timeout: WAIT });
    await dialog.getByRole("button", { name: "Copy", exact: true }).click();
    await dialog.getByRole("button", { name: "Copy failed" }).waitFor({ timeout: WAIT });
    assert((await dialog.getByText("Copied").count()) === 0, "Copied shown for a refused copy");
    await shot(page, "console-share-copy-failed");
    await dialog.getByRole("button", { name: "Copy", exact: true }).waitFor({ timeout: WAIT });

    await page.evaluate(() => {
      window.__clipboardRefuses = false;
    });
    await dialog.getByRole("button", { name: "Copy", exact: true }).click();
    await dialog.getByRole("button", { name: "Copied" }).waitFor({ timeout: WAIT });
    const copied = await page.evaluate(() => window.__copied);
    const link = await dialog.getByTestId("share-link").textContent();
    assert(JSON.stringify(copied) === JSON.stringify([link]), `copied ${JSON.stringify(copied)}`);
    assert(errors.length === 0, `page errors: ${errors.join("; ")}`);
    await context.close();
  });
}
