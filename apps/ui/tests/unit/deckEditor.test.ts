import { describe, expect, it } from "vitest";
import type { MediaItemView, PptxSlideScene, SongSummaryView } from "../../src/api/types";
import type {
  DeckEditorDeps,
  DeckEditorStore,
} from "../../src/console/deckEditor/deckEditorController";
import {
  UNSAVED_QUESTION,
  createDeckEditorController,
} from "../../src/console/deckEditor/deckEditorController";
import { newSlide, newTextElement } from "../../src/console/deckEditor/deckRules";
import { settle } from "./consoleFixtures";

const DECK: SongSummaryView = { id: "d1", title: "Notices", artist: "Custom" };
const IMAGE: MediaItemView = {
  id: "m1",
  kind: "image",
  sha256: "",
  url: "http://velto-media.localhost/m1",
  bytes: 2048,
  mime: "image/png",
};
const blank: PptxSlideScene = { backgroundColor: "#000000", elements: [] };

type StoreState = ReturnType<DeckEditorStore["getState"]>;

/** The editor over a scripted back end and store; every call is logged in order. */
function rig(
  deck: SongSummaryView | null,
  options: {
    scenes?: PptxSlideScene[] | Error;
    state?: Partial<StoreState>;
    failing?: Partial<Record<string, unknown>>;
  } = {},
) {
  const calls: string[] = [];
  const questions: string[] = [];
  let accept = true;
  let closed = 0;
  let state: StoreState = {
    mediaItems: [],
    presentation: null,
    selectedEntryIndex: 0,
    live: null,
    program: null,
    ...options.state,
  };
  const failing = new Map(Object.entries(options.failing ?? {}));
  const step = async (name: string) => {
    calls.push(name);
    if (failing.has(name)) {
      const failure = failing.get(name);
      failing.delete(name);
      return Promise.reject(failure);
    }
  };
  let scenes = options.scenes ?? [blank, newSlide()];
  let savedIds = 0;
  let holding = false;
  const held: Array<() => void> = [];
  const store: DeckEditorStore = {
    refreshSongs: () => step("refreshSongs"),
    addSongToPlaylist: (id) => step(`addSongToPlaylist ${id}`),
    selectEntry: (index) => step(`selectEntry ${index}`),
    refreshLiveOutput: () => step("refreshLiveOutput"),
    importMediaFile: () => step("importMediaFile"),
    getState: () => state,
  };
  const deps: DeckEditorDeps = {
    store,
    loadScenes: async (id) => {
      calls.push(`loadScenes ${id}`);
      const answer = scenes;
      if (holding) await new Promise<void>((release) => held.push(release));
      return answer instanceof Error ? Promise.reject(answer.message) : answer;
    },
    save: async (saved) => {
      await step(`save ${saved.id} "${saved.title}" ${saved.slides.length}`);
      return { id: saved.id ?? `new${++savedIds}`, title: saved.title, artist: "Custom" };
    },
    confirm: (question) => {
      questions.push(question);
      return accept;
    },
  };
  const editor = createDeckEditorController(deps, deck);
  return {
    editor,
    calls,
    questions,
    decline: () => (accept = false),
    setScenes: (next: PptxSlideScene[] | Error) => (scenes = next),
    /** Loads from now on wait until let go, by their order. */
    holdLoads: () => (holding = true),
    releaseLoad: (index: number) => held[index](),
    setState: (next: Partial<StoreState>) => (state = { ...state, ...next }),
    fail: (name: string, failure: unknown) => failing.set(name, failure),
    onClose: () => closed++,
    closed: () => closed,
  };
}

describe("deck editor: opening", () => {
  it("a new deck is ready at once with one slide, its text selected", () => {
    const t = rig(null);
    t.editor.start();
    expect(t.calls).toEqual([]);
    expect(t.editor.view()).toMatchObject({
      title: "Custom Slide Deck",
      load: { status: "ready" },
      dirty: false,
    });
    expect(t.editor.view().deck).toMatchObject({ current: 0, selected: 0 });
    expect(t.editor.view().deck.slides).toHaveLength(1);
  });

  it("loads a deck's scenes; a first slide without elements selects nothing", async () => {
    const t = rig(DECK);
    expect(t.editor.view()).toMatchObject({ title: "Notices", load: { status: "loading" } });
    t.editor.start();
    await settle();
    expect(t.calls).toEqual(["loadScenes d1"]);
    expect(t.editor.view().load).toEqual({ status: "ready" });
    expect(t.editor.view().deck).toMatchObject({ slides: [blank, newSlide()], selected: null });
  });

  it("a deck that fails to load is not opened blank, cannot be saved, and loads again on retry", async () => {
    const t = rig(DECK, { scenes: new Error("database is locked") });
    t.editor.start();
    await settle();
    expect(t.editor.view().load).toEqual({ status: "failed", message: "database is locked" });
    await t.editor.save(false, t.onClose);
    t.editor.setTitle("typed meanwhile");
    t.editor.close(t.onClose);
    expect(t.calls).toEqual(["loadScenes d1"]);
    expect(t.questions).toEqual([]);
    expect(t.closed()).toBe(1);

    t.setScenes([newSlide()]);
    t.editor.retry();
    expect(t.editor.view().load).toEqual({ status: "loading" });
    await settle();
    expect(t.editor.view().load).toEqual({ status: "ready" });
  });

  it("drops a load's answer once the editor stopped or a newer load began", async () => {
    const t = rig(DECK);
    const stop = t.editor.start();
    stop();
    await settle();
    expect(t.editor.view().load).toEqual({ status: "loading" });

    t.holdLoads();
    t.editor.start();
    t.setScenes([blank]);
    t.editor.retry();
    await settle();
    t.releaseLoad(1);
    await settle();
    t.releaseLoad(0);
    await settle();
    expect(t.editor.view().deck.slides).toEqual([blank]);
  });
});

