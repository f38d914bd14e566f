import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { StageBackground } from "../../src/render/StageBackground";
import { StageCanvas } from "../../src/render/StageCanvas";
import { formatClock, playedFraction, progressLabel } from "../../src/render/audioTrack";
import { mediaBackground } from "../../src/render/backgrounds";
import type { EffectiveBackgroundView } from "../../src/api/types";

afterEach(cleanup);

const track: EffectiveBackgroundView = {
  background: { ...mediaBackground("a1"), dim: 20 },
  mediaUrl: "http://velto-media.localhost/a1",
  mediaKind: "audio",
  source: "song",
};

describe("audio track rules", () => {
  it.each([
    [0, "0:00"],
    [9.99, "0:09"],
    [61, "1:01"],
    [3599, "59:59"],
    [3600, "1:00:00"],
    [7325.5, "2:02:05"],
    [Number.NaN, "–:––"],
    [Number.POSITIVE_INFINITY, "–:––"],
    [-1, "–:––"],
  ])("writes %s seconds as %s", (seconds, text) => {
    expect(formatClock(seconds)).toBe(text);
  });

  it.each([
    [30, 120, 0.25, "0:30 / 2:00"],
    [0, 120, 0, "0:00 / 2:00"],
    [130, 120, 1, "2:10 / 2:00"],
    [-3, 120, 0, "0:00 / 2:00"],
    [12, Number.NaN, 0, "0:12"],
    [12, Number.POSITIVE_INFINITY, 0, "0:12"],
    [12, 0, 0, "0:12"],
    [Number.NaN, 60, 0, "0:00 / 1:00"],
  ])("at %s s of %s s has played %s (%s)", (time, duration, fraction, label) => {
    expect(playedFraction(time, duration)).toBe(fraction);
    expect(progressLabel(time, duration)).toBe(label);
  });
});

describe("an audio background", () => {
  it("plays its sound over the default look, with nothing of its own to see", () => {
    const { container } = render(
      <StageBackground effective={track} mediaKind="audio" muteVideo={false} loopVideo={false} />,
    );
    const audio = container.querySelector("audio") as HTMLAudioElement;
    expect(audio.getAttribute("src")).toBe("velto-media://localhost/a1");
    expect(audio.classList.contains("velto-bg-audio")).toBe(true);
    expect(audio.autoplay).toBe(true);
    expect(audio.muted).toBe(false);
    expect(audio.loop).toBe(false);
    expect(container.querySelector("img, video, [role=progressbar], svg")).toBeNull();
    const wash = container.querySelector(".velto-bg-blur") as HTMLElement;
    expect(wash.classList.contains("velto-bg-void")).toBe(true);
    expect(container.querySelector(".velto-fx-void")).not.toBeNull();
    expect((container.querySelector(".velto-bg-dim") as HTMLElement).style.opacity).toBe("0.2");
  });

  it("is muted and loops as asked, and a new track makes a new player", () => {
    const { container, rerender } = render(
      <StageBackground effective={track} mediaKind="audio" muteVideo loopVideo />,
    );
    const first = container.querySelector("audio") as HTMLAudioElement;
    expect(first.muted).toBe(true);
    expect(first.loop).toBe(true);
    rerender(
      <StageBackground
        effective={{ ...track, mediaUrl: "http://velto-media.localhost/a2" }}
        mediaKind="audio"
        muteVideo
        loopVideo
      />,
    );
    const second = container.querySelector("audio") as HTMLAudioElement;
    expect(second).not.toBe(first);
    expect(second.getAttribute("src")).toBe("velto-media://localhost/a2");
  });

  it("mutes and retries once when it may not start with sound", async () => {
    const play = vi
      .spyOn(HTMLMediaElement.prototype, "play")
      .mockImplementationOnce(() => Promise.reject(new Error("NotAllowedError")))
      .mockImplementation(() => Promise.resolve());
    const { container } = render(
      <StageBackground effective={track} mediaKind="audio" muteVideo={false} />,
    );
    await act(async () => {
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(play).toHaveBeenCalledTimes(2);
    expect((container.querySelector("audio") as HTMLAudioElement).muted).toBe(true);
    play.mockRestore();
  });

  it("shows the operator how far it has played", () => {
    const { container } = render(<StageBackground effective={track} mediaKind="audio" showAudio />);
    const audio = container.querySelector("audio") as HTMLAudioElement;
    const bar = container.querySelector("[role=progressbar]") as HTMLElement;
    expect(bar.getAttribute("aria-valuenow")).toBe("0");
    expect(container.textContent).toBe("0:00");
    Object.defineProperty(audio, "duration", { configurable: true, value: 200 });
    Object.defineProperty(audio, "currentTime", { configurable: true, value: 50 });
    fireEvent.timeUpdate(audio);
    expect(bar.getAttribute("aria-valuenow")).toBe("25");
    expect(container.textContent).toBe("0:50 / 3:20");
    expect(
      container.querySelector("[data-audio-progress]")?.getAttribute("data-audio-progress"),
    ).toBe("0.250");
    Object.defineProperty(audio, "currentTime", { configurable: true, value: 150 });
    fireEvent.seeked(audio);
    expect(container.textContent).toBe("2:30 / 3:20");
  });

  it("is a music note on an audio media slide's thumbnail, which plays nothing", () => {
    const { container } = render(
      <StageCanvas effective={track} mediaKind="audio" stageMode="thumb" scale={0.2} audioMark />,
    );
    expect(container.querySelector("audio")).toBeNull();
    expect(container.querySelector(".velto-audio-mark svg")).not.toBeNull();
    expect(container.querySelector("[role=progressbar]")).toBeNull();
  });

  it("plays with its progress in an audio media slide's preview", () => {
    const { container } = render(
      <StageCanvas effective={track} mediaKind="audio" stageMode="preview" scale={0.2} audioMark />,
    );
    expect((container.querySelector("audio") as HTMLAudioElement).muted).toBe(true);
    expect(container.querySelector("[role=progressbar]")).not.toBeNull();
  });

  // A look's track laid under lyrics is a background: the slide's text shows, not a note.
  it.each([
    ["thumb", false],
    ["preview", true],
  ] as const)("under lyrics draws no note on a %s canvas (plays: %s)", (mode, plays) => {
    const { container } = render(
      <StageCanvas effective={track} mediaKind="audio" stageMode={mode} scale={0.2}>
        <p>Amazing grace</p>
      </StageCanvas>,
    );
    expect(container.querySelector(".velto-audio-mark, [role=progressbar]")).toBeNull();
    expect(container.querySelector("audio") !== null).toBe(plays);
    expect(container.textContent).toBe("Amazing grace");
  });
});
