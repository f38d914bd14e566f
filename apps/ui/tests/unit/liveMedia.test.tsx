// The projector's video and track as the operator expects them: a new video shows no black
// before its first frame, an ended one plays again when taken again, the audience window reports
// its playback and the console's preview follows the reports instead of playing its own copy.
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import type { AudienceViewState, EffectiveBackgroundView } from "../../src/api/types";
import { AudienceView } from "../../src/audience/AudiencePage";
import {
  initialAudienceState,
  replayFor,
  takeSeqFromEvent,
} from "../../src/audience/audienceState";
import { reportToConsole } from "../../src/audience/playbackReport";
import {
  FIRST_FRAME_WAIT_MS,
  stageVideoOf,
  videoToAwait,
} from "../../src/audience/useFirstFrameGate";
import { WARM_UP_ADDRESS, warmMediaPlayer } from "../../src/audience/warmMediaPlayer";
import { MediaProblemNotice } from "../../src/console/output/MediaProblemNotice";
import { useProjectorPlayback } from "../../src/console/output/useProjectorPlayback";
import { FOLLOWER_LOAD_DELAY_MS, StageBackground } from "../../src/render/StageBackground";
import { mediaBackground } from "../../src/render/backgrounds";
import { followPlayback, reportPlayback } from "../../src/render/mediaSync";
import {
  followStep,
  newerReport,
  positionAt,
  readPlaybackReport,
  writePlaybackReport,
} from "../../src/render/playback";
import type { PlaybackReport } from "../../src/render/playback";
import { preloadVideo } from "../../src/render/videoPreload";
import { installFakeShell, removeFakeShell } from "./shellMock";

const V1 = "velto-media://localhost/v1";
const V2 = "velto-media://localhost/v2";

afterEach(() => {
  cleanup();
  preloadVideo(null);
  document.querySelector(".velto-video-preload")?.remove();
  removeFakeShell();
  window.localStorage.clear();
  vi.useRealTimers();
});

const videoBg = (ref: string, source = "song"): EffectiveBackgroundView => ({
  background: mediaBackground(ref),
  mediaUrl: `http://velto-media.localhost/${ref}`,
  mediaKind: "video",
  source,
});
const view = (over: Partial<AudienceViewState>): AudienceViewState => ({
  ...initialAudienceState,
  slideCleared: false,
  ...over,
});
const report = (over: Partial<PlaybackReport> = {}): PlaybackReport => ({
  url: V1,
  time: 10,
  duration: 30,
  paused: false,
  ended: false,
  at: 1_000_000,
  ...over,
});

/** Makes the element say it has (or has not) its first frame, as a loaded engine would. */
function setReady(media: HTMLMediaElement, readyState: number) {
  Object.defineProperty(media, "readyState", { configurable: true, value: readyState });
}
function setMediaState(media: HTMLMediaElement, state: Record<string, unknown>) {
  for (const [key, value] of Object.entries(state)) {
    Object.defineProperty(media, key, { configurable: true, writable: true, value });
  }
}

