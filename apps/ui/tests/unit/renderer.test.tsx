import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render } from "@testing-library/react";
import { StageBackground } from "../../src/render/StageBackground";
import { StageCanvas } from "../../src/render/StageCanvas";
import { SlideContent } from "../../src/render/SlideContent";
import { LyricText } from "../../src/render/LyricText";
import { OverlayLayer } from "../../src/render/OverlayLayer";
import { PptxScene } from "../../src/render/PptxScene";
import { BlackoutCaption } from "../../src/render/BlackoutCaption";
import { colorBackground, mediaBackground, presetBackground } from "../../src/render/backgrounds";
import { defaultSlideTextStyle } from "../../src/render/textStyle";
import type { EffectiveBackgroundView, PptxSlideScene } from "../../src/api/types";

afterEach(cleanup);

const eff = (over: Partial<EffectiveBackgroundView>): EffectiveBackgroundView => ({
  background: presetBackground("void"),
  mediaUrl: null,
  mediaKind: null,
  source: "song",
  ...over,
});

describe("StageBackground", () => {
  it("draws a preset wash with blur and the six effect elements", () => {
    const { container } = render(
      <StageBackground effective={eff({ background: { ...presetBackground("aurora"), blur: 6 } })}>
        x
      </StageBackground>,
    );
    const root = container.querySelector(".velto-stage-root") as HTMLElement;
    expect(root.dataset.bgSource).toBe("song");
    expect(root.dataset.animateFx).toBe("1");
    const wash = root.querySelector(".velto-bg-blur") as HTMLElement;
    expect(wash.className).toBe("velto-bg-blur velto-bg-aurora");
    expect(wash.style.getPropertyValue("--velto-bg-blur")).toBe("6px");
    const fx = wash.querySelector(".velto-fx.velto-fx-aurora") as HTMLElement;
    expect(Array.from(fx.children).map((c) => c.className)).toEqual([
      "velto-fx-orb velto-fx-orb-a",
      "velto-fx-orb velto-fx-orb-b",
      "velto-fx-orb velto-fx-orb-c",
      "velto-fx-leak",
      "velto-fx-veil",
      "velto-fx-grain",
    ]);
    expect(root.querySelector(".velto-stage-lyrics")?.textContent).toBe("x");
  });

  it("draws a blurred wash without a blur filter, marked for its drawn blur; only a preset's", () => {
    const cases: Array<[string, EffectiveBackgroundView["background"], boolean]> = [
      ["preset blurred", { ...presetBackground("signal"), blur: 12 }, true],
      ["solid preset blurred", { ...presetBackground("white"), blur: 4 }, true],
      ["preset unblurred", presetBackground("signal"), false],
      ["preset with a nonsense blur", { ...presetBackground("signal"), blur: -3 }, false],
      ["media blurred", { ...mediaBackground("m1", 0, 0, "cover"), blur: 12 }, false],
      ["colour blurred", { ...colorBackground("#102030"), blur: 12 }, false],
    ];
    for (const [label, background, blurred] of cases) {
      const { container } = render(<StageBackground effective={eff({ background })} />);
      const wash = container.querySelector(".velto-bg-blur") as HTMLElement;
      expect(wash.style.filter, label).toBe("none");
      expect(wash.hasAttribute("data-bg-blurred"), label).toBe(blurred);
      cleanup();
    }
  });

  it("builds no effect layer when effects are off, and none for solid presets", () => {
    const off = render(
      <StageBackground
        effective={eff({ background: presetBackground("navy") })}
        animateFx={false}
      />,
    );
    expect(off.container.querySelector(".velto-fx")).toBeNull();
    expect(off.container.querySelector(".velto-stage-root")?.getAttribute("data-animate-fx")).toBe(
      "0",
    );
    cleanup();
    const black = render(
      <StageBackground effective={eff({ background: presetBackground("black") })} />,
    );
    expect(black.container.querySelector(".velto-bg-solid-black")).not.toBeNull();
    expect(black.container.querySelector(".velto-fx")).toBeNull();
  });

  it("paints a colour background without blur, and no colour for a bad ref", () => {
    const { container } = render(
      <StageBackground
        effective={eff({ background: { ...colorBackground("#102030"), blur: 9 } })}
      />,
    );
    const wash = container.querySelector(".velto-bg-blur") as HTMLElement;
    expect(wash.className).toBe("velto-bg-blur");
    expect(wash.style.backgroundColor).toBe("rgb(16, 32, 48)");
    expect(wash.style.getPropertyValue("--velto-bg-blur")).toBe("");
    cleanup();
    const bad = render(
      <StageBackground
        effective={eff({
          background: { kind: "color", ref: "blue", dim: 0, blur: 0, fit: "cover" },
        })}
      />,
    );
    expect(
      (bad.container.querySelector(".velto-bg-blur") as HTMLElement).style.backgroundColor,
    ).toBe("");
  });

  it("sets the custom colour for a colour-valued preset ref", () => {
    const { container } = render(
      <StageBackground effective={eff({ background: presetBackground("#336699") })} />,
    );
    const root = container.querySelector(".velto-stage-root") as HTMLElement;
    expect(root.style.getPropertyValue("--velto-custom")).toBe("#336699");
    expect(root.querySelector(".velto-bg-void")).not.toBeNull();
  });

  it("draws a media image through the media scheme, with its fit", () => {
    const { container } = render(
      <StageBackground
        effective={eff({
          background: mediaBackground("m1", 0, 0, "contain"),
          mediaUrl: "http://velto-media.localhost/m1",
        })}
      />,
    );
    const img = container.querySelector("img") as HTMLImageElement;
    expect(img.getAttribute("src")).toBe("velto-media://localhost/m1");
    expect(img.style.objectFit).toBe("contain");
    expect(img.getAttribute("loading")).toBe("lazy");
    expect(img.getAttribute("alt")).toBe("");
  });

  it("draws no media layer without a URL", () => {
    const { container } = render(
      <StageBackground effective={eff({ background: mediaBackground("m1") })} />,
    );
    expect(container.querySelector("img, video")).toBeNull();
  });

  it("shows a video's first frame without playing when playback is off", () => {
    const { container } = render(
      <StageBackground
        playVideo={false}
        mediaKind="video"
        effective={eff({
          background: mediaBackground("v"),
          mediaUrl: "http://velto-media.localhost/v",
          mediaKind: "video",
        })}
      />,
    );
    const video = container.querySelector("video") as HTMLVideoElement;
    expect(video.getAttribute("preload")).toBe("metadata");
    expect(video.muted).toBe(true);
    expect(video.autoplay).toBe(false);
  });

  it("plays a video muted and looping as asked", () => {
    const { container } = render(
      <StageBackground
        mediaKind="video"
        muteVideo={false}
        loopVideo={false}
        effective={eff({
          background: mediaBackground("v"),
          mediaUrl: "http://velto-media.localhost/v",
          mediaKind: "video",
        })}
      />,
    );
    const video = container.querySelector("video") as HTMLVideoElement;
    expect(video.autoplay).toBe(true);
    expect(video.loop).toBe(false);
    expect(video.muted).toBe(false);
  });

  it("mutes and retries once when a video with sound may not start", async () => {
    const play = vi
      .spyOn(HTMLMediaElement.prototype, "play")
      .mockImplementationOnce(() => Promise.reject(new Error("NotAllowedError")))
      .mockImplementation(() => Promise.resolve());
    const { container } = render(
      <StageBackground
        mediaKind="video"
        muteVideo={false}
        effective={eff({
          background: mediaBackground("v"),
          mediaUrl: "http://velto-media.localhost/v",
          mediaKind: "video",
        })}
      />,
    );
    await act(async () => {
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(play).toHaveBeenCalledTimes(2);
    expect((container.querySelector("video") as HTMLVideoElement).muted).toBe(true);
    play.mockRestore();
  });

  it("ignores a second refused start", async () => {
    const play = vi
      .spyOn(HTMLMediaElement.prototype, "play")
      .mockImplementation(() => Promise.reject(new Error("no")));
    render(
      <StageBackground
        mediaKind="video"
        muteVideo={false}
        effective={eff({
          background: mediaBackground("v"),
          mediaUrl: "http://velto-media.localhost/v",
          mediaKind: "video",
        })}
      />,
    );
    await act(async () => {
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(play).toHaveBeenCalledTimes(2);
    play.mockRestore();
  });

  it.each([
    [0, null],
    [100, "0.8"],
    [30, "0.3"],
  ])("dim %s gives a dim layer of opacity %s", (dim, opacity) => {
    const { container } = render(
      <StageBackground effective={eff({ background: { ...presetBackground("void"), dim } })} />,
    );
    const layer = container.querySelector<HTMLElement>(".velto-bg-dim");
    expect(layer ? layer.style.opacity : null).toBe(opacity);
  });
});

describe("StageCanvas", () => {
  it("keeps scale 1 and reports no metrics in a box without width", () => {
    const seen: unknown[] = [];
    const { container } = render(<StageCanvas onMetrics={(m) => seen.push(m)}>x</StageCanvas>);
    const stage = container.querySelector(".velto-audience-stage-canvas") as HTMLElement;
    expect(stage.style.transform).toBe("scale(1)");
    expect(seen).toEqual([]);
  });

  it("draws children bare without a stage mode, and behind a background as a thumbnail", () => {
    const bare = render(<StageCanvas>x</StageCanvas>);
    expect(bare.container.querySelector(".velto-stage-root")).toBeNull();
    cleanup();
    const thumb = render(
      <StageCanvas
        effective={eff({
          background: mediaBackground("v"),
          mediaUrl: "http://velto-media.localhost/v",
        })}
        mediaKind="video"
      >
        x
      </StageCanvas>,
    );
    expect(thumb.container.querySelector(".velto-stage-root")).not.toBeNull();
    expect(
      (thumb.container.querySelector("video") as HTMLVideoElement).getAttribute("preload"),
    ).toBe("metadata");
  });

  it("uses a fixed scale without measuring", () => {
    const { container } = render(<StageCanvas scale={0.25}>x</StageCanvas>);
    expect(
      (container.querySelector(".velto-audience-stage-canvas") as HTMLElement).style.transform,
    ).toBe("scale(0.25)");
  });
});

describe("slide content", () => {
  it("draws nothing for a placeholder and the lyric text otherwise", () => {
    const empty = render(<SlideContent text=" [Video] " textStyle={defaultSlideTextStyle} />);
    expect(empty.container.innerHTML).toBe("");
    cleanup();
    const lyric = render(
      <SlideContent
        text={"hello WORLD\nsecond line"}
        textStyle={{ ...defaultSlideTextStyle, textCase: "title" }}
      />,
    );
    const p = lyric.container.querySelector("p.velto-slide-lyric-text") as HTMLElement;
    expect(p.textContent).toBe("Hello World\nSecond Line");
    expect(p.style.whiteSpace).toBe("pre-line");
  });

  it("frames lyric text with the box when enabled", () => {
    const { container } = render(
      <LyricText
        text="Hi"
        style={{ ...defaultSlideTextStyle, boxEnabled: true, align: "right" }}
      />,
    );
    const frame = container.querySelector(".velto-audience-slide-frame") as HTMLElement;
    expect(frame.style.textAlign).toBe("right");
    expect(frame.style.padding).toBe("2rem 3rem");
    const box = frame.querySelector(".velto-slide-lyric-box") as HTMLElement;
    expect(box.style.backgroundColor).toBe("rgba(0, 0, 0, 0.45)");
  });

  it("draws a scene instead of text when there is one", () => {
    const scene: PptxSlideScene = { elements: [] };
    const { container } = render(<SlideContent text="ignored" scene={scene} />);
    expect(container.querySelector(".velto-pptx-scene")).not.toBeNull();
    expect(container.textContent).toBe("");
  });

  it("captions blackout for the operator's previews", () => {
    const { container } = render(<BlackoutCaption />);
    expect(container.textContent).toBe("BLACKOUT");
  });
});

describe("OverlayLayer", () => {
  it("is absent without enabled overlays", () => {
    const { container } = render(<OverlayLayer overlays={[]} />);
    expect(container.innerHTML).toBe("");
  });

  it("draws images, text and empty boxes", () => {
    const base = { name: "n", enabled: true, xPct: 0, yPct: 0, wPct: 10, hPct: 10, opacity: 100 };
    const { container } = render(
      <OverlayLayer
        overlays={[
          { ...base, id: "a", kind: "image", mediaUrl: "http://velto-media.localhost/logo" },
          { ...base, id: "b", kind: "text", text: "Hi" },
          { ...base, id: "c", kind: "text", text: "" },
          { ...base, id: "d", kind: "text", text: "off", enabled: false },
        ]}
      />,
    );
    const boxes = Array.from(container.querySelectorAll<HTMLElement>(".velto-overlay"));
    expect(boxes.map((b) => b.dataset.overlayKind)).toEqual(["image", "text", "empty"]);
    expect(boxes[0].querySelector("img")?.getAttribute("src")).toBe("velto-media://localhost/logo");
    expect(boxes[1].textContent).toBe("Hi");
  });
});

describe("PptxScene", () => {
  const scene: PptxSlideScene = {
    backgroundColor: "#ffffff",
    backgroundImageUrl: "http://velto-media.localhost/pptx/s1/bg.png",
    elements: [
      {
        kind: "image",
        xPct: 0,
        yPct: 0,
        wPct: 10,
        hPct: 10,
        imageUrl: "http://velto-media.localhost/pptx/s1/a.png",
        paragraphs: [],
      },
      { kind: "image", xPct: 0, yPct: 0, wPct: 10, hPct: 10, fillColor: "#ff0000", paragraphs: [] },
      {
        kind: "shape",
        xPct: -10,
        yPct: 10,
        wPct: 50,
        hPct: 50,
        verticalAlign: "bottom",
        paragraphs: [
          {
            align: "center",
            bullet: "•",
            runs: [
              {
                text: "Big",
                fontSizePt: 30,
                bold: true,
                italic: false,
                color: "#112233",
                fontFamily: "Lato",
              },
              { text: "\n", bold: false, italic: false },
              { text: "mark", bold: false, italic: true, highlightColor: "#ffff00" },
            ],
          },
        ],
      },
    ],
  };

  it("draws the background, pictures stretched, and text boxes with padding and runs", () => {
    const { container } = render(<PptxScene scene={scene} />);
    const root = container.querySelector(".velto-pptx-scene") as HTMLElement;
    expect(root.style.backgroundColor).toBe("rgb(255, 255, 255)");
    const imgs = Array.from(root.querySelectorAll("img")).map((i) => i.getAttribute("src"));
    expect(imgs).toEqual([
      "velto-media://localhost/pptx/s1/bg.png",
      "velto-media://localhost/pptx/s1/a.png",
    ]);
    const texts = root.querySelectorAll(".velto-pptx-text");
    expect(texts).toHaveLength(2);
    expect((texts[0] as HTMLElement).style.backgroundColor).toBe("rgb(255, 0, 0)");
    expect(texts[0].children).toHaveLength(0);
    const column = texts[1].firstElementChild as HTMLElement;
    // Canvas pixels are sixteenths of a rem: 136 px of a 1280 px canvas, 8.5 rem of 80.
    expect(column.style.padding).toBe("0.25rem 0.5rem 0.25rem 8.5rem");
    expect(column.style.justifyContent).toBe("flex-end");
    const p = column.querySelector("p") as HTMLElement;
    expect(p.style.textAlign).toBe("center");
    expect(p.style.fontSize).toBe("calc(2.49994rem * var(--pptx-fit, 1))");
    const spans = Array.from(p.querySelectorAll("span")) as HTMLElement[];
    expect(spans.map((s) => s.textContent)).toEqual(["•", "Big", "mark"]);
    expect(spans[0].style.color).toBe("rgb(17, 34, 51)");
    expect(spans[1].style.fontWeight).toBe("700");
    expect(spans[1].style.fontFamily).toMatch(/^Lato, .*"Noto Sans CJK SC"/);
    expect(spans[2].style.fontFamily).toBe("");
    expect(spans[2].style.fontStyle).toBe("italic");
    expect(spans[2].style.color).toBe("rgb(0, 0, 0)");
    expect(spans[2].style.backgroundColor).toBe("rgb(255, 255, 0)");
    expect(p.querySelectorAll("br")).toHaveLength(1);
    expect((column.firstElementChild as HTMLElement).style.getPropertyValue("--pptx-fit")).toBe(
      "1",
    );
  });
});
