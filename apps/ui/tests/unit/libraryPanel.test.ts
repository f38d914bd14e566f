import { describe, expect, it } from "vitest";
import type { MediaItemView, SongSummaryView } from "../../src/api/types";
import type { LibraryDeps, LibraryStore } from "../../src/console/library/libraryController";
import { createLibraryController } from "../../src/console/library/libraryController";
import {
  DELETE_MEDIA_QUESTION,
  addAgainQuestion,
  deleteAllQuestion,
  deleteDeckQuestion,
  deleteSelectedQuestion,
  deleteSongQuestion,
} from "../../src/console/library/libraryRules";
import { defaultEffectiveBackground } from "../../src/render/backgrounds";
import { program, settle, snapshot } from "./consoleFixtures";

const song = (id: string, artist: string | null = null): SongSummaryView => ({
  id,
  title: `Title ${id}`,
  artist,
});
const media = (id: string): MediaItemView => ({
  id,
  kind: "image",
  sha256: "",
  url: `http://velto-media.localhost/${id}`,
  bytes: 1024,
  mime: "image/png",
});

const SONGS = [song("s1"), song("s2", "Newton"), song("d1", "Custom"), song("d2", "PowerPoint")];
const MEDIA = [media("m1"), media("m2")];

/** The panel over a scripted store and commands; calls, questions, reports, logs and toasts are
 *  kept in order. `failing` names calls that reject with the given value. */
function rig(
  options: {
    state?: Partial<ReturnType<LibraryStore["getState"]>>;
    failing?: Record<string, unknown>;
    answers?: Partial<Record<"getSong" | "importPptx" | "addMediaToProgram", unknown>>;
  } = {},
) {
  const calls: string[] = [];
  const questions: string[] = [];
  const reports: unknown[] = [];
  const logs: string[] = [];
  const toasts: string[] = [];
  let accept = true;
  const state = {
    songs: SONGS,
    mediaItems: MEDIA,
    program: program("p1", ["s1", "d1"]),
    live: null,
    ...options.state,
  };
  const failing = new Map(Object.entries(options.failing ?? {}));
  const step = async (name: string, answer?: unknown): Promise<never> => {
    calls.push(name);
    if (failing.has(name)) return Promise.reject(failing.get(name));
    return answer as never;
  };
  const store: LibraryStore = {
    getState: () => state,
    addSongToPlaylist: (id) => step(`addSongToPlaylist ${id}`),
    deleteSong: (id) => step(`deleteSong ${id}`),
    deleteMediaItem: (id) => step(`deleteMediaItem ${id}`),
    refreshSongs: () => step("refreshSongs"),
    refreshMediaItems: () => step("refreshMediaItems"),
    liveClearBackground: () => step("liveClearBackground"),
    importMediaFile: () => step("importMediaFile"),
    createSong: (title, artist, lyrics, lines) =>
      step(`createSong ${title}|${artist}|${lyrics}|${lines}`),
    updateSong: (id, title, artist, lyrics, lines) =>
      step(`updateSong ${id} ${title}|${artist}|${lyrics}|${lines}`),
    showToast: (toast) => toasts.push(toast.message),
  };
  const deps: LibraryDeps = {
    store,
    getSong: (id) =>
      step(
        `getSong ${id}`,
        options.answers?.getSong ?? {
          id,
          title: "T",
          artist: null,
          lyrics: `[Verse 1]\nlyrics of ${id}`,
          effectiveLinesPerSlide: 2,
        },
      ),
    importPptx: () => step("importPptx", options.answers?.importPptx ?? song("d9", "PowerPoint")),
    addMediaToProgram: (id) =>
      step(`addMediaToProgram ${id}`, options.answers?.addMediaToProgram ?? song("x1", "Media")),
    confirm: (question) => {
      questions.push(question);
      return accept;
    },
    report: (error) => reports.push(error),
    log: (text) => logs.push(text),
  };
  const panel = createLibraryController(deps);
  return { panel, calls, questions, reports, logs, toasts, decline: () => (accept = false) };
}

