import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { BackgroundSwatch, swatchBackground } from "../../src/controls/BackgroundSwatch";
import { DialogResizeGrips } from "../../src/controls/DialogResizeGrips";
import type { ResizeAxes } from "../../src/controls/DialogResizeGrips";
import { followDrag } from "../../src/controls/followDrag";
import { IconButton } from "../../src/controls/IconButton";
import { ModalSheet } from "../../src/controls/ModalSheet";
import { PanelErrorBoundary } from "../../src/controls/PanelErrorBoundary";
import { ResizeHandle } from "../../src/controls/ResizeHandle";
import { previewFrameLook, SlidePreviewFrame } from "../../src/controls/SlidePreviewFrame";
import { TooltipLayer } from "../../src/controls/TooltipLayer";
import { placeTooltip, tooltipTarget, tooltipText } from "../../src/controls/tooltipRules";
import { defaultEffectiveBackground, mediaBackground } from "../../src/render/backgrounds";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("tooltip text", () => {
  it.each([
    ["File menu (Alt+F)", null, "File menu", "Alt+F"],
    ["Search lyrics (Enter)", null, "Search lyrics", "Enter"],
    ["Clear scripture (.)", null, "Clear scripture", "."],
    ["Toggle Bible (F7)", null, "Toggle Bible", "F7"],
    ["Save (ctrl+s)", null, "Save", "ctrl+s"],
    ["Manage screen overlays (logo, text)", null, "Manage screen overlays (logo, text)", null],
    ["Run clock (coming soon)", null, "Run clock (coming soon)", null],
    ["  Next  ", "  Space ", "Next", "Space"],
  ])("%j gives %j with %j", (tooltip, shortcut, label, key) => {
    expect(tooltipText(tooltip, shortcut)).toEqual({ label, shortcut: key });
  });

  it("offers nothing for a blank text", () => {
    expect(tooltipText("   ", null)).toBeNull();
  });

  it("moves a title into data-tooltip and finds it from a child", () => {
    document.body.innerHTML = '<button title="Open (Ctrl+O)"><span id="icon"></span></button>';
    const target = tooltipTarget(document.getElementById("icon"));
    expect(target?.tagName).toBe("BUTTON");
    expect(target?.getAttribute("title")).toBeNull();
    expect(target?.getAttribute("data-tooltip")).toBe("Open (Ctrl+O)");
    document.body.innerHTML = "";
  });
});

describe("tooltip placement", () => {
  it("opens above when there is room, else below", () => {
    expect(
      placeTooltip({ top: 100, bottom: 130, left: 100, width: 40 }, 80, 30, 1000, 800),
    ).toEqual({
      top: 62,
      left: 80,
      side: "above",
      arrow: 40,
    });
    const below = placeTooltip({ top: 20, bottom: 50, left: 100, width: 40 }, 80, 30, 1000, 800);
    expect(below).toMatchObject({ top: 58, side: "below" });
  });

  it("stays 8 px inside the right edge with its arrow at least 10 px from its ends", () => {
    const place = placeTooltip({ top: 200, bottom: 230, left: 990, width: 10 }, 120, 30, 1000, 800);
    expect(place.left).toBe(872);
    expect(place.arrow).toBe(110);
  });
});

describe("tooltip layer", () => {
  it("opens after 240 ms, at once within the warm window, and hides on a press", async () => {
    vi.useFakeTimers();
    render(
      <>
        <TooltipLayer />
        <button data-tooltip="First (Ctrl+1)">a</button>
        <button title="Second">b</button>
      </>,
    );
    const [first, second] = screen.getAllByRole("button");
    fireEvent.pointerOver(first);
    await act(async () => vi.advanceTimersByTimeAsync(239));
    expect(screen.queryByRole("tooltip")).toBeNull();
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(screen.getByRole("tooltip").textContent).toBe("FirstCtrl+1");

    fireEvent.pointerOut(first, { relatedTarget: document.body });
    await act(async () => vi.advanceTimersByTimeAsync(100));
    expect(screen.queryByRole("tooltip")).toBeNull();
    fireEvent.pointerOver(second);
    await act(async () => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByRole("tooltip").textContent).toBe("Second");
    expect(second.getAttribute("title")).toBeNull();

    fireEvent.pointerDown(second);
    expect(screen.queryByRole("tooltip")).toBeNull();
  });
});

