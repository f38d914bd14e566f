import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { MediaItemView, StageOverlayPayload, StageOverlayView } from "../../src/api/types";
import type { OverlaysStore } from "../../src/console/overlays/overlaysController";
import { createOverlaysController } from "../../src/console/overlays/overlaysController";
import {
  dragPosition,
  fontSizeFromInput,
  imageOptionLabel,
  keptSelection,
  mergeIncoming,
  newLogoOverlay,
  newOverlayId,
  newTextOverlay,
  placeOverlay,
  savedForm,
} from "../../src/console/overlays/overlayRules";
import { createOverlaySaver } from "../../src/console/overlays/overlaySaver";

const logo: MediaItemView = {
  id: "img1",
  kind: "image",
  sha256: "",
  url: "http://velto-media.localhost/img1",
  bytes: 151552,
  mime: "image/png",
};

describe("overlay rules", () => {
  it("makes ids from a UUID when offered, else from the time and five base-36 characters", () => {
    expect(newOverlayId(1, Math.random, () => "uuid-1")).toBe("uuid-1");
    expect(newOverlayId(1700000000000, () => 0.5, null)).toBe("ov-1700000000000-iiiii");
  });

  it("saves the seventeen fields in order, without the media address", () => {
    const saved = savedForm(newLogoOverlay("o1", logo));
    expect(Object.keys(saved)).toEqual([
      "id",
      "name",
      "kind",
      "enabled",
      "xPct",
      "yPct",
      "wPct",
      "hPct",
      "opacity",
      "mediaId",
      "text",
      "fontSizePt",
      "color",
      "backgroundColor",
      "backgroundOpacity",
      "align",
      "bold",
    ]);
    expect(saved).toMatchObject({ mediaId: "img1", xPct: 82, yPct: 5, opacity: 95 });
  });

  it.each([
    ["Top Left", { xPct: 3, yPct: 4, wPct: 14, hPct: 14 }],
    ["Top Right", { xPct: 83, yPct: 4, wPct: 14, hPct: 14 }],
    ["Bottom Left", { xPct: 3, yPct: 82, wPct: 14, hPct: 14 }],
    ["Bottom Right", { xPct: 83, yPct: 82, wPct: 14, hPct: 14 }],
    ["Lower Third", { xPct: 5, yPct: 82, wPct: 90, hPct: 12 }],
  ] as const)("%s places a 14 × 14 overlay at %j", (preset, place) => {
    expect(placeOverlay(newLogoOverlay("o", logo), preset)).toMatchObject(place);
  });

  it("never places an oversized overlay above or left of the screen", () => {
    const wide = { ...newTextOverlay("t"), wPct: 100, hPct: 100 };
    expect(placeOverlay(wide, "Bottom Right")).toMatchObject({ xPct: 0, yPct: 0 });
  });

  it("drags within −20..98 in tenths of a percent", () => {
    const start = {
      pointerX: 100,
      pointerY: 100,
      canvasWidth: 800,
      canvasHeight: 450,
      xPct: 5,
      yPct: 82,
    };
    expect(dragPosition(start, 140, 145)).toEqual({ xPct: 10, yPct: 92 });
    expect(dragPosition(start, 101, 100)).toEqual({ xPct: 5.1, yPct: 82 });
    expect(dragPosition(start, -5000, -5000)).toEqual({ xPct: -20, yPct: -20 });
    expect(dragPosition(start, 5000, 5000)).toEqual({ xPct: 98, yPct: 98 });
    expect(dragPosition({ ...start, canvasWidth: 0 }, 101, 100).xPct).toBe(98);
  });

  it("keeps the selection while its overlay is listed, else the first, else none", () => {
    const list = [newTextOverlay("a"), newTextOverlay("b")];
    expect(keptSelection(list, "b")).toBe("b");
    expect(keptSelection(list, "gone")).toBe("a");
    expect(keptSelection([], "a")).toBeNull();
  });

  it("keeps the field being typed in when a saved list arrives", () => {
    const saved = [{ ...newTextOverlay("a"), name: "Text Overlay", text: "Welcome", xPct: 40 }];
    const working = [{ ...newTextOverlay("a"), name: "", text: "Welcome to Wor", xPct: 5 }];
    expect(mergeIncoming(saved, working, { id: "a", field: "text" })[0]).toMatchObject({
      text: "Welcome to Wor",
      name: "Text Overlay",
      xPct: 40,
    });
    expect(mergeIncoming(saved, working, null)).toEqual(saved);
    expect(mergeIncoming(saved, working, { id: "x", field: "text" })).toEqual(saved);
  });

  it("reads Size (pt) with 28 for an empty or zero entry, and labels images in KB", () => {
    expect(["", "0", "36", "300"].map(fontSizeFromInput)).toEqual([28, 28, 36, 300]);
    expect(imageOptionLabel(2, 151552)).toBe("Image 2 (148 KB)");
  });
});

