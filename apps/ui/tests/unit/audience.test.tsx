import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import { AudienceView } from "../../src/audience/AudiencePage";
import {
  audienceMediaPolicy,
  audienceVideoPolicy,
  initialAudienceState,
  mutedFromEvent,
  mutedFromStorage,
  readAudienceView,
  showsSlideContent,
} from "../../src/audience/audienceState";
import { installAudiencePageBehaviour, swallowsKey } from "../../src/audience/pageBehaviour";
import { useAudienceFeed } from "../../src/audience/useAudienceFeed";
import { mediaBackground, presetBackground } from "../../src/render/backgrounds";
import type { AudienceViewState } from "../../src/api/types";
import { installFakeShell, removeFakeShell } from "./shellMock";

afterEach(() => {
  cleanup();
  removeFakeShell();
});

const view = (over: Partial<AudienceViewState>): AudienceViewState => ({
  ...initialAudienceState,
  slideCleared: false,
  ...over,
});
const mediaBg = {
  background: mediaBackground("v1"),
  mediaUrl: "http://velto-media.localhost/v1",
  mediaKind: "video",
  source: "song",
};

describe("audience rules", () => {
  it("starts cleared on the void background", () => {
    expect(initialAudienceState.slideCleared).toBe(true);
    expect(initialAudienceState.background?.background.ref).toBe("void");
    expect(showsSlideContent(initialAudienceState)).toBe(false);
  });

  it.each([
    ["text", view({ text: "Amazing grace" }), true],
    ["placeholder over media", view({ text: "[Video]", background: mediaBg }), true],
    ["placeholder over a preset", view({ text: "[Video]" }), false],
    ["a scene", view({ text: "", scene: { elements: [] } }), true],
    ["cleared", view({ text: "x", slideCleared: true }), false],
    ["blackout", view({ text: "x", blackout: true }), false],
  ])("%s shows content: %s", (_name, state, expected) => {
    expect(showsSlideContent(state)).toBe(expected);
  });

  it("reads the mute flag from storage and events", () => {
    expect(mutedFromStorage("true")).toBe(true);
    expect(mutedFromStorage("1")).toBe(false);
    expect(mutedFromStorage(null)).toBe(false);
    expect(mutedFromEvent({ muted: true })).toBe(true);
    expect(mutedFromEvent({})).toBe(false);
    expect(mutedFromEvent(null)).toBe(false);
  });

  it("mutes and loops every video but a song's own, which plays once with sound unless muted", () => {
    expect(audienceVideoPolicy({ ...mediaBg, source: "override" }, false)).toEqual({
      muted: true,
      loop: true,
    });
    expect(audienceVideoPolicy(mediaBg, false)).toEqual({ muted: false, loop: false });
    expect(audienceVideoPolicy(mediaBg, true)).toEqual({ muted: true, loop: false });
  });

  it("repairs bad payload fields and drops non-objects", () => {
    expect(readAudienceView("nope")).toBeUndefined();
    const state = readAudienceView({
      blackout: "yes",
      slideCleared: false,
      text: 5,
      textStyle: { style: { sizeRem: 6 } },
      overlays: {},
    });
    expect(state).toMatchObject({
      blackout: false,
      slideCleared: false,
      text: null,
      overlays: [],
      scene: null,
      seq: 0,
    });
    expect(state?.textStyle?.style.sizeRem).toBe(6);
    expect(state?.textStyle?.style.fontId).toBe("inter");
    expect(state?.background?.source).toBe("void");
  });

  const overlay = {
    id: "o",
    name: "n",
    kind: "text",
    enabled: true,
    xPct: 0,
    yPct: 0,
    wPct: 9,
    hPct: 9,
    opacity: 100,
    text: "Logo",
  };
  const run = { text: "Hi", bold: false, italic: false };
  const element = {
    kind: "text",
    xPct: 0,
    yPct: 0,
    wPct: 50,
    hPct: 20,
    paragraphs: [{ align: "center", runs: [run] }],
  };
  const scene = (elements: unknown[]) => ({ elements });

  it.each<[string, Record<string, unknown>, (s: AudienceViewState) => unknown, unknown]>([
    [
      "an overlay whose text is a record is dropped",
      { overlays: [overlay, { ...overlay, id: "bad", text: { html: "<b>x</b>" } }] },
      (s) => s.overlays?.map((o) => o.id),
      ["o"],
    ],
    [
      "an overlay without a position is dropped",
      {
        overlays: [
          { ...overlay, xPct: "left" },
          { ...overlay, id: "ok" },
        ],
      },
      (s) => s.overlays?.map((o) => o.id),
      ["ok"],
    ],
    [
      "a run whose text is a record is dropped",
      {
        scene: scene([{ ...element, paragraphs: [{ align: "left", runs: [run, { text: {} }] }] }]),
      },
      (s) => s.scene?.elements[0].paragraphs[0].runs.map((r) => r.text),
      ["Hi"],
    ],
    [
      "an element whose box is not numbers is dropped",
      { scene: scene([{ ...element, wPct: null }, element]) },
      (s) => s.scene?.elements.length,
      1,
    ],
    [
      "a scene whose font scale is text keeps the rest",
      { scene: { ...scene([element]), fontScale: "big" } },
      (s) => [s.scene?.fontScale ?? null, s.scene?.elements.length],
      [null, 1],
    ],
    [
      "a background of an unknown kind falls back to the start background",
      { background: { background: { kind: "video", ref: "v" }, source: "song" } },
      (s) => s.background?.background.ref,
      "void",
    ],
    [
      "a background whose reference is no text falls back",
      { background: { background: { kind: "color", ref: 7 }, source: "song" } },
      (s) => s.background?.source,
      "void",
    ],
    [
      "text style fields of the wrong type take their defaults one by one",
      {
        textStyle: {
          style: { sizeRem: "huge", color: 5, align: "middle", weight: 700, extra: 1 },
          source: "song",
        },
      },
      (s) => {
        const style = s.textStyle?.style as unknown as Record<string, unknown>;
        return [style.sizeRem, style.color, style.align, style.weight, "extra" in style];
      },
      [4.5, "#edeff4", "center", 700, false],
    ],
    ["a sequence number given as text reads as 0", { seq: "5" }, (s) => s.seq, 0],
  ])("%s", (_name, payload, pick, expected) => {
    const state = readAudienceView({ ...view({}), ...payload });
    expect(state).toBeDefined();
    expect(pick(state!)).toEqual(expected);
  });

  it("draws a payload whose nested records are damaged without failing", () => {
    const state = readAudienceView({
      ...view({ slideCleared: false }),
      scene: scene([{ ...element, paragraphs: [{ align: "left", runs: [{ text: { a: 1 } }] }] }]),
      overlays: [{ ...overlay, text: ["x"] }],
    });
    expect(() => render(<AudienceView state={state!} videoMuted={false} />)).not.toThrow();
  });

  it("swallows typed characters but not shortcuts or named keys", () => {
    expect(swallowsKey({ key: "a", ctrlKey: false, metaKey: false, altKey: false })).toBe(true);
    expect(swallowsKey({ key: " ", ctrlKey: false, metaKey: false, altKey: false })).toBe(true);
    expect(swallowsKey({ key: "a", ctrlKey: true, metaKey: false, altKey: false })).toBe(false);
    expect(swallowsKey({ key: "Escape", ctrlKey: false, metaKey: false, altKey: false })).toBe(
      false,
    );
    expect(swallowsKey({ key: "F11", ctrlKey: false, metaKey: false, altKey: false })).toBe(false);
  });
});

