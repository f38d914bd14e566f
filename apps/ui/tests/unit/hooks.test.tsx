import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render } from "@testing-library/react";
import { StageCanvas } from "../../src/render/StageCanvas";
import { presetBackground } from "../../src/render/backgrounds";
import type { EffectiveBackgroundView } from "../../src/api/types";

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function stubReducedMotion(initial: boolean) {
  let listener: (() => void) | undefined;
  const list = {
    matches: initial,
    addEventListener: (_: string, fn: () => void) => (listener = fn),
    removeEventListener: () => (listener = undefined),
  };
  vi.stubGlobal("matchMedia", (query: string) => {
    expect(query).toBe("(prefers-reduced-motion: reduce)");
    return list;
  });
  return {
    set(value: boolean) {
      list.matches = value;
      listener?.();
    },
  };
}

function stubIntersection() {
  const observers: Array<{ cb: IntersectionObserverCallback; options?: IntersectionObserverInit }> =
    [];
  class FakeObserver {
    constructor(cb: IntersectionObserverCallback, options?: IntersectionObserverInit) {
      observers.push({ cb, options });
    }
    observe() {}
    disconnect() {}
  }
  vi.stubGlobal("IntersectionObserver", FakeObserver);
  return {
    observers,
    report(isIntersecting: boolean) {
      for (const o of observers)
        o.cb([{ isIntersecting } as IntersectionObserverEntry], {} as IntersectionObserver);
    },
  };
}

const navy: EffectiveBackgroundView = {
  background: presetBackground("navy"),
  mediaUrl: null,
  mediaKind: null,
  source: "song",
};
const animateFx = (container: HTMLElement) =>
  container.querySelector(".velto-stage-root")?.getAttribute("data-animate-fx");

describe("stage canvas effects", () => {
  it("animates a preview unless reduced motion is asked for, and follows changes", () => {
    const motion = stubReducedMotion(false);
    const { container } = render(<StageCanvas effective={navy} stageMode="preview" />);
    expect(animateFx(container)).toBe("1");
    act(() => motion.set(true));
    expect(animateFx(container)).toBe("0");
    expect(container.querySelector(".velto-fx")).toBeNull();
  });

  it("animates a thumbnail only while it is on screen", () => {
    stubReducedMotion(false);
    const io = stubIntersection();
    const { container } = render(<StageCanvas effective={navy} />);
    expect(animateFx(container)).toBe("1");
    expect(io.observers[0].options).toEqual({ rootMargin: "48px", threshold: 0.05 });
    act(() => io.report(false));
    expect(animateFx(container)).toBe("0");
    act(() => io.report(true));
    expect(animateFx(container)).toBe("1");
  });

  it("never animates a thumbnail under reduced motion", () => {
    stubReducedMotion(true);
    stubIntersection();
    const { container } = render(<StageCanvas effective={navy} />);
    expect(animateFx(container)).toBe("0");
  });

  it("lays the overlay over the whole canvas without catching the pointer", () => {
    const { container } = render(<StageCanvas overlay={<span>over</span>}>x</StageCanvas>);
    const layer = container.querySelector(".velto-stage-canvas > div:last-child") as HTMLElement;
    expect(layer.textContent).toBe("over");
    expect(layer.style.zIndex).toBe("20");
    expect(layer.style.pointerEvents).toBe("none");
  });

  it("fills its parent for the full-size class, else keeps 16:9 at full width", () => {
    const fill = render(<StageCanvas className="size-full">x</StageCanvas>);
    expect((fill.container.firstElementChild as HTMLElement).style.aspectRatio).toBe("");
    cleanup();
    const wide = render(<StageCanvas>x</StageCanvas>);
    expect((wide.container.firstElementChild as HTMLElement).style.aspectRatio).toBe("16 / 9");
  });

  it("measures its box against a 16 px root when none is set and reports the metrics", () => {
    const width = vi.spyOn(HTMLElement.prototype, "offsetWidth", "get").mockReturnValue(1120);
    const height = vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockReturnValue(630);
    const seen: unknown[] = [];
    const { container } = render(<StageCanvas onMetrics={(m) => seen.push(m)}>x</StageCanvas>);
    expect(seen[0]).toEqual({
      width: 1120,
      height: 630,
      frameW: 1120,
      frameH: 630,
      scale: 0.875,
      stageW: 1120,
      stageH: 630,
    });
    const frame = container.querySelector(".velto-stage-frame") as HTMLElement;
    expect(frame.style.width).toBe("1120px");
    expect(frame.style.height).toBe("630px");
    expect(
      (container.querySelector(".velto-audience-stage-canvas") as HTMLElement).style.transform,
    ).toBe("scale(0.875)");
    width.mockRestore();
    height.mockRestore();
  });
});

describe("useFontEpoch", () => {
  it("rises when the document finishes loading fonts, with one listener for every box", async () => {
    const { useFontEpoch } = await import("../../src/render/useFontEpoch");
    const fonts = Object.assign(new EventTarget(), { status: "loaded", ready: Promise.resolve() });
    const added = vi.spyOn(fonts, "addEventListener");
    Object.defineProperty(document, "fonts", { value: fonts, configurable: true });
    const seen: number[][] = [[], []];
    function Box({ slot }: { slot: number }) {
      seen[slot].push(useFontEpoch());
      return null;
    }
    const view = render(
      <>
        <Box slot={0} />
        <Box slot={1} />
      </>,
    );
    expect(added).toHaveBeenCalledTimes(1);
    act(() => {
      fonts.dispatchEvent(new Event("loadingdone"));
    });
    expect(seen[0].at(-1)).toBe(seen[0][0] + 1);
    expect(seen[1].at(-1)).toBe(seen[1][0] + 1);
    const removed = vi.spyOn(fonts, "removeEventListener");
    view.unmount();
    expect(removed).toHaveBeenCalledTimes(1);
    delete (document as { fonts?: unknown }).fonts;
  });
});