describe("playback reports", () => {
  it("are read only whole, and written back the same", () => {
    const r = report({ duration: Number.NaN });
    expect(readPlaybackReport(writePlaybackReport(r))).toEqual(r);
    expect(readPlaybackReport(writePlaybackReport(report()))).toEqual(report());
    for (const bad of [
      null,
      "",
      "{",
      "[]",
      JSON.stringify({ ...report(), url: "" }),
      JSON.stringify({ ...report(), time: "3" }),
      JSON.stringify({ ...report(), paused: 1 }),
      JSON.stringify({ ...report(), at: null }),
    ]) {
      expect(readPlaybackReport(bad)).toBeNull();
    }
  });

  it.each([
    ["playing, moved on by the time since", report(), 1_002_500, 12.5],
    ["paused, where it stopped", report({ paused: true }), 1_009_000, 10],
    ["ended, at its end", report({ ended: true, time: 29.9 }), 1_009_000, 30],
    ["never past its end", report(), 1_100_000, 30],
    ["an unknown length runs on", report({ duration: Number.NaN }), 1_100_000, 110],
    ["a clock behind the report counts no time", report(), 999_000, 10],
  ])("place the media %s", (_name, r, now, expected) => {
    expect(positionAt(r, now)).toBeCloseTo(expected, 6);
  });

  it.each([
    ["in step: nothing", { time: 12.4, paused: false }, report(), 0, {}],
    [
      "drifted behind: a seek aimed past the seek's own time",
      { time: 11, paused: false },
      report(),
      0.4,
      { seekTo: 12.9 },
    ],
    [
      "still while the projector plays: start and seek",
      { time: 0, paused: true },
      report(),
      0,
      { play: true, seekTo: 12.5 },
    ],
    [
      "playing while the projector is paused: stop there",
      { time: 12, paused: false },
      report({ paused: true }),
      0.4,
      { play: false, seekTo: 10 },
    ],
    [
      "the projector's copy ended: stop at the end",
      { time: 29, paused: false },
      report({ ended: true }),
      0,
      { play: false, seekTo: 30 },
    ],
  ])("tell a follower %s", (_name, own, r, lead, expected) => {
    expect(followStep(own, r, 1_002_500, lead)).toEqual(expected);
  });

  it("count only the newest for the live address", () => {
    const a = report({ at: 5 });
    const b = report({ at: 9 });
    expect(newerReport(a, b, V1)).toBe(b);
    expect(newerReport(b, a, V1)).toBe(b);
    expect(newerReport(a, report({ url: V2, at: 20 }), V1)).toBe(a);
    expect(newerReport(a, b, null)).toBeNull();
  });

  it("go out at once, on each change and once a second while the media plays", () => {
    vi.useFakeTimers({ now: 1_000_000 });
    const video = document.createElement("video");
    setMediaState(video, { currentTime: 3, duration: 30, paused: false, ended: false });
    const sent: PlaybackReport[] = [];
    const detach = reportPlayback(video, V1, (r) => sent.push(r));
    expect(sent).toEqual([report({ time: 3 })]);
    video.dispatchEvent(new Event("timeupdate"));
    expect(sent).toHaveLength(1);
    vi.setSystemTime(1_001_000);
    video.dispatchEvent(new Event("timeupdate"));
    expect(sent).toHaveLength(2);
    // A stall stands the picture still: reported as paused until it plays again.
    video.dispatchEvent(new Event("waiting"));
    expect(sent[2].paused).toBe(true);
    video.dispatchEvent(new Event("playing"));
    expect(sent[3].paused).toBe(false);
    setMediaState(video, { ended: true, paused: true, currentTime: 30 });
    video.dispatchEvent(new Event("ended"));
    expect(sent[4]).toMatchObject({ ended: true, time: 30 });
    detach();
    video.dispatchEvent(new Event("pause"));
    expect(sent).toHaveLength(5);
  });

  it("reach the console through local storage, and a report of earlier media does not count", () => {
    if (reportToConsole.kind === "report") reportToConsole.report(report({ url: V1, at: 1 }));
    function Probe({ url }: { url: string | null }) {
      const r = useProjectorPlayback(url);
      return <p data-testid="probe">{r ? `${r.url}@${r.time}` : "none"}</p>;
    }
    const { rerender } = render(<Probe url={V1} />);
    // A console that starts while the video plays takes the report there is.
    expect(screen.getByTestId("probe").textContent).toBe(`${V1}@10`);
    rerender(<Probe url={V2} />);
    expect(screen.getByTestId("probe").textContent).toBe("none");
    const stored = (r: PlaybackReport) =>
      act(() => {
        window.dispatchEvent(
          new StorageEvent("storage", {
            key: "velto.audiencePlayback",
            newValue: writePlaybackReport(r),
          }),
        );
      });
    stored(report({ url: V2, time: 4, at: 2 }));
    expect(screen.getByTestId("probe").textContent).toBe(`${V2}@4`);
    // The same video taken again later: the report of its last showing is not taken for it.
    rerender(<Probe url={null} />);
    rerender(<Probe url={V2} />);
    expect(screen.getByTestId("probe").textContent).toBe("none");
  });
});