describe("AudienceView", () => {
  it("shows the logo mark and Waiting for slide before any event", () => {
    render(<AudienceView state={initialAudienceState} videoMuted={false} />);
    expect(screen.getByText("Waiting for slide")).toBeTruthy();
    expect(screen.getByText("V").getAttribute("aria-hidden")).toBe("true");
  });

  it("shows pure black during blackout: no caption, slide or overlay, the media held beneath", () => {
    const pause = vi.spyOn(HTMLMediaElement.prototype, "pause");
    const { container } = render(
      <AudienceView
        state={view({
          blackout: true,
          text: "Amazing grace",
          background: { ...mediaBg },
          overlays: [
            {
              id: "o",
              name: "n",
              kind: "text",
              enabled: true,
              xPct: 0,
              yPct: 0,
              wPct: 9,
              hPct: 9,
              opacity: 100,
              text: "Logo",
            },
          ],
        })}
        videoMuted={false}
      />,
    );
    expect(container.textContent).toBe("");
    const cover = container.querySelector<HTMLElement>("[data-blackout]");
    expect(cover?.style.zIndex).toBe("30");
    expect(container.querySelector("img, .velto-overlay, .velto-fx")).toBeNull();
    // The slide's video waits paused under the cover, to go on where it stopped.
    const video = container.querySelector("video") as HTMLVideoElement;
    expect(cover?.compareDocumentPosition(video)).toBe(Node.DOCUMENT_POSITION_PRECEDING);
    expect(pause.mock.contexts).toContain(video);
    pause.mockRestore();
  });

  it("goes on with the same video where it stopped when the blackout is lifted", () => {
    const play = vi.spyOn(HTMLMediaElement.prototype, "play");
    const pause = vi.spyOn(HTMLMediaElement.prototype, "pause");
    const on = view({ text: "[Media]", background: mediaBg, seq: 1 });
    const { container, rerender } = render(<AudienceView state={on} videoMuted={false} />);
    const video = container.querySelector("video") as HTMLVideoElement;
    video.currentTime = 12.5;
    rerender(<AudienceView state={{ ...on, blackout: true, seq: 2 }} videoMuted={false} />);
    expect(pause.mock.contexts).toContain(video);
    play.mockClear();
    rerender(<AudienceView state={{ ...on, seq: 3 }} videoMuted={false} />);
    expect(container.querySelector("video")).toBe(video);
    expect(video.currentTime).toBe(12.5);
    expect(play.mock.contexts).toEqual([video]);
    play.mockRestore();
    pause.mockRestore();
  });

  it("draws media without text or waiting mark for a placeholder over media", () => {
    const { container } = render(
      <AudienceView state={view({ text: "[Video]", background: mediaBg })} videoMuted={false} />,
    );
    expect(container.querySelector("video")?.getAttribute("src")).toBe(
      "velto-media://localhost/v1",
    );
    expect(container.textContent).toBe("");
  });

  it.each([
    ["song", false, { muted: false, loop: false }],
    ["song", true, { muted: true, loop: false }],
    ["override", false, { muted: false, loop: true }],
    ["override", true, { muted: true, loop: true }],
  ])("plays a track from the %s with the mute flag %s as %j", (source, flag, policy) => {
    const track = { ...mediaBg, mediaKind: "audio", source };
    expect(audienceMediaPolicy(track, flag)).toEqual(policy);
    // A video keeps its own rule.
    expect(audienceMediaPolicy({ ...mediaBg, source }, flag)).toEqual(
      audienceVideoPolicy({ ...mediaBg, source }, flag),
    );
  });

  it("plays an Audio Track's sound over the default look, and holds it for a blackout", () => {
    const audioBg = {
      background: mediaBackground("a1"),
      mediaUrl: "http://velto-media.localhost/a1",
      mediaKind: "audio",
      source: "song",
    };
    const { container, rerender } = render(
      <AudienceView state={view({ text: "[Media]", background: audioBg })} videoMuted={false} />,
    );
    const audio = container.querySelector("audio") as HTMLAudioElement;
    expect(audio.getAttribute("src")).toBe("velto-media://localhost/a1");
    expect(audio.muted).toBe(false);
    expect(audio.loop).toBe(false);
    expect(container.textContent).toBe("");
    expect(container.querySelector("img, video, [role=progressbar], .velto-audio-mark")).toBeNull();
    expect(container.querySelector(".velto-bg-void")).not.toBeNull();

    rerender(
      <AudienceView state={view({ text: "[Media]", background: audioBg })} videoMuted={true} />,
    );
    expect((container.querySelector("audio") as HTMLAudioElement).muted).toBe(true);
    const paused: boolean[] = [];
    audio.pause = () => paused.push(true);
    rerender(
      <AudienceView
        state={view({ blackout: true, text: "[Media]", background: audioBg })}
        videoMuted={false}
      />,
    );
    // The same player, paused where it is: lifting the blackout goes on from there.
    expect(container.querySelector("audio")).toBe(audio);
    expect(paused).toEqual([true]);
    rerender(
      <AudienceView
        state={view({ text: "[Media]", background: { ...audioBg, source: "override" } })}
        videoMuted={false}
      />,
    );
    // A track laid under every slide (a look's background) is heard, and goes round.
    const override = container.querySelector("audio") as HTMLAudioElement;
    expect(override.muted).toBe(false);
    expect(override.loop).toBe(true);
  });

  it("draws overlays over the waiting mark", () => {
    render(
      <AudienceView
        state={view({
          background: {
            background: presetBackground("navy"),
            mediaUrl: null,
            mediaKind: null,
            source: "song",
          },
          overlays: [
            {
              id: "o",
              name: "n",
              kind: "text",
              enabled: true,
              xPct: 0,
              yPct: 0,
              wPct: 9,
              hPct: 9,
              opacity: 100,
              text: "Welcome",
            },
          ],
        })}
        videoMuted={false}
      />,
    );
    expect(screen.getByText("Waiting for slide")).toBeTruthy();
    expect(screen.getByText("Welcome")).toBeTruthy();
  });
});