describe("library panel: setlist", () => {
  it("adds a song that is not in the setlist", async () => {
    const t = rig();
    t.panel.addToSetlist(song("s2"), () => t.calls.push("shown"));
    await settle();
    expect(t.calls).toEqual(["addSongToPlaylist s2"]);
  });

  it("shows a song already in the setlist there when the console offers it", () => {
    const t = rig();
    t.panel.addToSetlist(song("d1"), (id) => t.calls.push(`shown ${id}`));
    expect(t.calls).toEqual(["shown d1"]);
    expect(t.questions).toEqual([]);
  });

  it("without that, asks before adding it again; a failed add is reported", async () => {
    const t = rig({ failing: { "addSongToPlaylist s1": "Program is locked" } });
    t.decline();
    t.panel.addToSetlist(song("s1"));
    expect(t.calls).toEqual([]);
    expect(t.questions).toEqual([addAgainQuestion("Title s1")]);
    const again = rig({ failing: { "addSongToPlaylist s1": "Program is locked" } });
    again.panel.addToSetlist(song("s1"));
    await settle();
    expect(again.reports).toEqual(["Program is locked"]);
  });
});

describe("library panel: edit and save", () => {
  it("opens a custom deck in the deck editor without fetching it", async () => {
    const t = rig();
    await t.panel.edit(song("d1", "Custom"));
    expect(t.calls).toEqual([]);
    expect(t.panel.view().dialog).toEqual({ kind: "deck", deck: song("d1", "Custom") });
  });

  it("opens a song or a PowerPoint deck in the song editor with its fetched lyrics", async () => {
    const t = rig();
    await t.panel.edit(song("d2", "PowerPoint"));
    expect(t.calls).toEqual(["getSong d2"]);
    expect(t.panel.view().dialog).toEqual({
      kind: "song",
      mode: "edit",
      song: {
        id: "d2",
        title: "Title d2",
        artist: "PowerPoint",
        lyrics: "[Verse 1]\nlyrics of d2",
      },
    });
  });

  it.each([
    ["a failed fetch", { failing: { "getSong s1": "no such song" } }, "no such song"],
    ["an unreadable answer", { answers: { getSong: { id: "s1" } } }, "unexpectedly"],
  ])("%s opens nothing and is reported", async (_name, options, report) => {
    const t = rig(options);
    await t.panel.edit(song("s1"));
    expect(t.panel.view().dialog).toBeNull();
    expect(String(t.reports[0])).toContain(report);
  });

  it("saves the song editor's values as a new song, or as the edited one", async () => {
    const t = rig();
    const values = { title: "New", artist: "", lyrics: "x", linesPerSlide: 3 };
    t.panel.open({ kind: "song", mode: "create" });
    await t.panel.saveSong(values);
    await t.panel.edit(song("s2", "Newton"));
    await t.panel.saveSong(values);
    expect(t.calls).toEqual(["createSong New||x|3", "getSong s2", "updateSong s2 New||x|3"]);
  });
});

