import { describe, expect, it } from "vitest";
import type { SlideGroupView } from "../../src/api/types";
import { presetBackground } from "../../src/render/backgrounds";
import { defaultSlideTextStyle } from "../../src/render/textStyle";
import type {
  SongEditorDeps,
  SongEditorOpening,
  SongEditorValues,
} from "../../src/console/songEditor/songEditorController";
import {
  UNSAVED_SONG_QUESTION,
  createSongEditorController,
} from "../../src/console/songEditor/songEditorController";
import { AUTO_SLICE_QUESTION } from "../../src/console/store/songOps";
import { settle } from "./consoleFixtures";

const LYRICS = "[Verse 1]\na\nb\n\nc\nd";
const GROUPS: SlideGroupView[] = [
  { id: "v1", name: "Verse 1", color: "#38bdf8", slideTexts: ["a\nb", "c\nd"] },
];
const SONG = { id: "s1", title: "Amazing Grace", artist: "Newton", lyrics: LYRICS };

type Answers = Partial<Record<keyof SongEditorDeps, unknown>>;

/** The editor over scripted commands and a manual clock. An answer that is an Error rejects;
 *  `previewLyrics` answers from `preview` (groups, or an Error) and can be held. */
function rig(opening: SongEditorOpening, answers: Answers = {}, inside = true) {
  const asked: string[] = [];
  const questions: string[] = [];
  let accept = true;
  let now = 0;
  const timers = new Map<number, { at: number; run: () => void }>();
  let nextTimer = 1;
  const heldPreviews: Array<() => void> = [];
  let holdPreviews = false;
  let preview: SlideGroupView[] | Error = GROUPS;
  const answer = (name: keyof SongEditorDeps, fallback: unknown) => {
    asked.push(name);
    const value = name in answers ? answers[name] : fallback;
    return value instanceof Error ? Promise.reject(value) : Promise.resolve(value);
  };
  const deps: SongEditorDeps = {
    inside,
    settingsGet: () => answer("settingsGet", { maxLinesPerSlide: 4 }),
    lyricsConfigGet: () => answer("lyricsConfigGet", { enabled: true }),
    getSong: () => answer("getSong", { linesPerSlide: 3, effectiveLinesPerSlide: 4 }),
    getSongTextStyle: () => answer("getSongTextStyle", defaultSlideTextStyle),
    getSongBackground: () => answer("getSongBackground", presetBackground("dawn")),
    previewLyrics(query) {
      asked.push(`previewLyrics ${query.linesPerSlide} ${JSON.stringify(query.lyrics)}`);
      // A held request answers with the reply set when it is let go.
      const settleIt = (resolve: (v: unknown) => void, reject: (e: unknown) => void) =>
        preview instanceof Error ? reject(preview) : resolve(preview);
      return new Promise((resolve, reject) => {
        if (holdPreviews) heldPreviews.push(() => settleIt(resolve, reject));
        else settleIt(resolve, reject);
      });
    },
    autoSliceLyrics: (query) => {
      asked.push(`autoSliceLyrics ${query.linesPerSlide}`);
      const value = answers.autoSliceLyrics ?? { lyrics: query.lyrics, changed: false };
      return value instanceof Error ? Promise.reject(value) : Promise.resolve(value);
    },
    confirm: (question) => {
      questions.push(question);
      return accept;
    },
    setTimer: (run, ms) => {
      const id = nextTimer++;
      timers.set(id, { at: now + ms, run });
      return id;
    },
    clearTimer: (id) => timers.delete(id as number),
  };
  const editor = createSongEditorController(deps, opening);
  return {
    editor,
    asked,
    questions,
    decline: () => (accept = false),
    setPreview: (reply: SlideGroupView[] | Error) => (preview = reply),
    holdPreviews: () => (holdPreviews = true),
    answerHeld: (index: number) => heldPreviews[index](),
    previews: () => asked.filter((a) => a.startsWith("previewLyrics")),
    /** Moves the clock on by `ms`, running the timers that come due. */
    async wait(ms: number) {
      now += ms;
      for (const [id, timer] of [...timers]) {
        if (timer.at <= now) {
          timers.delete(id);
          timer.run();
        }
      }
      await settle();
    },
  };
}

