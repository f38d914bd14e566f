import { beforeEach, describe, expect, it } from "vitest";
import type { LiveSnapshotView, MonitorInfo, ProgramView } from "../../src/api/types";
import { fileMenuEntries, menuFocusAfter } from "../../src/console/fileMenu/fileMenuRules";
import type { KeyActions, KeyRowId } from "../../src/console/keys/globalKeys";
import {
  CONSOLE_KEY_ROWS,
  isBibleToggleKey,
  isFileMenuKey,
  matchingRows,
} from "../../src/console/keys/globalKeys";
import {
  blackoutToggle,
  monitorLabel,
  outputPicture,
  previewVideoMuted,
  readVideoMuted,
  rowMonitor,
} from "../../src/console/output/outputRules";
import {
  TOUR_COMPLETED_KEY,
  TOUR_STEPS,
  cardPlacement,
  highlightRect,
  isTourCompleted,
  tourStepAt,
} from "../../src/console/tour/tourRules";

type Mods = { ctrl?: boolean; meta?: boolean; shift?: boolean; alt?: boolean };
const key = (k: string, mods: Mods = {}, target: EventTarget = document.body) => {
  const event = new KeyboardEvent("keydown", {
    key: k,
    ctrlKey: mods.ctrl ?? false,
    metaKey: mods.meta ?? false,
    shiftKey: mods.shift ?? false,
    altKey: mods.alt ?? false,
  });
  Object.defineProperty(event, "target", { value: target });
  return event;
};
const on = { hotkeysEnabled: true, bibleMode: false };
const rowsOf = (e: KeyboardEvent) => matchingRows(e, CONSOLE_KEY_ROWS, on).map((r) => r.id);