describe("icon button", () => {
  it("names itself by its label and shortcut and is a plain button", () => {
    render(<IconButton label="Next slide" shortcut="Space" icon={<svg />} />);
    const button = screen.getByRole("button", { name: "Next slide (Space)" });
    expect(button.getAttribute("type")).toBe("button");
    expect(button.getAttribute("data-tooltip")).toBe("Next slide");
    expect(button.getAttribute("data-tooltip-shortcut")).toBe("Space");
  });
});

describe("modal sheet", () => {
  it("closes from a backdrop press only when the dialog allows it, never from inside the card", () => {
    const onClose = vi.fn();
    const onBackdropPress = vi.fn();
    const sheet = (allowBackdrop: boolean) => (
      <ModalSheet
        label="Cloud Sync"
        title="Cloud Account & Sync"
        closeLabel="Close cloud sync"
        onClose={onClose}
        onBackdropPress={allowBackdrop ? onBackdropPress : undefined}
        className="w-[28rem]"
      >
        <p>Body</p>
      </ModalSheet>
    );
    const { rerender } = render(sheet(true));
    const dialog = screen.getByRole("dialog", { name: "Cloud Sync" });
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(screen.getByRole("heading", { name: "Cloud Account & Sync" })).toBeTruthy();
    fireEvent.mouseDown(screen.getByText("Body"));
    fireEvent.mouseDown(dialog);
    expect(onBackdropPress).not.toHaveBeenCalled();
    fireEvent.mouseDown(dialog.parentElement!);
    expect(onBackdropPress).toHaveBeenCalledTimes(1);
    rerender(sheet(false));
    fireEvent.mouseDown(screen.getByRole("dialog").parentElement!);
    expect(onBackdropPress).toHaveBeenCalledTimes(1);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Close cloud sync" }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("keeps the header's own controls before a close button that can be held disabled", () => {
    const onClose = vi.fn();
    render(
      <ModalSheet
        label="Screen Overlays"
        title="Screen Overlays"
        closeLabel="Close overlays"
        closeDisabled
        onClose={onClose}
        actions={<button type="button">Hide All</button>}
        className=""
      >
        <p>Body</p>
      </ModalSheet>,
    );
    const buttons = screen
      .getAllByRole("button")
      .map((b) => b.getAttribute("aria-label") ?? b.textContent);
    expect(buttons).toEqual(["Hide All", "Close overlays"]);
    const close = screen.getByRole<HTMLButtonElement>("button", { name: "Close overlays" });
    expect(close.disabled).toBe(true);
    fireEvent.click(close);
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe("dialog resize grips", () => {
  it("follow a left-button drag by its offset until release, and ignore other buttons", () => {
    const moves: [ResizeAxes, number, number][] = [];
    const ends: ResizeAxes[] = [];
    const onStart = (axes: ResizeAxes) => (e: Parameters<typeof followDrag>[0]) =>
      void followDrag(
        e,
        (dx, dy) => moves.push([axes, dx, dy]),
        () => ends.push(axes),
      );
    render(
      <section style={{ position: "relative" }}>
        <DialogResizeGrips onStart={onStart} />
      </section>,
    );
    const corner = screen.getByRole("separator", { name: "Resize dialog width and height" });
    // jsdom has no PointerEvent: a mouse event carries the button and the position.
    const press = (button: number) =>
      fireEvent(
        corner,
        new MouseEvent("pointerdown", { bubbles: true, button, clientX: 100, clientY: 100 }),
      );
    press(2);
    window.dispatchEvent(new MouseEvent("pointermove", { clientX: 150, clientY: 130 }));
    expect(moves).toEqual([]);
    press(0);
    window.dispatchEvent(new MouseEvent("pointermove", { clientX: 150, clientY: 130 }));
    window.dispatchEvent(new MouseEvent("pointermove", { clientX: 90, clientY: 80 }));
    window.dispatchEvent(new MouseEvent("pointerup"));
    window.dispatchEvent(new MouseEvent("pointermove", { clientX: 300, clientY: 300 }));
    window.dispatchEvent(new MouseEvent("pointerup"));
    expect(moves).toEqual([
      ["both", 50, 30],
      ["both", -10, -20],
    ]);
    expect(ends).toEqual(["both"]);
    expect(screen.getAllByRole("separator").map((g) => g.getAttribute("aria-label"))).toEqual([
      "Resize dialog width",
      "Resize dialog height",
      "Resize dialog width and height",
    ]);
  });

  it("end a drag whose pointer the system cancels, and follow nothing after it", () => {
    const moves: number[][] = [];
    let ends = 0;
    const press = new MouseEvent("pointerdown", { button: 0, clientX: 10, clientY: 10 });
    const following = followDrag(
      press as unknown as Parameters<typeof followDrag>[0],
      (dx, dy) => moves.push([dx, dy]),
      () => (ends += 1),
    );
    expect(following).toBe(true);
    window.dispatchEvent(new MouseEvent("pointermove", { clientX: 30, clientY: 15 }));
    window.dispatchEvent(new MouseEvent("pointercancel"));
    window.dispatchEvent(new MouseEvent("pointermove", { clientX: 90, clientY: 90 }));
    window.dispatchEvent(new MouseEvent("pointerup"));
    expect(moves).toEqual([[20, 5]]);
    expect(ends).toBe(1);
  });
});

describe("resize handle", () => {
  function handle(orientation: "vertical" | "horizontal") {
    const nudges: number[] = [];
    const resets: number[] = [];
    render(
      <ResizeHandle
        orientation={orientation}
        label="Resize"
        value={300}
        min={224}
        max={448}
        onDragStart={() => undefined}
        onNudge={(d) => nudges.push(d)}
        onReset={() => resets.push(1)}
      />,
    );
    return { separator: screen.getByRole("separator", { name: "Resize" }), nudges, resets };
  }

  it("nudges on the arrows across it and resets on a double-click", () => {
    const { separator, nudges, resets } = handle("vertical");
    expect(separator.getAttribute("aria-valuenow")).toBe("300");
    expect(fireEvent.keyDown(separator, { key: "ArrowLeft" })).toBe(false);
    fireEvent.keyDown(separator, { key: "ArrowRight" });
    fireEvent.keyDown(separator, { key: "ArrowUp" });
    fireEvent.doubleClick(separator);
    expect(nudges).toEqual([-1, 1]);
    expect(resets).toEqual([1]);
  });

  it("ignores left and right when horizontal", () => {
    const { separator, nudges } = handle("horizontal");
    expect(fireEvent.keyDown(separator, { key: "ArrowLeft" })).toBe(true);
    fireEvent.keyDown(separator, { key: "ArrowDown" });
    expect(nudges).toEqual([1]);
  });
});

describe("panel error boundary", () => {
  it("shows the failure and renders the content again on Try again", () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    function Flaky() {
      const [ok] = useState(() => (window as { __ok?: boolean }).__ok === true);
      if (!ok) throw new Error("bad slide data");
      return <p>fine</p>;
    }
    render(
      <PanelErrorBoundary label="Setlist">
        <Flaky />
      </PanelErrorBoundary>,
    );
    expect(screen.getByRole("alert").textContent).toContain("Setlist failed to render");
    expect(screen.getByText("bad slide data")).toBeTruthy();
    expect(console.error).toHaveBeenCalledWith(
      "[Setlist] panel error",
      expect.any(Error),
      expect.anything(),
    );
    (window as { __ok?: boolean }).__ok = true;
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(screen.getByText("fine")).toBeTruthy();
    delete (window as { __ok?: boolean }).__ok;
  });
});

describe("slide preview frame and swatch", () => {
  it.each([
    [true, false, "Amazing grace", "", "live"],
    [true, false, "[Video]", "", "plain"],
    [true, true, "Amazing grace", "", "blackout"],
    [false, false, "x", "", "plain"],
    [true, false, "x", "w-full rounded-none", "none"],
  ])("live %s, blackout %s, text %j, classes %j: %s", (live, blackout, text, classes, look) => {
    expect(previewFrameLook(live, blackout, text, classes)).toBe(look);
  });

  it("draws the caption during blackout and the slide otherwise", () => {
    const { rerender, container } = render(<SlidePreviewFrame text="Amazing grace" live />);
    expect(container.querySelector("[data-frame=live]")).not.toBeNull();
    expect(screen.getByText("Amazing grace")).toBeTruthy();
    rerender(<SlidePreviewFrame text="Amazing grace" live blackout />);
    expect(screen.getByText("BLACKOUT")).toBeTruthy();
    expect(screen.queryByText("Amazing grace")).toBeNull();
  });

  it("puts the given preset in place of a preset background only", () => {
    expect(swatchBackground(defaultEffectiveBackground, "ember").background.ref).toBe("ember");
    const media = { ...defaultEffectiveBackground, background: mediaBackground("m1") };
    expect(swatchBackground(media, "ember").background.ref).toBe("m1");
    render(<BackgroundSwatch effective={defaultEffectiveBackground} />);
    expect(screen.getByText("Aa")).toBeTruthy();
  });
});