describe("song editor: opening and loading", () => {
  it("a new song starts with a Verse 1 header, loads the settings' lines and asks one preview", async () => {
    const t = rig({ mode: "create" });
    expect(t.editor.view()).toMatchObject({ title: "", artist: "", lyrics: "[Verse 1]\n" });
    t.editor.start();
    await settle();
    await t.wait(250);
    expect(t.editor.view()).toMatchObject({ linesPerSlide: 4, searchAvailable: true });
    expect(t.asked).not.toContain("getSong");
    // The load's new line count replaced the pending ask: one request, with the loaded value.
    expect(t.previews()).toEqual(['previewLyrics 4 "[Verse 1]\\n"']);
    expect(t.editor.preview()).toEqual(GROUPS);
  });

  it.each([
    ["the song's own value", {}, 3],
    ["the song's effective value when it has none", { getSong: { effectiveLinesPerSlide: 5 } }, 5],
    ["the setting when the song fails", { getSong: new Error("gone") }, 4],
    ["2 when both fail", { getSong: new Error("x"), settingsGet: new Error("y") }, 2],
    ["2 when the setting does not read", { getSong: {}, settingsGet: { max: 9 } }, 2],
    ["at most 12", { getSong: { linesPerSlide: 40, effectiveLinesPerSlide: 40 } }, 12],
  ])("an edited song's lines per slide: %s", async (_name, answers, lines) => {
    const t = rig({ mode: "edit", song: SONG }, answers);
    t.editor.start();
    await settle();
    expect(t.editor.view().linesPerSlide).toBe(lines);
  });

  it("search is unavailable when the lyrics service is off or does not answer", async () => {
    for (const reply of [{ enabled: false }, new Error("offline"), "junk"]) {
      const t = rig({ mode: "create" }, { lyricsConfigGet: reply });
      t.editor.start();
      await settle();
      expect(t.editor.view().searchAvailable).toBe(false);
    }
  });

  it("reads the song's text style and background; unreadable or failed ones are null", async () => {
    const t = rig({ mode: "edit", song: SONG });
    t.editor.start();
    t.editor.loadBackground();
    await settle();
    expect(t.editor.view().songStyle).toEqual(defaultSlideTextStyle);
    expect(t.editor.view().storedBackground).toEqual(presetBackground("dawn"));

    const bad = rig(
      { mode: "edit", song: SONG },
      { getSongTextStyle: new Error("x"), getSongBackground: { kind: 7 } },
    );
    bad.editor.start();
    bad.editor.loadBackground();
    await settle();
    expect(bad.editor.view()).toMatchObject({ songStyle: null, storedBackground: null });
  });

  it("takes nothing that arrives after the editor stopped", async () => {
    const t = rig({ mode: "edit", song: SONG });
    const stop = t.editor.start();
    const drop = t.editor.loadBackground();
    stop();
    drop();
    await t.wait(1000);
    expect(t.editor.view()).toMatchObject({
      linesPerSlide: 2,
      searchAvailable: false,
      songStyle: null,
      storedBackground: null,
    });
    expect(t.previews()).toEqual([]);
    // A change made after the editor closed asks for no preview.
    t.editor.setLyrics("later");
    await t.wait(1000);
    expect(t.previews()).toEqual([]);
  });

  it("outside the application it loads and previews nothing", async () => {
    const t = rig({ mode: "edit", song: SONG }, {}, false);
    t.editor.start();
    t.editor.loadBackground();
    t.editor.setLyrics("x");
    await t.editor.autoSlice();
    await t.wait(1000);
    expect(t.asked).toEqual([]);
  });
});

describe("song editor: preview", () => {
  it("waits 250 ms after the last change, and takes only the newest answer", async () => {
    const t = rig({ mode: "create" });
    t.editor.start();
    await settle();
    await t.wait(250);
    t.asked.length = 0;
    t.holdPreviews();
    t.editor.setLyrics("[Verse 1]\nx");
    await t.wait(200);
    t.editor.setLyrics("[Verse 1]\nxy");
    await t.wait(200);
    expect(t.previews()).toEqual([]);
    await t.wait(50);
    t.editor.setLyrics("[Verse 1]\nxyz");
    await t.wait(250);
    expect(t.previews()).toEqual([
      'previewLyrics 4 "[Verse 1]\\nxy"',
      'previewLyrics 4 "[Verse 1]\\nxyz"',
    ]);
    const newest: SlideGroupView[] = [{ ...GROUPS[0], slideTexts: ["xyz"] }];
    t.setPreview(newest);
    t.answerHeld(1);
    await settle();
    t.setPreview(GROUPS);
    t.answerHeld(0);
    await settle();
    expect(t.editor.preview()).toEqual(newest);
  });

  it("a failed preview empties it; lines step within 1..12 and a step at the end asks nothing", async () => {
    const t = rig({ mode: "create" }, { settingsGet: { maxLinesPerSlide: 12 } });
    t.editor.start();
    await settle();
    await t.wait(250);
    t.setPreview(new Error("empty lyrics"));
    t.editor.stepLines(1);
    await t.wait(250);
    expect(t.editor.view().linesPerSlide).toBe(12);
    expect(t.previews()).toHaveLength(1);
    t.editor.stepLines(-1);
    await t.wait(250);
    expect(t.editor.view().linesPerSlide).toBe(11);
    expect(t.editor.preview()).toEqual([]);
    for (let i = 0; i < 15; i++) t.editor.stepLines(-1);
    expect(t.editor.view().linesPerSlide).toBe(1);
  });
});

