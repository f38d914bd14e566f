// Small records of the console's data for the store and view tests.
import type {
  LiveSnapshotView,
  LiveStateView,
  PresentationSlideView,
  ProgramView,
  SlideGroupView,
  SongPresentationView,
} from "../../src/api/types";
import { defaultEffectiveBackground } from "../../src/render/backgrounds";
import { defaultEffectiveTextStyle } from "../../src/render/textStyle";

export function program(
  id = "p1",
  songIds = ["s1", "s2", "s3"],
  title = "Sunday Service",
): ProgramView {
  return {
    programId: id,
    title,
    updatedAt: 1000,
    entries: songIds.map((songId, i) => ({
      id: `e${i + 1}`,
      songId,
      songTitle: `Song ${songId}`,
      position: i,
      songArtist: null,
      slideCount: 3,
    })),
  };
}

export function snapshot(
  state: Partial<LiveStateView> = {},
  over: Partial<LiveSnapshotView> = {},
): LiveSnapshotView {
  return {
    state: {
      programId: over.programId ?? "p1",
      entryCount: 3,
      entryIndex: 0,
      slideIndex: 0,
      nextEntryIndex: 0,
      nextSlideIndex: 1,
      blackout: false,
      slideCleared: false,
      slideCount: 3,
      mediaCleared: false,
      seq: 1,
      ...state,
    },
    programId: "p1",
    programTitle: "Sunday Service",
    entries: program().entries,
    cues: {
      liveText: "a",
      nextText: "b",
      nextGroup: null,
      presentationGroups: [],
      flatSlides: [],
      liveScene: null,
    },
    background: defaultEffectiveBackground,
    textStyle: defaultEffectiveTextStyle,
    overlays: [],
    ...over,
  };
}

/** Groups given as [name, slide count]; flat slides follow them in order. */
export function presentation(
  songId: string,
  groups: Array<[string, number]> = [
    ["Verse 1", 2],
    ["Chorus", 2],
  ],
): SongPresentationView {
  const slideGroups: SlideGroupView[] = groups.map(([name, n], g) => ({
    id: `g${g}`,
    name,
    color: name.startsWith("Chorus") ? "#ff5c93" : "#b45309",
    slideTexts: Array.from({ length: n }, (_, i) => `${name} line ${i + 1}`),
  }));
  const flatSlides: PresentationSlideView[] = [];
  slideGroups.forEach((group, g) =>
    group.slideTexts.forEach((text, i) =>
      flatSlides.push({
        flatIndex: flatSlides.length,
        text,
        groupName: group.name,
        groupColor: group.color,
        lyricGroupIndex: g,
        lyricSlideIndex: i,
        background: null,
        scene: null,
      }),
    ),
  );
  return {
    song: { id: songId, title: `Song ${songId}`, artist: null },
    groups: slideGroups,
    flatSlides,
    linesPerSlide: 2,
    storedLinesPerSlide: null,
  };
}

/** Resolves after pending promise callbacks (and the timers vitest lets through) have run. */
export async function settle(rounds = 5): Promise<void> {
  for (let i = 0; i < rounds; i += 1) await Promise.resolve();
  await new Promise((resolve) => setTimeout(resolve, 0));
}
