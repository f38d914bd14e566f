// The next slide's video loaded ahead: the console names it, the audience page holds it loaded,
// and the stage's video layer takes that very element when it goes live.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { act, cleanup, render } from "@testing-library/react";
import type {
  EffectiveBackgroundView,
  MediaItemView,
  PresentationSlideView,
} from "../../src/api/types";
import {
  liveMediaOf,
  preloadAddressOf,
  useVideoPreload,
  videoToPreload,
} from "../../src/audience/useVideoPreload";
import { initialAudienceState } from "../../src/audience/audienceState";
import { NextVideoPreload } from "../../src/console/output/NextVideoPreload";
import { nextSlideOf, nextVideoOf } from "../../src/console/output/nextVideo";
import { ShowProvider } from "../../src/console/store/ShowProvider";
import { createShowStore } from "../../src/console/store/showStore";
import { StageBackground } from "../../src/render/StageBackground";
import { colorBackground, mediaBackground, presetBackground } from "../../src/render/backgrounds";
import { preloadVideo, preloadedVideoUrl, takePreloadedVideo } from "../../src/render/videoPreload";
import { presentation, settle, snapshot } from "./consoleFixtures";
import { fakeBackend } from "./fakeBackend";
import { installFakeShell, removeFakeShell } from "./shellMock";

const V1 = "http://velto-media.localhost/v1";
const V1_SCHEME = "velto-media://localhost/v1";
const V2_SCHEME = "velto-media://localhost/v2";

const holder = () => document.querySelector(".velto-video-preload");
const held = () => [...document.querySelectorAll<HTMLVideoElement>(".velto-video-preload video")];

afterEach(() => {
  cleanup();
  preloadVideo(null);
  holder()?.remove();
  removeFakeShell();
  window.localStorage.clear();
});

describe("the preloaded video", () => {
  it("is one muted, loading element in a hidden holder, kept while the same address is asked", () => {
    preloadVideo(V1_SCHEME);
    const [video] = held();
    expect(video.getAttribute("src")).toBe(V1_SCHEME);
    expect(video.preload).toBe("auto");
    expect(video.muted && video.defaultMuted && video.playsInline).toBe(true);
    expect((holder() as HTMLElement).style.opacity).toBe("0");
    preloadVideo(V1_SCHEME);
    expect(held()).toEqual([video]);
  });

  it("is replaced by another address and let go with none", () => {
    preloadVideo(V1_SCHEME);
    const [first] = held();
    preloadVideo(V2_SCHEME);
    expect(held().map((v) => v.getAttribute("src"))).toEqual([V2_SCHEME]);
    expect(first.isConnected).toBe(false);
    expect(first.hasAttribute("src")).toBe(false);
    preloadVideo(null);
    expect(held()).toEqual([]);
    expect(preloadedVideoUrl()).toBeNull();
  });

  it("is handed over only for its own address, once", () => {
    preloadVideo(V1_SCHEME);
    expect(takePreloadedVideo(V2_SCHEME)).toBeNull();
    const video = takePreloadedVideo(V1_SCHEME);
    expect(video?.getAttribute("src")).toBe(V1_SCHEME);
    expect(takePreloadedVideo(V1_SCHEME)).toBeNull();
    expect(preloadedVideoUrl()).toBeNull();
  });
});

const videoBackground = (ref: string): EffectiveBackgroundView => ({
  background: mediaBackground(ref),
  mediaUrl: `http://velto-media.localhost/${ref}`,
  mediaKind: "video",
  source: "song",
});