describe("the console's preview of the projector's video", () => {
  it("loads nothing until the projector's copy has started, then keeps to the reports", () => {
    vi.useFakeTimers({ now: 1_002_500 });
    const play = vi.spyOn(HTMLMediaElement.prototype, "play");
    const follow = (r: PlaybackReport | null) => (
      <StageBackground
        effective={videoBg("v1")}
        mediaKind="video"
        muteVideo
        playback={{ kind: "follow", report: r }}
      />
    );
    const { container, rerender } = render(follow(null));
    const video = container.querySelector("video") as HTMLVideoElement;
    expect([video.hasAttribute("src"), video.autoplay, video.loop]).toEqual([false, false, false]);
    // The projector's copy still loading: nothing here yet.
    rerender(follow(report({ time: 0, paused: true, at: 1_002_400 })));
    act(() => {
      vi.advanceTimersByTime(FOLLOWER_LOAD_DELAY_MS);
    });
    expect(video.hasAttribute("src")).toBe(false);
    expect(play).not.toHaveBeenCalled();
    // It plays: a moment later the preview loads and keeps to it.
    rerender(follow(report()));
    expect(video.hasAttribute("src")).toBe(false);
    act(() => {
      vi.advanceTimersByTime(FOLLOWER_LOAD_DELAY_MS);
    });
    expect(video.getAttribute("src")).toBe(V1);
    setReady(video, 1);
    setMediaState(video, { currentTime: 0, paused: true });
    act(() => {
      video.dispatchEvent(new Event("loadedmetadata"));
    });
    expect(video.currentTime).toBeCloseTo(positionAt(report(), Date.now()), 6);
    expect(play.mock.contexts).toEqual([video]);
    play.mockRestore();
  });

  // A console opened while the projector's copy is held beneath a blackout, or has ended, still
  // shows that picture: only a copy paused at its very start is one still loading.
  it.each([
    ["held past its start", { time: 7, paused: true }, true],
    ["ended", { time: 30, paused: true, ended: true }, true],
    ["paused at its start", { time: 0, paused: true }, false],
  ])(
    "loads the video only once the projector's copy has started (a copy %s)",
    (_what, state, loads) => {
      vi.useFakeTimers({ now: 1_002_500 });
      const { container } = render(
        <StageBackground
          effective={videoBg("v1")}
          mediaKind="video"
          muteVideo
          playback={{ kind: "follow", report: report({ ...state, at: 1_002_400 }) }}
        />,
      );
      act(() => {
        vi.advanceTimersByTime(FOLLOWER_LOAD_DELAY_MS);
      });
      const video = container.querySelector("video") as HTMLVideoElement;
      expect(video.getAttribute("src")).toBe(loads ? V1 : null);
    },
  );

  it("shows a followed track's progress from the reports, playing nothing", () => {
    vi.useFakeTimers({ now: 1_005_000 });
    const track = { ...videoBg("a1"), mediaKind: "audio" };
    const { container } = render(
      <StageBackground
        effective={track}
        mediaKind="audio"
        showAudio
        playback={{ kind: "follow", report: report({ url: "velto-media://localhost/a1" }) }}
      />,
    );
    expect(container.querySelector("audio")).toBeNull();
    expect(container.textContent).toBe("0:15 / 0:30");
    act(() => {
      vi.advanceTimersByTime(2000);
    });
    expect(container.textContent).toBe("0:17 / 0:30");
  });

  it("measures its seeks and aims the next one that much ahead", () => {
    vi.useFakeTimers({ now: 1_000_000 });
    const video = document.createElement("video");
    setReady(video, 4);
    setMediaState(video, { currentTime: 10, paused: false });
    const follower = followPlayback(video);
    vi.setSystemTime(1_002_000);
    follower.update(report());
    expect(video.currentTime).toBeCloseTo(12, 6);
    vi.advanceTimersByTime(600);
    video.dispatchEvent(new Event("seeked"));
    setMediaState(video, { currentTime: 11 });
    follower.update(report({ at: 1_002_600 }));
    expect(video.currentTime).toBeCloseTo(10.6, 6);
    follower.dispose();
  });
});