/** Frames the test runs by hand. */
function manualFrames() {
  const pending = new Map<number, () => void>();
  let next = 0;
  return {
    frames: {
      request: (fn: () => void) => {
        pending.set(++next, fn);
        return next;
      },
      cancel: (handle: unknown) => void pending.delete(handle as number),
    },
    fire() {
      const fns = [...pending.values()];
      pending.clear();
      fns.forEach((fn) => fn());
    },
    count: () => pending.size,
  };
}

const tick = async () => {
  for (let i = 0; i < 5; i += 1) await Promise.resolve();
};

describe("overlay saving", () => {
  beforeEach(() => vi.spyOn(console, "error").mockImplementation(() => undefined));
  afterEach(() => vi.restoreAllMocks());

  it("sends the changes of one frame as one save of the newest list, and every frame's", async () => {
    const clock = manualFrames();
    const sent: StageOverlayPayload[][] = [];
    const settled = vi.fn();
    const saver = createOverlaySaver({
      save: async (list) => void sent.push(list),
      onSettled: settled,
      frames: clock.frames,
    });
    const list = (name: string) => [savedForm({ ...newTextOverlay("a"), name })];
    saver.later(list("W"));
    saver.later(list("We"));
    expect([sent.length, clock.count(), saver.busy()]).toEqual([0, 1, true]);
    clock.fire();
    saver.later(list("Wel"));
    clock.fire();
    await tick();
    expect(sent.map((l) => l[0].name)).toEqual(["We", "Wel"]);
    expect([saver.busy(), settled.mock.calls.length]).toEqual([false, 1]);
  });

  it("sends at once on a discrete change, dropping a waiting one, and flushes on demand", async () => {
    const clock = manualFrames();
    const sent: string[] = [];
    const saver = createOverlaySaver({
      save: async (list) => void sent.push(list[0]?.name ?? "-"),
      onSettled: () => undefined,
      frames: clock.frames,
    });
    saver.later([savedForm({ ...newTextOverlay("a"), name: "typed" })]);
    saver.now([savedForm({ ...newTextOverlay("a"), name: "moved" })]);
    saver.later([savedForm({ ...newTextOverlay("a"), name: "again" })]);
    saver.flush();
    clock.fire();
    await tick();
    expect([sent, clock.count()]).toEqual([["moved", "again"], 0]);
  });

  it('logs a failed save as "save overlays failed" and settles', async () => {
    const settled = vi.fn();
    const saver = createOverlaySaver({
      save: () => Promise.reject("database is locked"),
      onSettled: settled,
    });
    saver.now([]);
    await tick();
    expect(console.error).toHaveBeenCalledWith("save overlays failed", "database is locked");
    expect(settled).toHaveBeenCalledTimes(1);
  });
});

