// The stage-look editor against a scripted back end: applying the draft, saving and
// managing themes, and the order of the calls each button makes.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { StageLookEditor } from "../../src/console/stageLook/StageLookEditor";
import { ShowProvider } from "../../src/console/store/ShowProvider";
import { createShowStore } from "../../src/console/store/showStore";
import type { ShowStore } from "../../src/console/store/showStore";
import { presetBackground } from "../../src/render/backgrounds";
import { defaultSlideTextStyle } from "../../src/render/textStyle";
import { program, settle, snapshot } from "./consoleFixtures";
import { fakeBackend } from "./fakeBackend";
import type { FakeBackend } from "./fakeBackend";
import { removeFakeShell } from "./shellMock";

let backend: FakeBackend;
let store: ShowStore;
const LOOK_COMMANDS = new Set([
  "live_set_background",
  "live_clear_background",
  "live_set_text_style",
  "live_clear_text_style",
  "library_set_song_background",
  "library_set_song_text_style",
]);
const lookCalls = () => backend.commands().filter((c) => LOOK_COMMANDS.has(c));

async function mount(variant: "window" | "embedded" = "window") {
  store = createShowStore({
    surface: "stageTheme",
    backendReady: async () => ({ serviceInProgress: false }),
  });
  render(
    <ShowProvider store={store}>
      <StageLookEditor variant={variant} onPopOut={() => undefined} />
    </ShowProvider>,
  );
  await act(() => settle());
}

// Plain DOM queries: role queries walk the whole tree, and the editor holds many tiles.
function button(name: string): HTMLButtonElement {
  const found = [...document.querySelectorAll("button")].find(
    (b) => b.getAttribute("aria-label") === name || b.textContent?.trim() === name,
  );
  if (!found) throw new Error(`no button ${name}`);
  return found;
}
const noButton = (name: string) => {
  expect(() => button(name)).toThrow();
};
const click = (element: Element) =>
  act(async () => {
    fireEvent.click(element);
    await settle();
  });
const status = () => document.querySelector('[role="status"]')?.textContent;