describe("the console's keyboard map", () => {
  it.each<[string, string, Mods, KeyRowId[]]>([
    ["Space", " ", {}, ["next"]],
    ["ArrowRight", "ArrowRight", {}, ["next"]],
    ["ArrowDown", "ArrowDown", {}, ["next"]],
    ["PageDown", "PageDown", {}, ["next"]],
    ["ArrowLeft", "ArrowLeft", {}, ["prev"]],
    ["ArrowUp", "ArrowUp", {}, ["prev"]],
    ["PageUp", "PageUp", {}, ["prev"]],
    ["b", "b", {}, ["blackout"]],
    ["B with Shift", "B", { shift: true }, ["blackout"]],
    ["Ctrl+B acts as B", "b", { ctrl: true }, ["blackout"]],
    ["Escape", "Escape", {}, ["escape"]],
    ["f", "f", {}, ["fullscreen"]],
    ["F with Shift", "F", { shift: true }, ["fullscreen"]],
    ["Alt+F is the File menu's", "f", { alt: true }, []],
    ["Alt+Shift+F is not Alt alone", "F", { alt: true, shift: true }, ["fullscreen"]],
    ["Ctrl+Shift+O", "O", { ctrl: true, shift: true }, ["audience"]],
    ["Meta+Shift+O", "O", { meta: true, shift: true }, ["audience"]],
    ["Ctrl+Shift+L", "L", { ctrl: true, shift: true }, ["stageLook"]],
    ["Ctrl+S", "s", { ctrl: true }, ["save"]],
    ["Ctrl+Shift+S", "S", { shift: true, ctrl: true }, ["save"]],
    ["Meta+S", "s", { meta: true }, ["save"]],
    ["Ctrl+Shift+E", "E", { ctrl: true, shift: true }, ["export"]],
    ["Ctrl+E without Shift", "e", { ctrl: true }, []],
    ["Ctrl+O", "o", { ctrl: true }, ["import"]],
    ["plain o", "o", {}, []],
    ["plain s", "s", {}, []],
  ])("%s", (_, k, mods, expected) => {
    expect(rowsOf(key(k, mods))).toEqual(expected);
  });

  it("prevents the default action of every row but B, F and Escape", () => {
    const keep = CONSOLE_KEY_ROWS.filter((r) => !r.preventDefault).map((r) => r.id);
    expect(keep.sort()).toEqual(["blackout", "escape", "fullscreen"]);
  });

  it("is off before boot is done, in Bible mode and in form fields", () => {
    const save = key("s", { ctrl: true });
    expect(
      matchingRows(save, CONSOLE_KEY_ROWS, { hotkeysEnabled: false, bibleMode: false }),
    ).toEqual([]);
    expect(matchingRows(save, CONSOLE_KEY_ROWS, { hotkeysEnabled: true, bibleMode: true })).toEqual(
      [],
    );
    for (const tag of ["input", "textarea", "select"]) {
      expect(rowsOf(key("s", { ctrl: true }, document.createElement(tag)))).toEqual([]);
    }
  });

  it("F7 and Alt+F have their own listeners; Alt+F is not taken from a text field", () => {
    expect(isBibleToggleKey(key("F7"))).toBe(true);
    expect(isBibleToggleKey(key("F7", {}, document.createElement("input")))).toBe(true);
    expect(isFileMenuKey(key("f", { alt: true }))).toBe(true);
    expect(isFileMenuKey(key("F", { alt: true }))).toBe(true);
    expect(isFileMenuKey(key("f", { alt: true, ctrl: true }))).toBe(false);
    expect(isFileMenuKey(key("f", { alt: true }, document.createElement("input")))).toBe(false);
  });

  describe("acting", () => {
    let calls: string[];
    let state: ReturnType<KeyActions["getState"]>;
    let leftFullscreen: boolean;
    const actions: KeyActions = {
      sendTransportNext: async () => void calls.push("next"),
      sendTransportPrev: async () => void calls.push("prev"),
      sendLiveCommand: async (c) => void calls.push(JSON.stringify(c)),
      exitAudienceFullscreen: async () => {
        calls.push("exitFullscreen");
        return leftFullscreen;
      },
      toggleAudienceFullscreen: async () => void calls.push("toggleFullscreen"),
      toggleAudienceOutput: async () => void calls.push("toggleOutput"),
      openStageLook: async () => void calls.push("stageLook"),
      runMainMenuAction: async (id) => void calls.push(`file:${id}`),
      getState: () => state,
    };
    const press = async (k: string, mods: Mods = {}) => {
      for (const row of matchingRows(key(k, mods), CONSOLE_KEY_ROWS, on)) await row.act(actions);
    };
    beforeEach(() => {
      calls = [];
      state = { live: null, programPackageBusy: false };
      leftFullscreen = false;
    });

    it("B blacks out (also with no snapshot yet) and restores when dark", async () => {
      await press("b");
      state = { live: { state: { blackout: true } }, programPackageBusy: false };
      await press("B", { shift: true });
      expect(calls).toEqual(['{"type":"blackout","on":true}', '{"type":"blackout","on":false}']);
    });

    it("Escape first leaves full screen, and clears the slide text when nothing was full screen", async () => {
      leftFullscreen = true;
      await press("Escape");
      leftFullscreen = false;
      await press("Escape");
      expect(calls).toEqual([
        "exitFullscreen",
        "exitFullscreen",
        '{"type":"clear_layer","layer":"slide"}',
      ]);
    });

    it("the window and file shortcuts call their store members", async () => {
      await press("f");
      await press("O", { ctrl: true, shift: true });
      await press("L", { ctrl: true, shift: true });
      await press("s", { ctrl: true });
      await press("E", { ctrl: true, shift: true });
      await press("o", { ctrl: true });
      expect(calls).toEqual([
        "toggleFullscreen",
        "toggleOutput",
        "stageLook",
        "file:save",
        "file:export",
        "file:import",
      ]);
    });

    it("file shortcuts do nothing while a program file action runs", async () => {
      state = { live: null, programPackageBusy: true };
      await press("s", { ctrl: true });
      await press("E", { ctrl: true, shift: true });
      await press("o", { ctrl: true });
      await press(" ");
      expect(calls).toEqual(["next"]);
    });
  });
});