describe("overlays controller", () => {
  function setup(initial: StageOverlayView[] = [], media: MediaItemView[] = [logo]) {
    const clock = manualFrames();
    let live: { overlays: StageOverlayView[] } | null = { overlays: initial };
    const saves: StageOverlayPayload[][] = [];
    let answer: (() => void) | null = null;
    const store: OverlaysStore = {
      saveOverlays: (list) => {
        saves.push(list);
        // The back end trims names and gives a blank one its default.
        return new Promise<void>((resolve) => {
          answer = () => {
            live = {
              overlays: list.map((o) => ({
                ...o,
                name: o.name.trim() || (o.kind === "image" ? "Logo Overlay" : "Text Overlay"),
                mediaUrl: null,
              })),
            };
            resolve();
          };
        });
      },
      importMediaFile: vi.fn(async () => undefined),
      getState: () => ({ live, mediaItems: media }),
    };
    let id = 0;
    const controller = createOverlaysController(store, {
      frames: clock.frames,
      newId: () => `o${++id}`,
    });
    return {
      controller,
      clock,
      saves,
      store,
      answer: async () => {
        answer?.();
        await tick();
      },
      live: () => live,
    };
  }

  it("selects the first overlay on open and a new one when added, saving at once", async () => {
    const t = setup([newTextOverlay("a")]);
    expect(t.controller.view().selectedId).toBe("a");
    t.controller.addText();
    expect(t.controller.view().selectedId).toBe("o1");
    expect(t.saves).toHaveLength(1);
    expect(t.saves[0].map((o) => o.id)).toEqual(["a", "o1"]);
  });

  it("opens the media import instead of adding a logo when the library has no image", () => {
    const t = setup([], []);
    t.controller.addLogo();
    expect(t.store.importMediaFile).toHaveBeenCalled();
    expect(t.controller.view().overlays).toEqual([]);
    expect(t.saves).toEqual([]);
  });

  it("never lets a saved list overwrite the name being typed, and brings a cleared name back once typing ends", async () => {
    const t = setup([newTextOverlay("a")]);
    t.controller.editing({ id: "a", field: "name" });
    t.controller.patch("a", { name: "" }, "later");
    // A slide change brings the older saved list while the save still waits.
    t.controller.take(t.live()!.overlays);
    expect(t.controller.view().overlays[0].name).toBe("");
    t.clock.fire();
    t.controller.patch("a", { name: "L" }, "later");
    await t.answer();
    t.controller.take(t.live()!.overlays);
    expect(t.controller.view().overlays[0].name).toBe("L");
    t.controller.patch("a", { name: "" }, "later");
    t.controller.editing(null);
    await t.answer();
    expect(t.saves.map((l) => l[0].name)).toEqual(["", ""]);
    expect(t.controller.view().overlays[0].name).toBe("Text Overlay");
  });

  it("takes the saved list for fields not being typed in", async () => {
    const t = setup([newTextOverlay("a")]);
    t.controller.editing({ id: "a", field: "text" });
    t.controller.patch("a", { text: "Hello" }, "later");
    t.clock.fire();
    await t.answer();
    t.controller.take([{ ...newTextOverlay("a"), text: "Hel", xPct: 50 }]);
    expect(t.controller.view().overlays[0]).toMatchObject({ text: "Hello", xPct: 50 });
  });

  it("saves a drag once, at its end, and ignores saved lists meanwhile", async () => {
    const t = setup([newTextOverlay("a")]);
    t.controller.dragStarted();
    t.controller.patch("a", { xPct: 10 }, "none");
    t.controller.take([newTextOverlay("a")]);
    t.controller.patch("a", { xPct: 20 }, "none");
    expect(t.saves).toEqual([]);
    expect(t.controller.view().overlays[0].xPct).toBe(20);
    t.controller.dragEnded();
    expect(t.saves.map((l) => l[0].xPct)).toEqual([20]);
  });

  it("hides all at once, and moves the selection off a deleted overlay", () => {
    const t = setup([newTextOverlay("a"), newTextOverlay("b")]);
    t.controller.select("b");
    t.controller.remove("b");
    expect(t.controller.view().selectedId).toBe("a");
    t.controller.hideAll();
    expect(t.controller.view().overlays.every((o) => !o.enabled)).toBe(true);
    expect(t.saves).toHaveLength(2);
  });

  it("sends a waiting save when the panel closes", () => {
    const t = setup([newTextOverlay("a")]);
    t.controller.patch("a", { opacity: 50 }, "later");
    t.controller.close();
    expect(t.saves.map((l) => l[0].opacity)).toEqual([50]);
  });
});
