// The back end's records as the page tests and page benchmarks answer with them, written once:
// every record here is whole, as the back end sends it (tests/unit/pageFixtures.test.ts reads
// each through the generated reader of its record, so a change to a record table that a fixture
// no longer meets fails there). Plain values and builders; a benchmark hands what it needs to
// its in-page bridge as the init script's argument.

/** The text style a library without styles draws with. */
export const defaultTextStyle = Object.freeze({
  fontId: "inter",
  sizeRem: 4.5,
  weight: 400,
  color: "#edeff4",
  align: "center",
  lineHeight: 1.1,
  letterSpacingEm: 0,
  uppercase: false,
  textCase: "as_typed",
  shadowEnabled: true,
  shadowBlurPx: 12,
  shadowColor: "#000000",
  outlineEnabled: false,
  outlineWidthPx: 2,
  outlineColor: "#000000",
  glowEnabled: false,
  glowBlurPx: 16,
  glowColor: "#ffffff",
  boxEnabled: false,
  boxColor: "#000000",
  boxOpacity: 0.45,
  boxPaddingRem: 0.75,
});

/** The effective text style when nothing sets one. */
export const defaultEffectiveTextStyle = Object.freeze({
  style: defaultTextStyle,
  source: "default",
});

/** A preset background (a song's, a theme's); `over` sets its dim, blur or fit. */
export const presetBackground = (ref, over = {}) => ({
  kind: "preset",
  ref,
  dim: 0,
  blur: 0,
  fit: "cover",
  ...over,
});

/** An effective background that draws `background`, from `source`. */
export const effectiveBackground = (background, source = "song") => ({
  background,
  mediaUrl: null,
  mediaKind: null,
  source,
});

/** The effective background when nothing sets one. */
export const voidBackground = Object.freeze(effectiveBackground(presetBackground("void"), "void"));

/** The program of the seeded library: one song of two slides. */
export const seededProgram = Object.freeze({
  programId: "p1",
  title: "Sunday Service",
  updatedAt: 1000,
  entries: [
    {
      id: "e1",
      songId: "s1",
      songTitle: "Amazing Grace",
      position: 0,
      songArtist: null,
      slideCount: 2,
    },
  ],
});

/** A program's line in the program list. */
export const programSummary = (program) => ({
  programId: program.programId,
  title: program.title,
  updatedAt: program.updatedAt,
  entryCount: program.entries.length,
});

/** A program with no entries. */
export const emptyProgram = (title) => ({ programId: "p1", title, updatedAt: 1, entries: [] });

/**
 * The live snapshot of `program` with nothing on air (the slide cleared); `state` and `over`
 * change its state's fields and its own.
 * @param {Record<string, unknown>} [state]
 * @param {Record<string, unknown>} [over]
 * @param {import("../../src/api/wire/records").ProgramView} [program]
 */
export function liveSnapshot(state = {}, over = {}, program = seededProgram) {
  return {
    state: {
      programId: program.programId,
      entryCount: program.entries.length,
      entryIndex: 0,
      slideIndex: 0,
      slideCount: 0,
      nextEntryIndex: 0,
      nextSlideIndex: 0,
      blackout: false,
      slideCleared: true,
      mediaCleared: false,
      backgroundOverride: null,
      textOverride: null,
      seq: 1,
      ...state,
    },
    programId: program.programId,
    programTitle: program.title,
    entries: program.entries,
    cues: {
      liveText: null,
      liveGroup: null,
      nextText: null,
      nextGroup: null,
      presentationGroups: [],
      flatSlides: [],
      liveScene: null,
    },
    background: voidBackground,
    textStyle: defaultEffectiveTextStyle,
    overlays: [],
    ...over,
  };
}

/** The audience view of a lyric slide on air over a preset; `over` changes its fields. */
export const audienceView = (over = {}) => ({
  blackout: false,
  slideCleared: false,
  text: "Amazing grace, how sweet the sound\nThat saved a wretch like me",
  background: effectiveBackground(presetBackground("navy")),
  textStyle: defaultEffectiveTextStyle,
  seq: 1,
  scene: null,
  overlays: [],
  ...over,
});

/** The one monitor of a headless machine. */
export const monitor = (name = "Xvfb") => ({
  index: 0,
  name,
  width: 1920,
  height: 1080,
  x: 0,
  y: 0,
  isPrimary: true,
});

export const bootReady = Object.freeze({ kind: "ready", serviceInProgress: false });
export const settings = Object.freeze({ maxLinesPerSlide: 2 });
export const lyricsConfig = (enabled) => ({ enabled, provider: "lrclib", maxResults: 5 });
export const signedIn = Object.freeze({
  signedIn: true,
  email: "ops@example.org",
  userId: "u1",
  supabaseUrl: "http://127.0.0.1:54321",
});

/**
 * What the console asks at start-up, answered for `program` (the benchmarks' console on an
 * empty program; readyBackend's on the seeded library).
 */
export const startAnswers = (program, monitorName = "Xvfb") => ({
  boot_status: bootReady,
  live_snapshot: liveSnapshot({}, {}, program),
  program_get_current: program,
  program_list: [programSummary(program)],
  media_list: [],
  windows_list_monitors: [monitor(monitorName)],
  windows_open_audience_monitors: [],
  windows_list_audience: [],
  windows_stage_look_is_open: false,
  windows_open_audience: { windowLabel: "audience-0", monitorName: monitorName },
  windows_toggle_audience_fullscreen: false,
});

/** The answers of a back end that has started on the seeded library. */
export function readyBackend(over = {}) {
  return {
    ...startAnswers(seededProgram),
    library_list_songs: [{ id: "s1", title: "Amazing Grace", artist: "John Newton" }],
    library_song_presentation: {
      song: { id: "s1", title: "Amazing Grace", artist: "John Newton" },
      groups: [
        {
          id: "g1",
          name: "Verse 1",
          color: "#b45309",
          slideTexts: ["Amazing grace! How sweet the sound\nThat saved a wretch like me!"],
        },
      ],
      flatSlides: [
        {
          flatIndex: 0,
          text: "Amazing grace! How sweet the sound\nThat saved a wretch like me!",
          groupName: "Verse 1",
          groupColor: "#b45309",
          lyricGroupIndex: 0,
          lyricSlideIndex: 0,
          background: null,
          scene: null,
        },
      ],
      linesPerSlide: 2,
      storedLinesPerSlide: null,
    },
    library_get_song_background: voidBackground.background,
    ...over,
  };
}
