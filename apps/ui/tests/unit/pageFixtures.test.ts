// The page tests' records (tests/pages/fixtures.mjs) are what the back end sends: each is read
// by the generated reader of its record, which must take it whole and change nothing. A record
// table that changes under a fixture fails here, not as a page test that waits for a page the
// console refused to draw.
import { describe, expect, it } from "vitest";
import { check } from "../../src/api/readers";
import type { Reader } from "../../src/api/readers";
import * as wire from "../../src/api/wire/records";
import { boolean, list, unsigned } from "../../src/api/wireReader";
import { defaultEffectiveBackground } from "../../src/render/backgrounds";
import { defaultEffectiveTextStyle } from "../../src/render/textStyle";
import * as fx from "../pages/fixtures.mjs";

function readsWhole(value: unknown, reader: Reader<unknown>) {
  const read = check(value, reader);
  if (!read.ok) throw read.error;
  expect(read.value).toEqual(value);
}

describe("page-test fixtures", () => {
  it.each<[string, unknown, Reader<unknown>]>([
    ["the default text style", fx.defaultTextStyle, wire.SlideTextStylePayload],
    ["the default effective text style", fx.defaultEffectiveTextStyle, wire.EffectiveTextStyleView],
    ["a preset background", fx.presetBackground("aurora", { dim: 40 }), wire.SongBackgroundPayload],
    ["the void background", fx.voidBackground, wire.EffectiveBackgroundView],
    [
      "a song's background",
      fx.effectiveBackground(fx.presetBackground("navy")),
      wire.EffectiveBackgroundView,
    ],
    ["the seeded program", fx.seededProgram, wire.ProgramView],
    ["an empty program", fx.emptyProgram("Bench"), wire.ProgramView],
    ["a program summary", fx.programSummary(fx.seededProgram), wire.ProgramSummaryView],
    ["the seeded live snapshot", fx.liveSnapshot(), wire.LiveSnapshotView],
    ["a snapshot on air", fx.liveSnapshot({ slideCleared: false, seq: 9 }), wire.LiveSnapshotView],
    [
      "an empty program's snapshot",
      fx.liveSnapshot({}, {}, fx.emptyProgram("Bench")),
      wire.LiveSnapshotView,
    ],
    ["an audience view", fx.audienceView(), wire.AudienceViewState],
    ["a monitor", fx.monitor(), wire.MonitorInfo],
    ["a ready boot", fx.bootReady, wire.BootStatus],
    ["the settings", fx.settings, wire.SettingsView],
    ["the lyrics search's configuration", fx.lyricsConfig(true), wire.LyricsConfigView],
    ["a signed-in account", fx.signedIn, wire.CloudAuthStatusView],
  ])("%s reads whole", (_name, value, reader) => {
    readsWhole(value, reader);
  });

  // Every answer of the started back end, by the record its command answers with.
  const answers: Record<string, Reader<unknown>> = {
    boot_status: wire.BootStatus,
    live_snapshot: wire.LiveSnapshotView,
    program_get_current: wire.ProgramView,
    program_list: list(wire.ProgramSummaryView),
    library_list_songs: list(wire.SongSummaryView),
    library_song_presentation: wire.SongPresentationView,
    library_get_song_background: wire.SongBackgroundPayload,
    media_list: list(wire.MediaItemView),
    windows_list_monitors: list(wire.MonitorInfo),
    windows_open_audience_monitors: list(unsigned("u32", 2 ** 32 - 1)),
    windows_list_audience: list(wire.AudienceWindowInfo),
    windows_stage_look_is_open: boolean,
    windows_open_audience: wire.OpenAudienceResult,
    windows_toggle_audience_fullscreen: boolean,
  };
  it.each(Object.entries(fx.readyBackend()))(
    "the started back end's %s reads whole",
    (cmd, value) => {
      const reader = answers[cmd];
      if (!reader) throw new Error(`no record named for the answer of ${cmd}`);
      readsWhole(value, reader);
    },
  );

  it("draws with the pages' own defaults", () => {
    expect(fx.defaultEffectiveTextStyle).toEqual(defaultEffectiveTextStyle);
    expect(fx.voidBackground).toEqual(defaultEffectiveBackground);
  });
});