describe("library panel: deletion", () => {
  it.each([
    [song("s1"), deleteSongQuestion("Title s1")],
    [song("d1", "Custom"), deleteDeckQuestion("Title d1")],
    [song("d2", "PowerPoint"), deleteDeckQuestion("Title d2")],
  ])("asks before deleting %j: %s", async (item, question) => {
    const t = rig();
    t.decline();
    t.panel.removeSong(item);
    expect(t.questions).toEqual([question]);
    expect(t.calls).toEqual([]);
  });

  it("deletes a media item when confirmed and reports a failure", async () => {
    const t = rig({ failing: { "deleteMediaItem m1": "in use" } });
    t.panel.deleteMedia(MEDIA[0]);
    await settle();
    expect(t.questions).toEqual([DELETE_MEDIA_QUESTION]);
    expect(t.reports).toEqual(["in use"]);
  });

  it("select all selects every deck and media item, and clears them when all are selected", () => {
    const t = rig();
    t.panel.toggleDeck("d1");
    t.panel.toggleSelectAll();
    expect([...t.panel.view().selection.decks, ...t.panel.view().selection.media]).toEqual([
      "d1",
      "d2",
      "m1",
      "m2",
    ]);
    t.panel.toggleSelectAll();
    expect(t.panel.view().selection.decks.size + t.panel.view().selection.media.size).toBe(0);
  });

  it("deletes the selection, decks first, one after the other, the selection cleared", async () => {
    const t = rig();
    t.panel.toggleMedia("m2");
    t.panel.toggleDeck("d2");
    await t.panel.deleteSelected();
    expect(t.questions).toEqual([deleteSelectedQuestion(2)]);
    expect(t.calls).toEqual(["deleteSong d2", "deleteMediaItem m2"]);
    expect(t.panel.view().selection.media.size).toBe(0);
  });

  it("nothing selected, or nothing at all, deletes nothing and asks nothing", async () => {
    const t = rig();
    await t.panel.deleteSelected();
    const empty = rig({ state: { songs: [song("s1")], mediaItems: [] } });
    await empty.panel.deleteAll();
    expect([...t.questions, ...empty.questions, ...t.calls, ...empty.calls]).toEqual([]);
  });

  it("Delete all removes every deck then every media item; a failure stops and is reported", async () => {
    const t = rig({ failing: { "deleteSong d2": "locked" } });
    t.panel.toggleMedia("m1");
    await t.panel.deleteAll();
    expect(t.questions).toEqual([deleteAllQuestion(4)]);
    expect(t.calls).toEqual(["deleteSong d1", "deleteSong d2"]);
    expect(t.reports).toEqual(["locked"]);
    expect(t.panel.view().selection.media.size).toBe(0);
  });

  it("a declined question keeps the selection", async () => {
    const t = rig();
    t.panel.toggleDeck("d1");
    t.decline();
    await t.panel.deleteSelected();
    expect(t.panel.view().selection.decks.has("d1")).toBe(true);
    expect(t.calls).toEqual([]);
  });
});

describe("library panel: imports and media", () => {
  it("imports a PowerPoint deck and appends it to the program", async () => {
    const t = rig();
    await t.panel.importPptx();
    expect(t.calls).toEqual([
      "importPptx",
      "refreshMediaItems",
      "refreshSongs",
      "addSongToPlaylist d9",
    ]);
  });

  it.each([
    ["a cancelled file dialog is silent", "Import cancelled", [], []],
    [
      "a failure is logged and shown",
      "not a presentation",
      ["pptx import failed"],
      ["PowerPoint import failed: not a presentation"],
    ],
  ])("PowerPoint import: %s", async (_name, failure, logs, toasts) => {
    const t = rig({ failing: { importPptx: failure } });
    await t.panel.importPptx();
    expect(t.logs).toEqual(logs);
    expect(t.toasts).toEqual(toasts);
  });

  it("Add to program clears a background override on air first, then appends the media slide", async () => {
    const override = snapshot(
      {},
      { background: { ...defaultEffectiveBackground, source: "override" } },
    );
    const t = rig({ state: { live: override } });
    await t.panel.addMediaToProgram(MEDIA[1]);
    expect(t.calls).toEqual([
      "addMediaToProgram m2",
      "liveClearBackground",
      "refreshSongs",
      "addSongToPlaylist x1",
    ]);
    const plain = rig({ state: { live: snapshot() } });
    await plain.panel.addMediaToProgram(MEDIA[1]);
    expect(plain.calls).not.toContain("liveClearBackground");
  });

  it("a failed Add to program is logged and shown", async () => {
    const t = rig({ failing: { "addMediaToProgram m1": "disk full" } });
    await t.panel.addMediaToProgram(MEDIA[0]);
    expect(t.logs).toEqual(["add media to program failed"]);
    expect(t.toasts).toEqual(["Adding to the program failed: disk full"]);
  });
});