describe("the stage's video layer", () => {
  it("plays the element loaded ahead for its address, before the first paint", () => {
    preloadVideo(V1_SCHEME);
    const [loaded] = held();
    const { container } = render(
      <StageBackground effective={videoBackground("v1")} mediaKind="video" muteVideo={false} />,
    );
    const video = container.querySelector(".velto-bg-media-slot video");
    expect(video).toBe(loaded);
    expect(loaded.className).toBe("velto-bg-media");
    expect(loaded.autoplay).toBe(true);
    expect(loaded.muted).toBe(false);
    expect(held()).toEqual([]);
  });

  it("makes a new element for another address and lets it go when the address goes", () => {
    preloadVideo(V2_SCHEME);
    const { container, rerender } = render(
      <StageBackground effective={videoBackground("v1")} mediaKind="video" />,
    );
    const video = container.querySelector("video") as HTMLVideoElement;
    expect(video.getAttribute("src")).toBe(V1_SCHEME);
    expect(held().map((v) => v.getAttribute("src"))).toEqual([V2_SCHEME]);
    rerender(
      <StageBackground
        effective={{ ...videoBackground("v1"), background: presetBackground("void") }}
      />,
    );
    expect(video.isConnected).toBe(false);
    expect(video.hasAttribute("src")).toBe(false);
  });
});

describe("the audience page's preload", () => {
  it.each([
    [V1, V1],
    [` ${V1_SCHEME} `, V1_SCHEME],
    ["https://example.com/v.mp4", null],
    ["http://velto-media.localhost/", null],
    ["", null],
    [42, null],
    [null, null],
  ])("names %j as %j", (value, expected) => {
    expect(preloadAddressOf(value)).toBe(expected);
  });

  it("skips the video already on screen", () => {
    expect(videoToPreload(V1, null)).toBe(V1_SCHEME);
    expect(videoToPreload(V1, V1)).toBeNull();
    expect(videoToPreload(V1, "http://velto-media.localhost/v2")).toBe(V1_SCHEME);
    expect(videoToPreload(null, V1)).toBeNull();
    expect(liveMediaOf({ ...initialAudienceState, background: videoBackground("v1") })).toBe(V1);
    expect(liveMediaOf(initialAudienceState)).toBeNull();
  });

  function Page({ live }: { live: string | null }) {
    useVideoPreload(live);
    return null;
  }

  const stored = (value: string | null) =>
    window.dispatchEvent(
      new StorageEvent("storage", { key: "velto.videoPreload", newValue: value }),
    );

  it("loads what storage names at start, then each change another page makes, adding no call", async () => {
    window.localStorage.setItem("velto.videoPreload", V1);
    const fake = installFakeShell();
    const { rerender } = render(<Page live={null} />);
    await act(() => settle());
    expect(preloadedVideoUrl()).toBe(V1_SCHEME);
    await act(async () => {
      stored(V2_SCHEME);
    });
    expect(preloadedVideoUrl()).toBe(V2_SCHEME);
    rerender(<Page live="http://velto-media.localhost/v2" />);
    expect(preloadedVideoUrl()).toBeNull();
    await act(async () => {
      stored("https://example.com/x.mp4");
    });
    expect(preloadedVideoUrl()).toBeNull();
    await act(async () => {
      stored(V1);
    });
    expect(preloadedVideoUrl()).toBe(V1_SCHEME);
    await act(async () => {
      stored(null);
    });
    expect(preloadedVideoUrl()).toBeNull();
    expect(fake.calls).toEqual([]);
  });
});

const item = (id: string, kind: string): MediaItemView => ({
  id,
  kind,
  sha256: "x",
  url: `http://velto-media.localhost/${id}`,
  bytes: 1,
  mime: "",
});