describe("audience feed", () => {
  function Probe() {
    const { state, videoMuted } = useAudienceFeed();
    return <div data-testid="probe">{`${state.text ?? ""}|${state.seq}|${videoMuted}`}</div>;
  }

  beforeEach(() => window.localStorage.clear());

  it("subscribes, then sends the ready notice, and applies every payload in arrival order", async () => {
    const fake = installFakeShell();
    const order: string[] = [];
    const listen = fake.shell.listen.bind(fake.shell);
    (fake.shell as { listen: typeof listen }).listen = async (event, handler) => {
      order.push(`listen ${event}`);
      return listen(event, handler);
    };
    fake.respond((cmd) => {
      order.push(`invoke ${cmd}`);
      return null;
    });
    render(<Probe />);
    await act(async () => {
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(order).toEqual([
      "listen live://audience",
      "listen live://video-mute",
      "listen live://take",
      "invoke system_audience_ready",
    ]);
    await act(async () => fake.push("live://audience", { ...view({ text: "two" }), seq: 5 }));
    await act(async () => fake.push("live://audience", { ...view({ text: "one" }), seq: 3 }));
    await act(async () => fake.push("live://video-mute", { muted: true }));
    expect(screen.getByTestId("probe").textContent).toBe("one|3|true");
  });

  it("puts a pushed view in the page while the event is delivered, before any later task", async () => {
    const fake = installFakeShell();
    render(<Probe />);
    await act(async () => {
      await new Promise((r) => setTimeout(r, 0));
    });
    let seen = "";
    act(() => {
      fake.push("live://audience", { ...view({ text: "now" }), seq: 7 });
      // Read inside the same turn: nothing scheduled for later has run yet.
      seen = screen.getByTestId("probe").textContent ?? "";
    });
    expect(seen).toBe("now|7|false");
  });

  it("keeps one subscription per event through a StrictMode double mount and none after", async () => {
    const fake = installFakeShell();
    const { unmount } = render(
      <StrictMode>
        <Probe />
      </StrictMode>,
    );
    await act(async () => {
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(fake.handlerCount("live://audience")).toBe(1);
    expect(fake.handlerCount("live://video-mute")).toBe(1);
    expect(fake.calls.filter((c) => c.cmd === "system_audience_ready")).toHaveLength(1);
    unmount();
    await act(async () => {
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(fake.handlerCount("live://audience")).toBe(0);
    expect(fake.handlerCount("live://video-mute")).toBe(0);
  });

  it("lets a subscription that arrives after unmount go at once", async () => {
    const fake = installFakeShell();
    let release = () => {};
    const gate = new Promise<void>((r) => (release = r));
    const listen = fake.shell.listen.bind(fake.shell);
    (fake.shell as { listen: typeof listen }).listen = async (event, handler) => {
      await gate;
      return listen(event, handler);
    };
    const { unmount } = render(<Probe />);
    unmount();
    await act(async () => {
      release();
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(fake.handlerCount("live://audience")).toBe(0);
    expect(fake.handlerCount("live://video-mute")).toBe(0);
    expect(fake.calls.filter((c) => c.cmd === "system_audience_ready")).toHaveLength(0);
  });

  it("makes no call outside the shell", async () => {
    render(<Probe />);
    await act(async () => {
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(screen.getByTestId("probe").textContent).toBe("|0|false");
  });

  it("follows the stored mute flag written by another page", async () => {
    installFakeShell();
    window.localStorage.setItem("velto.videoMuted", "true");
    render(<Probe />);
    expect(screen.getByTestId("probe").textContent).toBe("|0|true");
    await act(async () => {
      await new Promise((r) => setTimeout(r, 0));
      window.dispatchEvent(
        new StorageEvent("storage", { key: "velto.videoMuted", newValue: "false" }),
      );
    });
    expect(screen.getByTestId("probe").textContent).toBe("|0|false");
  });
});

describe("audience page behaviour", () => {
  it("swallows typed letters and toggles full screen on double-click inside the shell", async () => {
    const fake = installFakeShell();
    const uninstall = installAudiencePageBehaviour(document);
    const letter = new KeyboardEvent("keydown", { key: "a", cancelable: true });
    window.dispatchEvent(letter);
    expect(letter.defaultPrevented).toBe(true);
    const shortcut = new KeyboardEvent("keydown", { key: "r", ctrlKey: true, cancelable: true });
    window.dispatchEvent(shortcut);
    expect(shortcut.defaultPrevented).toBe(false);
    window.dispatchEvent(new MouseEvent("dblclick"));
    await new Promise((r) => setTimeout(r, 0));
    expect(fake.calls).toEqual([{ cmd: "windows_toggle_audience_fullscreen", args: {} }]);
    expect(document.documentElement.classList.contains("audience-output")).toBe(true);
    uninstall();
  });
});