beforeEach(() => {
  backend = fakeBackend();
  for (const cmd of [
    "live_set_background",
    "live_clear_background",
    "live_set_text_style",
    "live_clear_text_style",
  ])
    backend.answer(cmd, snapshot({ seq: 3 }));
  backend.answer("library_set_song_background", presetBackground("navy"));
  backend.answer("library_set_song_text_style", defaultSlideTextStyle);
  backend.answer("library_get_song_text_style", defaultSlideTextStyle);
  backend.answer("stage_themes_list", [
    {
      id: "t1",
      name: "Warm",
      background: presetBackground("ember"),
      textStyle: defaultSlideTextStyle,
    },
  ]);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => {
  cleanup();
  store?.dispose();
  removeFakeShell();
  vi.restoreAllMocks();
});

describe("stage-look editor", { timeout: 20_000 }, () => {
  it("applies a chosen preset to the live output only, text style first", async () => {
    await mount();
    expect(button("Live Only").hasAttribute("disabled")).toBe(true);
    await click(button("Aurora"));
    expect(status()).toBe("Unsaved edits");
    await click(button("Live Only"));
    expect(lookCalls()).toEqual(["live_set_text_style", "live_set_background"]);
    expect(backend.requests("live_set_background")).toEqual([
      { background: { kind: "preset", ref: "aurora", dim: 0, blur: 0, fit: "cover" } },
    ]);
    expect(status()).toBe("Applied to live output");
    noButton("Revert");
  });

  it("stores the look as the song's default and clears the live overrides", async () => {
    await mount();
    await click(button("Dawn"));
    await click(button("This Song"));
    expect(lookCalls()).toEqual([
      "library_set_song_background",
      "library_set_song_text_style",
      "live_clear_background",
      "live_clear_text_style",
    ]);
    expect(backend.requests("library_set_song_background")[0]).toMatchObject({
      songId: "s1",
      background: { ref: "dawn" },
    });
    expect(status()).toBe('Applied to "Song s1"');
  });

  it("counts a song held twice in the program once", async () => {
    backend.answer("program_get_current", program("p1", ["s1", "s1"]));
    await mount();
    await click(button("Whole Program (1)"));
    expect(backend.requests("library_set_song_background")).toHaveLength(1);
    expect(status()).toBe("Applied to 1 song in Sunday Service");
  });

  it("stops at a failure without a confirmation and lets the operator try again", async () => {
    backend.fail("live_set_background", "live engine busy");
    await mount();
    await click(button("Ember"));
    await click(button("Live Only"));
    expect(status()).toBe("Unsaved edits");
    expect(store.getState().appToast).toEqual({ kind: "error", message: "live engine busy" });
    expect(button("Live Only").hasAttribute("disabled")).toBe(false);
  });

  it("applies a dirty draft on Ctrl+Enter without a confirmation", async () => {
    await mount();
    await act(async () => {
      fireEvent.keyDown(window, { key: "Enter", ctrlKey: true });
      await settle();
    });
    expect(lookCalls()).toEqual([]);
    await click(button("Mist"));
    await act(async () => {
      fireEvent.keyDown(window, { key: "Enter", ctrlKey: true });
      await settle();
    });
    expect(lookCalls()).toEqual(["live_set_text_style", "live_set_background"]);
    expect(status()).toBe("");
  });

  it("saves the draft as a theme under the name rule", async () => {
    backend.answer("stage_theme_create", (args: Record<string, unknown>) => ({
      id: "t2",
      ...(args.request as object),
    }));
    await mount();
    await click(button("Save Theme"));
    const field = screen.getByLabelText("Theme name");
    expect(document.activeElement).toBe(field);
    await click(button("Confirm save theme"));
    expect(document.querySelector("[role=alert]")?.textContent).toBe("Name is required");
    fireEvent.change(field, { target: { value: "  Sunday Warm Gold " } });
    await click(button("Confirm save theme"));
    expect(backend.requests("stage_theme_create")[0]).toMatchObject({ name: "Sunday Warm Gold" });
    expect(status()).toBe('Saved "Sunday Warm Gold"');
    expect(button("Sunday Warm Gold")).toBeTruthy();
  });

  it('says "Could not save theme" when the back end refuses the name', async () => {
    backend.fail("stage_theme_create", 'a theme named "Warm" already exists');
    await mount("embedded");
    await click(button("Save as New Theme"));
    fireEvent.change(screen.getByLabelText("Theme name"), {
      target: { value: "Warm" },
    });
    await click(button("Save Theme"));
    expect(document.querySelector("[role=alert]")?.textContent).toBe("Could not save theme");
  });

  it("loads a theme into the draft, renames it and deletes it after asking", async () => {
    backend.answer("stage_theme_rename", {
      id: "t1",
      name: "Warmer",
      background: presetBackground("ember"),
      textStyle: defaultSlideTextStyle,
    });
    backend.answer("stage_theme_delete", null);
    await mount();
    await click(button("Warm"));
    expect(button("Warm").getAttribute("aria-pressed")).toBe("true");
    expect(button("Ember").getAttribute("aria-pressed")).toBe("true");

    await click(button("Rename Warm"));
    fireEvent.change(screen.getByLabelText("Rename Warm"), {
      target: { value: " Warmer " },
    });
    await click(button("Save"));
    expect(backend.requests("stage_theme_rename")).toEqual([{ id: "t1", name: "Warmer" }]);

    const confirm = vi
      .spyOn(window, "confirm")
      .mockReturnValueOnce(false)
      .mockReturnValueOnce(true);
    await click(button("Delete Warmer"));
    expect(backend.commands()).not.toContain("stage_theme_delete");
    await click(button("Delete Warmer"));
    expect(confirm).toHaveBeenLastCalledWith('Delete theme "Warmer"? This cannot be undone.');
    noButton("Warmer");
  });

  it("follows a live background change made elsewhere while clean and without a song", async () => {
    backend.answer("program_get_current", { ...program("p1", []), entries: [] });
    backend.answer("live_snapshot", snapshot({ entryCount: 0 }, { entries: [] }));
    await mount();
    await act(async () => {
      backend.push(
        "live://state",
        snapshot(
          { seq: 9, entryCount: 0 },
          {
            entries: [],
            background: {
              background: { kind: "preset", ref: "ocean", dim: 30, blur: 4, fit: "cover" },
              mediaUrl: null,
              mediaKind: null,
              source: "live_override",
            },
          },
        ),
      );
      await settle();
    });
    expect(screen.getByLabelText<HTMLInputElement>("Background dim").value).toBe("30");
    expect(button("Ocean").getAttribute("aria-pressed")).toBe("true");
  });
});