describe("deck editor: edits", () => {
  it("asks before closing with edits; picking or selecting is no edit", () => {
    const t = rig(null);
    t.editor.addSlide();
    t.editor.pickSlide(0);
    t.editor.select(null);
    expect(t.editor.view().dirty).toBe(true);
    t.decline();
    t.editor.close(t.onClose);
    expect(t.questions).toEqual([UNSAVED_QUESTION]);
    expect(t.closed()).toBe(0);

    const clean = rig(null);
    clean.editor.pickSlide(0);
    clean.editor.select(null);
    clean.editor.close(clean.onClose);
    expect(clean.questions).toEqual([]);
    expect(clean.closed()).toBe(1);
  });

  it("+ Add Image adds the first image, or with none starts the media import and shows its failure", async () => {
    const t = rig(null, { failing: { importMediaFile: "Unsupported file type" } });
    t.editor.addImage();
    await settle();
    expect(t.calls).toEqual(["importMediaFile"]);
    expect(t.editor.view().deck.slides[0].elements).toHaveLength(1);
    expect(t.editor.view().error).toBe("Unsupported file type");

    t.setState({ mediaItems: [IMAGE] });
    t.editor.addImage();
    const { slides, selected } = t.editor.view().deck;
    expect(slides[0].elements[1]).toMatchObject({ kind: "image", imageUrl: IMAGE.url });
    expect(selected).toBe(1);
  });

  it("text edits and changes go to the selected element; with none selected nothing changes", () => {
    const t = rig(null);
    t.editor.editSelectedText({ text: "one\ntwo\nthree", listStyle: "numbered" });
    const paragraphs = t.editor.view().deck.slides[0].elements[0].paragraphs;
    expect(paragraphs.map((p) => p.bullet)).toEqual(["1. ", "2. ", "3. "]);

    t.editor.setSelected({ ...newTextElement("x"), wPct: 40 });
    expect(t.editor.view().deck.slides[0].elements[0].wPct).toBe(40);
    t.editor.deleteSelected();
    expect(t.editor.view().deck).toMatchObject({ selected: null });
    expect(t.editor.view().deck.slides[0].elements).toEqual([]);

    const before = t.editor.view().deck;
    t.editor.editSelectedText({ text: "lost" });
    t.editor.setSelected(newTextElement("lost"));
    t.editor.deleteSelected();
    expect(t.editor.view().deck).toBe(before);
  });

  it("the slide background takes a colour and an image, or none", () => {
    const t = rig(null);
    t.editor.setBackgroundColor("#112233");
    t.editor.setBackgroundImage(IMAGE.url);
    expect(t.editor.view().deck.slides[0]).toMatchObject({
      backgroundColor: "#112233",
      backgroundImageUrl: IMAGE.url,
    });
    t.editor.setBackgroundImage(null);
    expect(t.editor.view().deck.slides[0].backgroundImageUrl).toBeNull();
  });
});

describe("deck editor: save", () => {
  it("saves a blank title as the default, adds to the playlist and closes", async () => {
    const t = rig(null);
    t.editor.setTitle("   ");
    await t.editor.save(true, t.onClose);
    expect(t.calls).toEqual([
      'save null "Custom Slide Deck" 1',
      "refreshSongs",
      "addSongToPlaylist new1",
    ]);
    expect(t.closed()).toBe(1);
  });

  it("a retry after a later step failed saves the same new deck again", async () => {
    const t = rig(null, { failing: { refreshSongs: "search failed" } });
    await t.editor.save(false, t.onClose);
    expect(t.editor.view()).toMatchObject({ error: "search failed", saving: false });
    expect(t.closed()).toBe(0);
    await t.editor.save(false, t.onClose);
    expect(t.calls.filter((c) => c.startsWith("save"))).toEqual([
      'save null "Custom Slide Deck" 1',
      'save new1 "Custom Slide Deck" 1',
    ]);
    expect(t.editor.view().error).toBeNull();
  });

  it.each([
    [
      "reloads the shown deck",
      { presentation: { song: { id: "d1" } }, selectedEntryIndex: 2 },
      ["selectEntry 2"],
    ],
    ["leaves another shown song", { presentation: { song: { id: "other" } } }, []],
    [
      "refreshes the output when the deck is live",
      {
        live: { state: { entryIndex: 1 } },
        program: { entries: [{ songId: "x" }, { songId: "d1" }] },
      },
      ["refreshLiveOutput"],
    ],
    [
      "leaves the output when another entry is live",
      {
        live: { state: { entryIndex: 0 } },
        program: { entries: [{ songId: "x" }, { songId: "d1" }] },
      },
      [],
    ],
  ])("Save %s", async (_name, state, after) => {
    const t = rig(DECK, { state });
    t.editor.start();
    await settle();
    await t.editor.save(false, t.onClose);
    expect(t.calls.slice(1)).toEqual(['save d1 "Notices" 2', "refreshSongs", ...after]);
  });

  it("runs once at a time; a failure's text shows, or a fixed one when it has none", async () => {
    const t = rig(null, { failing: { 'save null "Custom Slide Deck" 1': "" } });
    const first = t.editor.save(false, t.onClose);
    expect(t.editor.view().saving).toBe(true);
    await t.editor.save(true, t.onClose);
    await first;
    expect(t.calls).toEqual(['save null "Custom Slide Deck" 1']);
    expect(t.editor.view()).toMatchObject({ error: "The deck could not be saved.", saving: false });
  });
});
