// Rules the show views share with the store: slide states relative to the live
// snapshot, song sections and hidden sections, which entry a view presents, and
// the next playlist entry. Pure functions over the store's plain data.
import type {
  LiveSnapshotView,
  PresentationSlideView,
  ProgramView,
  SlideGroupView,
} from "../../api/types";

/** A slide's state relative to the live output. */
export type SlideState = "live" | "next" | "played" | "idle";

/** True when the trimmed name is "Section", optionally followed by white space and digits. */
export function isGenericSectionName(name: string | null | undefined): boolean {
  return /^section(\s*\d+)?$/i.test((name ?? "").trim());
}

export interface SongSection {
  key: string;
  label: string;
  color: string;
  firstFlatIndex: number;
  flatIndices: number[];
  runIndices: number[];
  count: number;
}

/** The sections of a song, one per distinct group name, in order of first appearance. */
export function songSections(
  groups: readonly SlideGroupView[],
  flatSlides: readonly PresentationSlideView[],
): SongSection[] {
  const byName = new Map<string, SongSection>();
  const add = (name: string, color: string, flat: number[], run: number) => {
    let section = byName.get(name);
    if (!section) {
      section = {
        key: name,
        label: name,
        color,
        firstFlatIndex: flat[0],
        flatIndices: [],
        runIndices: [],
        count: 0,
      };
      byName.set(name, section);
    }
    section.flatIndices.push(...flat);
    section.runIndices.push(run);
    section.count = Math.max(1, section.runIndices.length);
  };

  if (flatSlides.length > 0) {
    let run = -1;
    let previous: string | undefined;
    let current: { name: string; color: string; flat: number[]; run: number } | undefined;
    const close = () => {
      if (current && !isGenericSectionName(current.name))
        add(current.name, current.color, current.flat, current.run);
    };
    for (const slide of flatSlides) {
      if (run < 0 || slide.groupName !== previous) {
        close();
        run += 1;
        current = { name: slide.groupName, color: slide.groupColor, flat: [], run };
        previous = slide.groupName;
      }
      current!.flat.push(slide.flatIndex);
    }
    close();
    return [...byName.values()];
  }

  let flat = 0;
  groups.forEach((group, position) => {
    const slides = group.slideTexts.length;
    const indices = Array.from({ length: slides }, (_, i) => flat + i);
    flat += slides;
    if (slides === 0 || isGenericSectionName(group.name)) return;
    add(group.name, group.color, indices, position);
  });
  return [...byName.values()];
}

/** Flat indices of the slides outside every hidden section. */
export function visibleFlatIndices(
  groups: readonly SlideGroupView[],
  hidden: ReadonlySet<string>,
): number[] {
  const out: number[] = [];
  let flat = 0;
  for (const group of groups) {
    const shown = hidden.size === 0 || !hidden.has(group.name);
    for (let i = 0; i < group.slideTexts.length; i += 1) {
      if (shown) out.push(flat);
      flat += 1;
    }
  }
  return out;
}

/**
 * The entry that shows `songId`: `index` itself when the program or song id is
 * missing or that entry holds the song; else the first entry holding it; else `index`.
 */
export function entryIndexForSong(
  program: ProgramView | null | undefined,
  songId: string | null | undefined,
  index: number,
): number {
  if (!program || !songId) return index;
  if (program.entries[index]?.songId === songId) return index;
  const found = program.entries.findIndex((entry) => entry.songId === songId);
  return found >= 0 ? found : index;
}

/** Where a section chip jumps: the first of its slides at or after `current`, else its last. */
export function sectionJumpTarget(
  section: Pick<SongSection, "firstFlatIndex" | "flatIndices">,
  current: number | null | undefined,
): number {
  if (current === null || current === undefined) return section.firstFlatIndex;
  const atOrAfter = section.flatIndices.find((index) => index >= current);
  if (atOrAfter !== undefined) return atOrAfter;
  return section.flatIndices.length > 0
    ? section.flatIndices[section.flatIndices.length - 1]
    : section.firstFlatIndex;
}

/** The next playlist entry: the snapshot's next entry when it is another, else the one after the live entry. */
export function nextEntryIndexOf(
  live: LiveSnapshotView | null | undefined,
  entryCount: number,
): number | null {
  if (!live || entryCount <= 0) return null;
  const { entryIndex, nextEntryIndex } = live.state;
  if (nextEntryIndex !== entryIndex) return nextEntryIndex;
  return entryIndex + 1 < entryCount ? entryIndex + 1 : null;
}

/** Whether entry `index` of program `programId` is the live entry. */
export function isEntryLive(
  programId: string | null | undefined,
  live: LiveSnapshotView | null | undefined,
  index: number,
): boolean {
  return !!programId && !!live && live.programId === programId && live.state.entryIndex === index;
}

/** The state of slide `flatIndex` of entry `entryIndex` of the current program. */
export function slideStateFor(
  live: LiveSnapshotView | null | undefined,
  program: ProgramView | null | undefined,
  entryIndex: number,
  flatIndex: number,
): SlideState {
  if (!live || !program || live.programId !== program.programId) return "idle";
  const state = live.state;
  if (entryIndex < state.entryIndex) return "played";
  if (entryIndex > state.entryIndex) return "idle";
  const isNext = state.nextEntryIndex === entryIndex && state.nextSlideIndex === flatIndex;
  if (state.blackout || state.slideCleared) return isNext ? "next" : "idle";
  if (flatIndex === state.slideIndex) return "live";
  if (isNext) return "next";
  return flatIndex < state.slideIndex ? "played" : "idle";
}

/** The slide on air in the selected entry, or null (another entry, blackout or cleared). */
export function liveSlideOfEntry(
  live: LiveSnapshotView | null | undefined,
  entryIndex: number,
): number | null {
  if (!live) return null;
  const { state } = live;
  if (state.entryIndex !== entryIndex || state.blackout || state.slideCleared) return null;
  return state.slideIndex;
}

/** The hidden sections without the one that holds the slide on air. */
export function effectiveHiddenKeys(
  hidden: ReadonlySet<string>,
  groups: readonly SlideGroupView[],
  flatSlides: readonly PresentationSlideView[],
  liveSlide: number | null,
): ReadonlySet<string> {
  if (liveSlide === null || hidden.size === 0) return hidden;
  const onAir = songSections(groups, flatSlides).find((section) =>
    section.flatIndices.includes(liveSlide),
  );
  if (!onAir || !hidden.has(onAir.key)) return hidden;
  const out = new Set(hidden);
  out.delete(onAir.key);
  return out;
}