describe("the next slide's video", () => {
  it.each([
    ["the next entry", {}, {}, { songId: "s2", slideIndex: 0, sameEntry: false }],
    [
      "within the live entry",
      { nextEntryIndex: 0, nextSlideIndex: 1 },
      {},
      { songId: "s1", slideIndex: 1, sameEntry: true },
    ],
    ["the end of the program", { nextEntryIndex: 0, nextSlideIndex: 0 }, {}, null],
    [
      "a program not started",
      { nextEntryIndex: 0, nextSlideIndex: 0, slideCleared: true },
      {},
      { songId: "s1", slideIndex: 0, sameEntry: true },
    ],
    ["a cleared media layer", { mediaCleared: true }, {}, null],
    [
      "a background override",
      {},
      { background: { ...videoBackground("v9"), source: "override" } },
      null,
    ],
    ["an entry not there", { nextEntryIndex: 7 }, {}, null],
  ])("is looked for after %s", (_name, state, over, expected) => {
    const live = snapshot({ nextEntryIndex: 1, nextSlideIndex: 0, ...state }, over);
    expect(nextSlideOf(live)).toEqual(expected);
    expect(nextSlideOf(null)).toBeNull();
  });

  const slide = (background: EffectiveBackgroundView | null): PresentationSlideView => ({
    ...presentation("s").flatSlides[0],
    background,
  });
  const media = [item("v1", "video"), item("i1", "image")];

  it.each([
    ["its own video", slide(videoBackground("v1")), null, V1],
    [
      "its own video of unknown kind, found in the media list",
      slide({ ...videoBackground("v1"), mediaKind: null }),
      null,
      V1,
    ],
    ["its own picture", slide({ ...videoBackground("i1"), mediaKind: "image" }), null, null],
    ["its song's video", slide(null), mediaBackground("v1"), V1],
    ["its song's colour", slide(null), colorBackground("#112233"), null],
    ["a song video no longer in the library", slide(null), mediaBackground("gone"), null],
    ["nothing", undefined, null, null],
  ])("of a slide with %s", (_name, s, song, expected) => {
    expect(nextVideoOf(s, song, media)).toBe(expected);
  });
});

describe("the console's announcement", () => {
  beforeEach(() => window.localStorage.clear());

  it("names the next entry's video in storage, and none once it is live", async () => {
    const backend = fakeBackend();
    backend.answer("media_list", [item("v1", "video")]);
    backend.answer("live_snapshot", snapshot({ nextEntryIndex: 1, nextSlideIndex: 0 }));
    backend.answer("library_song_presentation", (args: Record<string, unknown>) => {
      const songId = (args.request as { songId: string }).songId;
      const p = presentation(songId);
      if (songId === "s2")
        p.flatSlides[0] = { ...p.flatSlides[0], background: videoBackground("v1") };
      return p;
    });
    const store = createShowStore({ backendReady: async () => ({ serviceInProgress: false }) });
    render(
      <ShowProvider store={store}>
        <NextVideoPreload />
      </ShowProvider>,
    );
    await act(() => settle(10));
    expect(window.localStorage.getItem("velto.videoPreload")).toBe(V1);

    await act(async () => {
      backend.push(
        "live://state",
        snapshot({ seq: 9, entryIndex: 1, nextEntryIndex: 1, nextSlideIndex: 1 }),
      );
      await settle(10);
    });
    expect(window.localStorage.getItem("velto.videoPreload")).toBeNull();
  });

  it("names the video of the song shown in the slide views at once, asking the back end nothing", async () => {
    const backend = fakeBackend();
    backend.answer("media_list", [item("v1", "video")]);
    backend.answer("library_song_presentation", (args: Record<string, unknown>) => {
      const songId = (args.request as { songId: string }).songId;
      const p = presentation(songId);
      if (songId === "s2")
        p.flatSlides[0] = { ...p.flatSlides[0], background: videoBackground("v1") };
      return p;
    });
    const store = createShowStore({ backendReady: async () => ({ serviceInProgress: false }) });
    render(
      <ShowProvider store={store}>
        <NextVideoPreload />
      </ShowProvider>,
    );
    await act(() => settle(10));
    // The operator shows the video's entry in the slide grid, then clicks its card.
    await act(async () => {
      await store.selectEntry(1);
      await settle(10);
    });
    const asked = backend.requests("library_song_presentation").length;
    act(() =>
      backend.push("live://state", snapshot({ seq: 7, nextEntryIndex: 1, nextSlideIndex: 0 })),
    );
    expect(window.localStorage.getItem("velto.videoPreload")).toBe(V1);
    expect(backend.requests("library_song_presentation")).toHaveLength(asked);
  });
});