describe("a video taken live", () => {
  it.each([
    ["a new video not loaded", view({ text: "a" }), view({ background: videoBg("v1") }), null, V1],
    [
      "the video already on the stage",
      view({ background: videoBg("v1") }),
      view({ background: videoBg("v1"), seq: 2 }),
      null,
      null,
    ],
    [
      "the video paused under a blackout",
      view({ blackout: true, background: videoBg("v1") }),
      view({ background: videoBg("v1") }),
      null,
      null,
    ],
    [
      "a blackout, which never waits",
      view({ text: "a" }),
      view({ blackout: true, background: videoBg("v1") }),
      null,
      null,
    ],
    [
      "a video let through already",
      view({ text: "a" }),
      view({ background: videoBg("v1") }),
      V1,
      null,
    ],
    [
      "a picture",
      view({ text: "a" }),
      view({ background: { ...videoBg("i1"), mediaKind: "image" } }),
      null,
      null,
    ],
  ])("waits for %s: %s", (_name, drawn, next, released, expected) => {
    expect(videoToAwait(next, drawn, released, () => false)).toBe(expected);
  });

  it("keeps the last picture until the new video's first frame, then shows that very element", () => {
    const lyrics = view({ text: "Amazing grace", seq: 1 });
    const { container, rerender } = render(<AudienceView state={lyrics} videoMuted />);
    rerender(
      <AudienceView
        state={view({ text: "[Media]", background: videoBg("v1"), seq: 2 })}
        videoMuted
      />,
    );
    // No black: the lyrics stay while the video opens in the holder.
    expect(container.textContent).toBe("Amazing grace");
    const loading = document.querySelector<HTMLVideoElement>(".velto-video-preload video")!;
    expect(loading.getAttribute("src")).toBe(V1);
    expect(stageVideoOf(view({ background: videoBg("v1") }))).toBe(V1);
    setReady(loading, 2);
    act(() => {
      loading.dispatchEvent(new Event("loadeddata"));
    });
    expect(container.textContent).toBe("");
    expect(container.querySelector(".velto-bg-media-slot video")).toBe(loading);
  });

  it("shows the view anyway when the video does not come within the wait", () => {
    vi.useFakeTimers();
    const { container, rerender } = render(
      <AudienceView state={view({ text: "Hymn" })} videoMuted />,
    );
    rerender(
      <AudienceView
        state={view({ text: "[Media]", background: videoBg("v2"), seq: 2 })}
        videoMuted
      />,
    );
    expect(container.textContent).toBe("Hymn");
    act(() => {
      vi.advanceTimersByTime(FIRST_FRAME_WAIT_MS);
    });
    expect(container.textContent).toBe("");
    expect(container.querySelector("video")?.getAttribute("src")).toBe(V2);
  });

  it("plays again from its start when taken again after it ended, not before", () => {
    const play = vi.spyOn(HTMLMediaElement.prototype, "play");
    const state = view({ text: "[Media]", background: videoBg("v1"), seq: 4 });
    preloadVideo(V1);
    setReady(document.querySelector<HTMLVideoElement>(".velto-video-preload video")!, 4);
    const { container, rerender } = render(<AudienceView state={state} videoMuted replay={0} />);
    const video = container.querySelector("video") as HTMLVideoElement;
    setMediaState(video, { ended: false, currentTime: 9 });
    play.mockClear();
    // Taken again while it still plays: it plays on.
    rerender(
      <AudienceView
        state={{ ...state, seq: 5 }}
        videoMuted
        replay={replayFor(5, { ...state, seq: 5 })}
      />,
    );
    expect(video.currentTime).toBe(9);
    expect(play).not.toHaveBeenCalled();
    setMediaState(video, { ended: true, currentTime: 30 });
    rerender(
      <AudienceView
        state={{ ...state, seq: 6 }}
        videoMuted
        replay={replayFor(6, { ...state, seq: 6 })}
      />,
    );
    expect(video.currentTime).toBe(0);
    expect(play.mock.contexts).toEqual([video]);
    play.mockRestore();
  });

  it("reads the take's live state, and replays only the view that take made", () => {
    expect(takeSeqFromEvent({ seq: 7 })).toBe(7);
    for (const bad of [{}, { seq: "7" }, { seq: 0 }, { seq: 1.5 }, null]) {
      expect(takeSeqFromEvent(bad)).toBeNull();
    }
    expect(replayFor(7, view({ seq: 7 }))).toBe(7);
    expect(replayFor(7, view({ seq: 8 }))).toBe(0);
    expect(replayFor(0, view({ seq: 0 }))).toBe(0);
  });
});

