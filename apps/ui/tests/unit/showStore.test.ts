import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createShowStore } from "../../src/console/store/showStore";
import type { ShowStore } from "../../src/console/store/showStore";
import { HIDDEN_STEP_LIMIT } from "../../src/console/store/liveOps";
import { presentation, program, settle, snapshot } from "./consoleFixtures";
import { fakeBackend } from "./fakeBackend";
import type { FakeBackend } from "./fakeBackend";
import { removeFakeShell } from "./shellMock";

let backend: FakeBackend;
let store: ShowStore;

function makeStore(surface: "console" | "stageTheme" = "console", confirm = () => true) {
  store = createShowStore({
    surface,
    confirm,
    backendReady: async () => ({ serviceInProgress: false }),
  });
  return store;
}

async function started(surface: "console" | "stageTheme" = "console") {
  makeStore(surface);
  await store.start();
  await settle();
  return store;
}

beforeEach(() => {
  backend = fakeBackend();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  window.localStorage.clear();
});

afterEach(() => {
  store?.dispose();
  removeFakeShell();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("start-up", () => {
  it("loads the live snapshot, the program at the live entry, songs, media and monitors", async () => {
    backend.answer("live_snapshot", snapshot({ entryIndex: 1, seq: 5 }));
    await started();
    const state = store.getState();
    expect(state.live?.state.seq).toBe(5);
    expect(state.lastSeq).toBe(5);
    expect(state.program?.programId).toBe("p1");
    expect(state.programs).toHaveLength(1);
    expect(state.selectedEntryIndex).toBe(1);
    expect(state.presentation?.song.id).toBe("s2");
    expect(state.presentationBackground?.source).toBe("song");
    expect(state.songs.map((s) => s.id)).toEqual(["s1"]);
    expect(state.monitors).toHaveLength(2);
    expect(state.selectedMonitorIndex).toBe(1);
    const commands = backend.commands();
    expect(commands).toContain("system_ui_ready");
    expect(commands.indexOf("system_ui_ready")).toBeLessThan(
      commands.indexOf("windows_list_monitors"),
    );
  });

  it("follows the window and program file events", async () => {
    await started();
    backend.push("windows://audience", { windowLabel: "audience-1", open: true });
    expect(store.getState().openAudienceMonitors).toEqual([1]);
    backend.push("windows://stage-look", { open: true });
    expect(store.getState().stageLookOpen).toBe(true);
    backend.push("program://package", { phase: "exporting" });
    expect(store.getState().programPackageBusy).toBe(true);
    backend.push("program://package", { phase: "idle" });
    expect(store.getState().programPackageBusy).toBe(false);
  });

  it("on the stage-look page without a live snapshot selects entry 0 and reads no songs", async () => {
    backend.fail("live_snapshot", "app not ready");
    await started("stageTheme");
    expect(store.getState().selectedEntryIndex).toBe(0);
    expect(store.getState().presentation?.song.id).toBe("s1");
    expect(backend.commands()).not.toContain("library_list_songs");
    expect(console.error).toHaveBeenCalledWith("live snapshot bootstrap failed", "app not ready");
  });

  it("keeps going with an empty media list when the media cannot be read", async () => {
    backend.fail("media_list", "media store offline");
    await started();
    expect(store.getState().mediaItems).toEqual([]);
    expect(store.getState().program).not.toBeNull();
  });

  it("stops where a failed read leaves it and says so in the log", async () => {
    backend.fail("program_get_current", "database is locked");
    await started();
    expect(store.getState().program).toBeNull();
    expect(console.error).toHaveBeenCalledWith("console bootstrap failed", "database is locked");
    expect(backend.commands()).not.toContain("system_ui_ready");
  });

  it("says the program is shown before the songs, media and monitors are read", async () => {
    let releaseSongs: (value: unknown) => void = () => undefined;
    backend.answer("library_list_songs", () => new Promise((resolve) => (releaseSongs = resolve)));
    makeStore();
    const start = store.start();
    await store.programShown();
    expect(store.getState().program?.programId).toBe("p1");
    expect(store.getState().presentation?.song.id).toBe("s1");
    expect(store.getState().songs).toEqual([]);
    releaseSongs([{ id: "s1", title: "Song s1", artist: null }]);
    await start;
    expect(store.getState().songs.map((s) => s.id)).toEqual(["s1"]);
  });

  it("settles the program wait when start-up fails before the program", async () => {
    backend.fail("program_get_current", "database is locked");
    makeStore();
    void store.start();
    await store.programShown();
    expect(store.getState().program).toBeNull();
  });

  it("shows a refused media import with the back end's text and says nothing on a dismissed dialog", async () => {
    await started();
    backend.fail("media_import_dialog", "cancelled");
    await store.importMediaFile();
    expect(store.getState().appToast).toBeNull();
    backend.fail("media_import_dialog", "unsupported media type: text/plain");
    await store.importMediaFile();
    expect(store.getState().appToast).toEqual({
      kind: "error",
      message: "unsupported media type: text/plain",
    });
  });

  it("does nothing outside the desktop application", async () => {
    removeFakeShell();
    makeStore();
    await store.start();
    await store.sendTransportNext();
    await store.openProgram("p2");
    expect(store.getState().program).toBeNull();
  });
});

describe("live snapshots and the sequence rule", () => {
  beforeEach(async () => {
    backend.answer("live_snapshot", snapshot({ seq: 10 }));
    await started();
  });

  it("drops an event whose seq is not above the largest seen, and takes a newer one", async () => {
    backend.push("live://state", snapshot({ seq: 10, slideIndex: 2 }));
    backend.push("live://state", snapshot({ seq: 9, slideIndex: 2 }));
    expect(store.getState().live?.state.slideIndex).toBe(0);
    backend.push("live://state", snapshot({ seq: 11, slideIndex: 2 }));
    expect(store.getState().live?.state.slideIndex).toBe(2);
    expect(store.getState().lastSeq).toBe(11);
  });

  it("takes a command's snapshot with a lower seq, but the largest seq seen stays", async () => {
    backend.answer("live_set_background", snapshot({ seq: 4, slideIndex: 1 }));
    await store.liveSetBackground({ kind: "color", ref: "#000000", dim: 0, blur: 0, fit: "cover" });
    expect(store.getState().live?.state.slideIndex).toBe(1);
    expect(store.getState().lastSeq).toBe(10);
    backend.push("live://state", snapshot({ seq: 8, slideIndex: 2 }));
    expect(store.getState().live?.state.slideIndex).toBe(1);
  });

  it("saves the overlay list and takes the answer, whose seq is not new", async () => {
    const saved = {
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
      text: "Welcome",
      fontSizePt: 160,
      color: "#ffffff",
      backgroundColor: "#000000",
      backgroundOpacity: 60,
      align: "center",
      bold: true,
    };
    backend.answer(
      "overlays_save",
      snapshot({ seq: 10 }, { overlays: [{ ...saved, mediaUrl: null }] }),
    );
    await store.saveOverlays([{ ...saved, fontSizePt: 300 }]);
    expect(backend.requests("overlays_save")).toEqual([
      { overlays: [{ ...saved, fontSizePt: 300 }] },
    ]);
    expect(store.getState().live?.overlays[0].fontSizePt).toBe(160);
  });

  it("ignores an event that is no live snapshot", () => {
    backend.push("live://state", { state: {}, cues: {} });
    backend.push("live://state", "nonsense");
    expect(store.getState().live?.state.seq).toBe(10);
  });

  it("follows the live entry unless the operator pinned the selection", async () => {
    backend.push("live://state", snapshot({ seq: 11, entryIndex: 2 }));
    await settle();
    expect(store.getState().selectedEntryIndex).toBe(2);
    expect(store.getState().presentation?.song.id).toBe("s3");

    await store.selectEntry(0);
    backend.push("live://state", snapshot({ seq: 12, entryIndex: 1 }));
    await settle();
    expect(store.getState().selectedEntryIndex).toBe(0);

    backend.answer("live_command", snapshot({ seq: 13, entryIndex: 1 }));
    await store.sendTransportNext();
    await settle();
    expect(store.getState().selectedEntryIndex).toBe(1);
    expect(store.getState().pin).toBeNull();
  });

  it("selects the entry a go_to lands on", async () => {
    backend.answer("live_command", snapshot({ seq: 11, entryIndex: 2, slideIndex: 1 }));
    const result = await store.goToSlide(2, 1);
    expect(result?.state.slideIndex).toBe(1);
    expect(backend.requests("live_command").at(-1)).toEqual({
      command: { type: "go_to", entry_index: 2, slide_index: 1 },
    });
    expect(store.getState().selectedEntryIndex).toBe(2);
  });

  it("logs a live command answer that is no snapshot and changes nothing", async () => {
    backend.answer("live_command", { nope: true });
    expect(
      await store.sendLiveCommand({ type: "set_next", entry_index: 0, slide_index: 2 }),
    ).toBeUndefined();
    expect(console.error).toHaveBeenCalledWith("liveCommand returned invalid LiveSnapshot", {
      nope: true,
    });
    expect(store.getState().live?.state.seq).toBe(10);
  });

  it("lets a failed live command reach the caller with the back end's text", async () => {
    backend.fail("live_command", "no program loaded");
    await expect(store.sendTransportNext()).rejects.toBe("no program loaded");
  });
});

describe("stepping with hidden sections", () => {
  beforeEach(async () => {
    // Entry 0 presents Verse (slides 0, 1) and Chorus (2, 3); the Chorus is hidden.
    backend.answer("live_snapshot", snapshot({ seq: 1, slideIndex: 1 }));
    await started();
    store.toggleSectionHidden("Chorus");
  });

  it("sends at most 64 commands when every step lands on a hidden slide", async () => {
    let seq = 1;
    backend.answer("live_command", () => snapshot({ seq: ++seq, slideIndex: 3 }));
    await store.sendTransportNext();
    expect(backend.requests("live_command")).toHaveLength(HIDDEN_STEP_LIMIT);
  });

  it("stops at the first visible slide of the selected entry, or when the entry changes", async () => {
    const answers = [
      snapshot({ seq: 2, slideIndex: 2 }),
      snapshot({ seq: 3, slideIndex: 3 }),
      snapshot({ seq: 4, slideIndex: 0 }),
    ];
    backend.answer("live_command", () => answers.shift());
    await store.sendTransportNext();
    expect(backend.requests("live_command")).toHaveLength(3);
    expect(store.getState().live?.state.slideIndex).toBe(0);

    backend.answer("live_command", snapshot({ seq: 9, entryIndex: 1, slideIndex: 0 }));
    await store.sendTransportPrev();
    expect(backend.requests("live_command")).toHaveLength(4);
    expect(backend.requests("live_command").at(-1)).toEqual({ command: { type: "prev" } });
  });

  it("shows a hidden section while it holds the slide on air, and keeps the choice per song", () => {
    expect([...store.getState().effectiveHiddenSectionKeys]).toEqual(["Chorus"]);
    backend.push("live://state", snapshot({ seq: 5, slideIndex: 2 }));
    expect(store.getState().hiddenSectionKeys.has("Chorus")).toBe(true);
    expect(store.getState().effectiveHiddenSectionKeys.size).toBe(0);
    expect(window.localStorage.getItem("velto.show.hiddenSections.s1")).toBe('["Chorus"]');
  });
});

describe("selection and presentations", () => {
  it("takes only the newest presentation when answers come out of order", async () => {
    await started();
    const pending: Array<() => void> = [];
    backend.answer(
      "library_song_presentation",
      (args: Record<string, unknown>) =>
        new Promise((resolve) => {
          const songId = (args.request as { songId: string }).songId;
          pending.push(() => resolve(presentation(songId)));
        }),
    );
    const first = store.selectEntry(1);
    const second = store.selectEntry(2);
    await settle();
    pending[1](); // entry 2's answer first
    pending[0]();
    await Promise.all([first, second]);
    expect(store.getState().selectedEntryIndex).toBe(2);
    expect(store.getState().presentation?.song.id).toBe("s3");
  });

  it("selects the last entry left when the selected one is removed", async () => {
    backend.answer("program_get_current", program("p1", ["s1", "s2"]));
    await started();
    await store.selectEntry(1);
    backend.answer("program_remove_entry", program("p1", ["s1"]));
    backend.answer("live_refresh_after_program_change", snapshot({ seq: 3 }));
    await store.removePlaylistEntry("e2");
    expect(store.getState().selectedEntryIndex).toBe(0);
    expect(store.getState().pin).toBeNull();
    expect(backend.commands()).toContain("live_refresh_after_program_change");
  });

  it("opens a program, refreshes the list and lets the live refresh move the selection", async () => {
    await started();
    backend.answer("program_open", program("p2", ["x", "y"], "Evening"));
    backend.answer(
      "live_refresh_after_program_change",
      snapshot({ seq: 20, entryIndex: 1 }, { programId: "p2" }),
    );
    await store.openProgram("p2");
    await settle();
    expect(store.getState().program?.title).toBe("Evening");
    expect(store.getState().selectedEntryIndex).toBe(1);
    expect(store.getState().presentation?.song.id).toBe("y");
    expect(backend.commands().filter((c) => c === "program_list")).toHaveLength(2);
  });

  it.each([
    ["createProgram", "program_create"],
    ["duplicateProgram", "program_duplicate"],
    ["deleteProgram", "program_delete"],
  ] as const)(
    "%s re-reads the live state so the live markers describe the new program",
    async (member, command) => {
      await started();
      backend.answer(command, program("p2", ["x"], "Copy"));
      backend.answer(
        "live_refresh_after_program_change",
        snapshot({ seq: 30, slideCleared: true }, { programId: "p2" }),
      );
      await store[member]("p1");
      expect(backend.commands().slice(-1)).toEqual(["live_refresh_after_program_change"]);
      expect(store.getState().live?.programId).toBe("p2");
      expect(store.getState().program?.programId).toBe("p2");
    },
  );

  it("lets a refused program edit reach the caller with the back end's own text", async () => {
    await started();
    backend.fail("program_create", "a program with this name already exists");
    await expect(store.createProgram("Sunday Service")).rejects.toBe(
      "a program with this name already exists",
    );
    expect(store.getState().program?.programId).toBe("p1");
  });

  it("refuses a program answer that is not whole", async () => {
    await started();
    backend.answer("program_rename", { programId: "p1", title: "x", updatedAt: 1, entries: [{}] });
    await expect(store.renameProgram("p1", "x")).rejects.toThrow(
      "program_rename answered unexpectedly (entries[0]: missing field `id`)",
    );
  });
});

describe("songs", () => {
  it("searches 200 ms after the last keystroke, lists all for blank text and never shows an older answer", async () => {
    vi.useFakeTimers();
    makeStore();
    void store.start();
    await vi.advanceTimersByTimeAsync(300);
    const resolvers: Array<(v: unknown) => void> = [];
    backend.answer("library_search_songs", () => new Promise((resolve) => resolvers.push(resolve)));
    store.setSearchQuery("am");
    await vi.advanceTimersByTimeAsync(100);
    store.setSearchQuery("ama");
    await vi.advanceTimersByTimeAsync(199);
    expect(backend.requests("library_search_songs")).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(backend.requests("library_search_songs")).toEqual([{ query: "ama" }]);
    store.setSearchQuery("amaz");
    await vi.advanceTimersByTimeAsync(200);
    resolvers[1]([{ id: "new", title: "Amazing", artist: null }]);
    resolvers[0]([{ id: "old", title: "Am", artist: null }]);
    await vi.advanceTimersByTimeAsync(0);
    expect(store.getState().songs.map((s) => s.id)).toEqual(["new"]);

    const listed = backend.commands().filter((c) => c === "library_list_songs").length;
    store.setSearchQuery("   ");
    await vi.advanceTimersByTimeAsync(200);
    expect(backend.commands().filter((c) => c === "library_list_songs")).toHaveLength(listed + 1);
  });

  it("rewrites the lyrics of an edited slide, refreshes the slide on air and undoes it", async () => {
    await started();
    backend.answer("library_get_song", {
      id: "s1",
      title: "Song s1",
      artist: null,
      lyrics: "[Verse 1]\na\nb\n\nc\nd",
      linesPerSlide: null,
      effectiveLinesPerSlide: 2,
    });
    backend.answer("library_update_song", { id: "s1", title: "Song s1", artist: null });
    backend.answer("live_refresh_after_program_change", snapshot({ seq: 2 }));
    await store.editSlideText(0, 0, "x\n\ny");
    expect(backend.requests("library_update_song")[0]).toMatchObject({
      id: "s1",
      lyrics: "[Verse 1]\nx\n\ny\n\nc\nd",
      linesPerSlide: null,
      artist: null,
    });
    expect(backend.commands()).toContain("live_refresh_after_program_change");
    expect(await store.undoSlideTextEdit()).toBe(true);
    expect(backend.requests("library_update_song")[1]).toMatchObject({
      lyrics: "[Verse 1]\na\nb\n\nc\nd",
    });
    expect(await store.undoSlideTextEdit()).toBe(false);
  });

  it("asks before an auto slice that changes the lyrics, and stops on refusal", async () => {
    makeStore("console", () => false);
    await store.start();
    await settle();
    backend.answer("library_get_song", {
      id: "s1",
      title: "t",
      artist: "a",
      lyrics: "x",
      linesPerSlide: null,
      effectiveLinesPerSlide: 2,
    });
    backend.answer("library_auto_slice_lyrics", { lyrics: "y", changed: true });
    await store.autoSliceCurrentSong(4);
    expect(backend.commands()).not.toContain("library_update_song");
  });
});

describe("program files and notices", () => {
  beforeEach(() => vi.useFakeTimers());

  it("saves with a success notice and a 2000 ms flash, both timed", async () => {
    makeStore();
    void store.start();
    await vi.advanceTimersByTimeAsync(10);
    backend.answer("program_save", { updatedAt: 5000 });
    backend.answer("program_get_current", { ...program(), updatedAt: 5000 });
    const saving = store.runMainMenuAction("save");
    expect(store.getState().programPackageBusy).toBe(true);
    await saving;
    expect(store.getState().programPackageBusy).toBe(false);
    expect(store.getState().appToast).toEqual({ kind: "success", message: "Program saved" });
    expect(store.getState().programSaveFlash).toBe(true);
    await vi.advanceTimersByTimeAsync(2000);
    expect(store.getState().programSaveFlash).toBe(false);
    await vi.advanceTimersByTimeAsync(3000);
    expect(store.getState().appToast).toBeNull();
  });

  it("shows nothing for a cancelled export and the mapped text for an unsafe import", async () => {
    makeStore();
    void store.start();
    await vi.advanceTimersByTimeAsync(10);
    backend.fail("program_export_dialog", "export cancelled");
    await store.runMainMenuAction("export");
    expect(store.getState().appToast).toBeNull();
    backend.fail("program_import_dialog", "archive entry path escapes the folder");
    await store.runMainMenuAction("import");
    expect(store.getState().appToast).toEqual({
      kind: "error",
      message: "This program file contains unsafe or unexpected entries.",
    });
  });

  it("raises the flash when the current program's change time moves elsewhere", async () => {
    makeStore();
    void store.start();
    await vi.advanceTimersByTimeAsync(10);
    expect(store.getState().programSaveFlash).toBe(false);
    backend.answer("program_rename", { ...program(), updatedAt: 2000 });
    await store.renameProgram("p1", "Sunday Service");
    expect(store.getState().programSaveFlash).toBe(true);
  });
});

describe("output windows", () => {
  beforeEach(async () => {
    await started();
    store.setMonitorIndex(1);
  });

  const placed = (windows: [string, number | null][]) => {
    backend.answer(
      "windows_open_audience_monitors",
      windows.map(([label]) => Number(label.slice("audience-".length))),
    );
    backend.answer(
      "windows_list_audience",
      windows.map(([windowLabel, monitorIndex]) => ({ windowLabel, monitorIndex })),
    );
    return store.refreshAudienceWindows();
  };

  it("toggles: closes the window of the selected monitor when open, else opens one there", async () => {
    await placed([["audience-1", 1]]);
    await store.toggleAudienceOutput();
    expect(backend.requests("windows_close_audience").at(-1)).toEqual({ label: "audience-1" });

    await placed([["audience-0", 0]]);
    await store.toggleAudienceOutput();
    expect(backend.requests("windows_open_audience").at(-1)).toEqual({
      monitorIndex: 1,
      newInstance: null,
    });
    const after = backend.commands().slice(backend.commands().lastIndexOf("windows_open_audience"));
    expect(after.slice(0, 2)).toEqual([
      "windows_open_audience",
      "system_console_ui_after_audience",
    ]);
  });

  // "New Output" on monitor 1 with nothing open is labelled audience-0: the monitor a window is
  // on comes from the back end, not from the number in its label.
  it("decides by the monitor each window is on, whatever its label", async () => {
    await placed([["audience-0", 1]]);
    expect(store.getState().audienceWindows).toEqual([
      { windowLabel: "audience-0", monitorIndex: 1 },
    ]);
    const opens = backend.requests("windows_open_audience").length;
    await store.toggleAudienceOnMonitor(0);
    expect(backend.requests("windows_close_audience")).toEqual([]);
    // Its own label is held by the window on monitor 1, which must stay: a new instance.
    expect(backend.requests("windows_open_audience").slice(opens)).toEqual([
      { monitorIndex: 0, newInstance: true },
    ]);

    await placed([
      ["audience-0", 1],
      ["audience-1", 0],
    ]);
    await store.toggleAudienceOnMonitor(1);
    expect(backend.requests("windows_close_audience")).toEqual([{ label: "audience-0" }]);
    await store.toggleAudienceFullscreenOnMonitor(0);
    expect(backend.requests("windows_toggle_audience_fullscreen").at(-1)).toEqual({
      label: "audience-1",
    });
  });

  it("reads the monitors again when a window opens or moves, and forgets a closed one", async () => {
    await placed([["audience-0", 0]]);
    backend.answer("windows_list_audience", [{ windowLabel: "audience-0", monitorIndex: 1 }]);
    backend.push("windows://audience", { open: true, windowLabel: "audience-0" });
    await vi.waitFor(() =>
      expect(store.getState().audienceWindows).toEqual([
        { windowLabel: "audience-0", monitorIndex: 1 },
      ]),
    );
    backend.push("windows://audience", { open: false, windowLabel: "audience-0" });
    expect(store.getState().audienceWindows).toEqual([]);
  });

  it("asks for a new instance only for a new output", async () => {
    await store.openNewAudienceOutput();
    await store.openAudience();
    expect(
      backend
        .requests("windows_open_audience")
        .map((r) => (r as { newInstance: unknown }).newInstance),
    ).toEqual([true, null]);
  });

  it("logs window failures instead of passing them on, and reads the open list again", async () => {
    backend.fail("windows_close_audience", "audience window is not open");
    const before = backend.commands().filter((c) => c === "windows_open_audience_monitors").length;
    await store.closeAudienceLabel("audience-0");
    expect(console.error).toHaveBeenCalledWith(
      "close audience label failed",
      "audience window is not open",
    );
    expect(backend.commands().filter((c) => c === "windows_open_audience_monitors")).toHaveLength(
      before + 1,
    );
    backend.fail("windows_exit_audience_fullscreen", "boom");
    expect(await store.exitAudienceFullscreen()).toBe(false);
  });

  it("passes a stage-look failure on to the caller", async () => {
    backend.fail("windows_open_stage_look", "stage look window build timed out");
    await expect(store.openStageLook()).rejects.toBe("stage look window build timed out");
  });
});