describe("File menu entries", () => {
  it("lists the Add entries, the three program file actions and the tour, in menu order", () => {
    expect(fileMenuEntries().map((e) => e.label)).toEqual([
      "New Song",
      "New Program",
      "New Theme",
      "Save program",
      "Export program…",
      "Import program…",
      "Walkthrough Tour",
    ]);
  });

  it.each([
    ["ArrowDown", 0, 1],
    ["ArrowDown", 6, 0],
    ["ArrowUp", 0, 6],
    ["ArrowUp", 3, 2],
    ["Home", 5, 0],
    ["End", 1, 6],
    ["Tab", 1, null],
  ])("%s from entry %i focuses %j", (k, from, to) => {
    expect(menuFocusAfter(k, from, 7)).toBe(to);
  });
});

describe("walkthrough tour rules", () => {
  beforeEach(() => localStorage.clear());

  it.each([
    ["true", true],
    ["True", false],
    ["1", false],
    ["", false],
  ])("the stored text %j counts as completed: %s", (stored, completed) => {
    localStorage.setItem(TOUR_COMPLETED_KEY, stored);
    expect(isTourCompleted()).toBe(completed);
  });

  it("has ten steps; an index outside the list shows the first", () => {
    expect(TOUR_STEPS).toHaveLength(10);
    expect(tourStepAt(12).id).toBe("welcome");
    expect(tourStepAt(-1).id).toBe("welcome");
    expect(TOUR_STEPS.filter((s) => s.anchor === null).map((s) => s.id)).toEqual([
      "welcome",
      "shortcuts",
    ]);
  });

  it("pads the highlight by 8 px within the window, and has none for an undrawn target", () => {
    expect(highlightRect({ top: 2, left: 100, width: 80, height: 40 }, 1366, 768)).toEqual({
      top: 4,
      left: 92,
      width: 96,
      height: 56,
    });
    expect(highlightRect({ top: 10, left: 10, width: 2000, height: 900 }, 1366, 768)).toEqual({
      top: 4,
      left: 4,
      width: 1358,
      height: 760,
    });
    expect(highlightRect({ top: 50, left: 50, width: 0, height: 0 }, 1366, 768)).toBeNull();
    expect(highlightRect(null, 1366, 768)).toBeNull();
  });

  it.each([
    // The File menu in a 1366 x 768 window: the card sits 12 px below, its left at max(16, left).
    ["below", { top: 4, left: 92, width: 96, height: 56 }, { top: 72, left: 92, width: 460 }],
    [
      "below, kept off the left edge",
      { top: 4, left: 4, width: 96, height: 56 },
      { top: 72, left: 16, width: 460 },
    ],
    ["right", { top: 300, left: 40, width: 300, height: 420 }, { top: 300, left: 352, width: 460 }],
    [
      "left",
      { top: 100, left: 1000, width: 360, height: 600 },
      { top: 100, left: 528, width: 460 },
    ],
    [
      "above",
      { top: 500, left: 300, width: 800, height: 200 },
      { top: 198, left: 453, width: 460 },
    ],
  ])("places the card %s the highlight", (_, highlight, expected) => {
    expect(cardPlacement(highlight, 1366, 768)).toEqual({ centred: false, ...expected });
  });

  it("centres a card without a highlight, at most 520 px wide", () => {
    expect(cardPlacement(null, 1366, 768)).toMatchObject({ centred: true, width: 520 });
    expect(cardPlacement(null, 400, 700)).toMatchObject({ centred: true, width: 368 });
  });
});