describe("song editor: auto slice", () => {
  it("replaces lyrics that need no change without asking", async () => {
    const t = rig(
      { mode: "edit", song: SONG },
      { autoSliceLyrics: { lyrics: "same", changed: false } },
    );
    await t.editor.autoSlice();
    expect(t.editor.view()).toMatchObject({ lyrics: "same", slicing: false });
    expect(t.questions).toEqual([]);
  });

  it("asks before rewriting slide breaks, and keeps the text when declined", async () => {
    const t = rig(
      { mode: "edit", song: SONG },
      { autoSliceLyrics: { lyrics: "new", changed: true } },
    );
    t.decline();
    await t.editor.autoSlice();
    expect(t.questions).toEqual([AUTO_SLICE_QUESTION]);
    expect(t.editor.view().lyrics).toBe(LYRICS);
  });

  it("runs once at a time, and a failure changes nothing but the busy flag", async () => {
    const t = rig({ mode: "edit", song: SONG }, { autoSliceLyrics: new Error("offline") });
    const first = t.editor.autoSlice();
    expect(t.editor.view().slicing).toBe(true);
    await t.editor.autoSlice();
    await first;
    expect(t.asked.filter((a) => a.startsWith("autoSlice"))).toHaveLength(1);
    expect(t.editor.view()).toMatchObject({ lyrics: LYRICS, slicing: false });
  });
});

describe("song editor: slide text and lyrics search", () => {
  it.each([
    ["two paragraphs make two slides", 1, "x\n\ny", "[Verse 1]\na\nb\n\nx\n\ny"],
    ["blank text removes the slide", 0, "", "[Verse 1]\nc\nd"],
    ["a slide no longer in the preview leaves the text", 7, "x", LYRICS],
  ])("writes an edited slide back into the lyrics: %s", async (_name, flat, edited, lyrics) => {
    const t = rig(
      { mode: "edit", song: SONG },
      { getSong: { linesPerSlide: 2, effectiveLinesPerSlide: 2 } },
    );
    t.editor.start();
    await settle();
    await t.wait(250);
    t.editor.beginSlideEdit(flat);
    t.editor.saveSlideText(flat, edited);
    expect(t.editor.view()).toMatchObject({ lyrics, editing: null, focused: flat });
  });

  const hit = { id: 1, title: "Found", artist: "Singer", lyrics: "[Verse 1]\nla la\n\n" };

  it("fills an empty song from a match, keeping a typed title, and closes the search", () => {
    const t = rig({ mode: "create" });
    t.editor.setTitle("Mine");
    t.editor.openSearch();
    t.editor.insertMatch(hit);
    expect(t.editor.view()).toMatchObject({
      title: "Mine",
      artist: "Singer",
      lyrics: "[Verse 1]\nla la",
      searchOpen: false,
    });
    expect(t.questions).toEqual([]);
  });

  it("asks before replacing typed lyrics; declined, nothing changes and the search stays", () => {
    const t = rig({ mode: "edit", song: SONG });
    t.editor.openSearch();
    t.decline();
    t.editor.insertMatch(hit);
    expect(t.questions).toHaveLength(1);
    expect(t.editor.view()).toMatchObject({ lyrics: LYRICS, title: SONG.title, searchOpen: true });
  });
});

describe("song editor: save and close", () => {
  function opener(result: Promise<unknown> = Promise.resolve()) {
    const saved: SongEditorValues[] = [];
    let closed = 0;
    return {
      onSave: (values: SongEditorValues) => {
        saved.push(values);
        return result;
      },
      onClose: () => closed++,
      saved,
      closed: () => closed,
    };
  }

  it("hands the fields as typed to the opener, once, then closes", async () => {
    const t = rig(
      { mode: "edit", song: SONG },
      { getSong: { linesPerSlide: 6, effectiveLinesPerSlide: 6 } },
    );
    t.editor.start();
    await settle();
    t.editor.setArtist("  ");
    const o = opener();
    const first = t.editor.submit(o);
    await t.editor.submit(o);
    await first;
    expect(o.saved).toEqual([
      { title: SONG.title, artist: "  ", lyrics: LYRICS, linesPerSlide: 6 },
    ]);
    expect(o.closed()).toBe(1);
  });

  it.each([
    ["the opener's text", "Song title cannot be empty", "Song title cannot be empty"],
    ["a fixed text when it has none", "", "The song could not be saved."],
  ])("a failed save keeps the editor open with %s", async (_name, failure, shown) => {
    const t = rig({ mode: "create" });
    const o = opener(Promise.reject(failure));
    await t.editor.submit(o);
    expect(t.editor.view()).toMatchObject({
      saveError: shown,
      saving: false,
      lyrics: "[Verse 1]\n",
    });
    expect(o.closed()).toBe(0);
  });

  it("Escape closes an unchanged editor the usual way, and asks once something was typed", () => {
    const t = rig({ mode: "edit", song: SONG });
    const o = opener();
    expect(t.editor.escape(o)).toBe(false);
    t.editor.setLyrics(LYRICS + "\n");
    t.decline();
    expect(t.editor.escape(o)).toBe(true);
    expect(o.closed()).toBe(0);
    expect(t.questions).toEqual([UNSAVED_SONG_QUESTION]);
    t.editor.setLyrics(LYRICS);
    expect(t.editor.escape(o)).toBe(false);
  });
});