describe("the media problem notice", () => {
  it("is not there while media can play", () => {
    installFakeShell();
    render(<MediaProblemNotice />);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("says once why audio and video cannot play, until dismissed", () => {
    const fake = installFakeShell();
    (fake.shell as { mediaProblem?: string }).mediaProblem =
      "Audio and video cannot play: the media player plugin (libgstveltomedia.so) is missing.";
    const { unmount } = render(<MediaProblemNotice />);
    expect(screen.getByRole("alert").textContent).toContain("libgstveltomedia.so) is missing");
    act(() => screen.getByRole("button", { name: "Dismiss" }).click());
    expect(screen.queryByRole("alert")).toBeNull();
    unmount();
    render(<MediaProblemNotice />);
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("the stage's wait for a video", () => {
  it("keeps the next slide's video it waits for when the page names no next video any more", () => {
    const { container, rerender } = render(
      <AudienceView state={view({ text: "Hymn" })} videoMuted />,
    );
    preloadVideo(V1);
    const loading = document.querySelector<HTMLVideoElement>(".velto-video-preload video")!;
    rerender(
      <AudienceView
        state={view({ text: "[Media]", background: videoBg("v1"), seq: 2 })}
        videoMuted
      />,
    );
    // The console names the next video no more once this one is live.
    preloadVideo(null);
    expect(loading.getAttribute("src")).toBe(V1);
    setReady(loading, 2);
    act(() => {
      loading.dispatchEvent(new Event("loadeddata"));
    });
    expect(container.querySelector(".velto-bg-media-slot video")).toBe(loading);
  });
});

describe("a muted video loaded ahead", () => {
  // WebKit's player keeps a moved element that starts muted on its first frame: it starts at
  // volume 0 and takes the mute once its picture moves.
  it("starts silent at volume 0 and is muted once it moves", () => {
    preloadVideo(V1);
    const loaded = document.querySelector<HTMLVideoElement>(".velto-video-preload video")!;
    render(<StageBackground effective={videoBg("v1", "override")} mediaKind="video" muteVideo />);
    expect(loaded.parentElement?.className).toBe("velto-bg-media-slot");
    expect([loaded.muted, loaded.volume]).toEqual([false, 0]);
    act(() => {
      loaded.dispatchEvent(new Event("timeupdate"));
    });
    expect([loaded.muted, loaded.volume]).toEqual([false, 0]);
    setMediaState(loaded, { currentTime: 0.04 });
    act(() => {
      loaded.dispatchEvent(new Event("timeupdate"));
    });
    expect([loaded.muted, loaded.volume, loaded.defaultMuted]).toEqual([true, 1, true]);
  });

  it("is muted at once when it was made here", () => {
    const { container } = render(
      <StageBackground effective={videoBg("v2", "override")} mediaKind="video" muteVideo />,
    );
    const video = container.querySelector("video") as HTMLVideoElement;
    expect([video.muted, video.volume]).toEqual([true, 1]);
  });
});

describe("the audience page's media player", () => {
  it("is woken on an address the scheme refuses, and the element lets go once it has answered", () => {
    const made: HTMLVideoElement[] = [];
    const create = document.createElement.bind(document);
    const spy = vi.spyOn(document, "createElement").mockImplementation((name: string) => {
      const element = create(name);
      if (element instanceof HTMLVideoElement) made.push(element);
      return element;
    });
    warmMediaPlayer();
    spy.mockRestore();
    const [video] = made;
    expect([video.getAttribute("src"), video.muted, video.isConnected]).toEqual([
      WARM_UP_ADDRESS,
      true,
      false,
    ]);
    video.dispatchEvent(new Event("error"));
    expect(video.hasAttribute("src")).toBe(false);
  });
});