describe("output column rules", () => {
  const program: ProgramView = {
    programId: "p1",
    title: "Sunday",
    updatedAt: 1,
    entries: [
      { id: "e1", songId: "s1", songTitle: "Song", position: 0, songArtist: null, slideCount: 2 },
      {
        id: "e2",
        songId: "m1",
        songTitle: "Clip",
        position: 1,
        songArtist: "Media",
        slideCount: 1,
      },
    ],
  };
  const songs = [
    { id: "s1", title: "Song", artist: "Someone" },
    { id: "m1", title: "Clip", artist: "Media" },
  ];
  const snap = (
    state: Partial<LiveSnapshotView["state"]> = {},
    over: Partial<LiveSnapshotView> = {},
  ) =>
    ({
      programId: "p1",
      state: {
        entryIndex: 0,
        slideIndex: 0,
        blackout: false,
        slideCleared: false,
        seq: 1,
        ...state,
      },
      cues: {
        liveText: "Amazing grace",
        nextText: "How sweet",
        nextGroup: "Verse 1",
        flatSlides: [],
      },
      ...over,
    }) as LiveSnapshotView;

  it.each([
    [
      "on air",
      snap(),
      { shownText: "Amazing grace", onAir: true, slideTextVisible: true, nextText: "How sweet" },
    ],
    [
      "blacked out",
      snap({ blackout: true }),
      { shownText: null, onAir: false, slideTextVisible: false, nextText: null, blackout: true },
    ],
    [
      "cleared",
      snap({ slideCleared: true }),
      { shownText: null, onAir: false, slideTextVisible: false, nextText: "How sweet" },
    ],
    [
      "another program's snapshot",
      snap({}, { programId: "p2" }),
      { counts: false, shownText: null, onAir: false, nextText: null, nextGroup: null },
    ],
    [
      "a media slide",
      snap({ entryIndex: 1 }),
      { mediaEntry: true, shownText: "\u200B", onAir: true },
    ],
  ])("%s", (_, live, expected) => {
    expect(outputPicture(live, program, songs)).toMatchObject(expected);
  });

  it("a media song hidden by the library search is not a media entry", () => {
    expect(outputPicture(snap({ entryIndex: 1 }), program, songs.slice(0, 1)).mediaEntry).toBe(
      false,
    );
  });

  it("blackout turns on unless a counted snapshot is dark", () => {
    expect(blackoutToggle(outputPicture(null, program, songs))).toEqual({
      type: "blackout",
      on: true,
    });
    expect(blackoutToggle(outputPicture(snap({ blackout: true }), program, songs))).toEqual({
      type: "blackout",
      on: false,
    });
    expect(
      blackoutToggle(outputPicture(snap({ blackout: true }, { programId: "p2" }), program, songs)),
    ).toEqual({ type: "blackout", on: true });
  });

  it("labels monitors with the multiplication sign and the primary mark", () => {
    const m = (isPrimary: boolean): MonitorInfo => ({
      index: 0,
      name: "X",
      width: 1920,
      height: 1080,
      x: 0,
      y: 0,
      isPrimary,
    });
    expect(monitorLabel(m(true), 0)).toBe("Display 1 (1920×1080, primary)");
    expect(monitorLabel(m(false), 1)).toBe("Display 2 (1920×1080)");
  });

  it("the preview plays a media slide's sound only with no audience window and no mute", () => {
    expect(previewVideoMuted(false, false, 0, true)).toBe(false);
    expect(previewVideoMuted(true, false, 0, true)).toBe(true);
    expect(previewVideoMuted(false, true, 0, true)).toBe(true);
    expect(previewVideoMuted(false, false, 1, true)).toBe(true);
    expect(previewVideoMuted(false, false, 0, false)).toBe(true);
  });

  it('reads the stored mute as true only for the text "true"', () => {
    for (const [stored, muted] of [
      ["true", true],
      ["1", false],
      ["TRUE", false],
    ] as const) {
      localStorage.setItem("velto.videoMuted", stored);
      expect(readVideoMuted()).toBe(muted);
    }
    localStorage.removeItem("velto.videoMuted");
    expect(readVideoMuted()).toBe(false);
  });

  it("a window row offers its own monitor when there is one, else the chosen monitor", () => {
    expect(rowMonitor(1, 2, 0)).toBe(1);
    expect(rowMonitor(3, 2, 0)).toBe(0);
  });
});
