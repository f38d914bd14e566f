/*
 * Builds live snapshots from a small fixture library and checks what they show for a given live
 * state. Most tests take a state from the fixture's helper, change a flag or an override, build
 * the snapshot and compare cues, background, text style or JSON. The states are written by hand,
 * without a live session, so indices can also point past the program or the slides. The last test
 * counts database statements instead, to hold the cost of a snapshot to linear growth.
 */
#include <gtest/gtest.h>

#include "presentation_test_support.hpp"
#include "velto/app/presentation/live_snapshot.hpp"
#include "velto/app/presentation/scripture_scene.hpp"
#include "velto/app/presentation/stage_overlays.hpp"
#include "velto/db/repo/songs.hpp"

namespace velto::app {
namespace {

using testing::FixtureLibrary;
using testing::ok;
using testing::StatementCounter;

// Song A: three one-slide groups; song B: two. Program "Sunday" = [A, B].
struct SnapshotFixture : ::testing::Test {
  // Must stay the first member: members are initialized in the order they are declared, and the
  // songs and the program below are made through it.
  FixtureLibrary lib;
  std::string song_a =
      lib.add_song("Amazing", "Writer", "[Verse 1]\na1\n\n[Chorus]\nc1\n\n[Verse 2]\na2");
  std::string song_b = lib.add_song("Blessed", std::nullopt, "[Verse]\nb1\n\n[Bridge]\nb2");
  std::string program = lib.add_program("Sunday", {song_a, song_b});

  // Makes a state for the two-entry program. The indices are taken as given, so a test can pass
  // entry 5 or slide 7 to point at nothing; any entry other than 0 gets the slide count of song B.
  core::LiveState at(std::uint64_t entry, std::uint64_t slide, std::uint64_t next_entry,
                     std::uint64_t next_slide) {
    core::LiveState s;
    s.program_id = program;
    s.entry_count = 2;
    s.entry_index = entry;
    s.slide_index = slide;
    s.slide_count = entry == 0 ? 3 : 2;
    s.next_entry_index = next_entry;
    s.next_slide_index = next_slide;
    s.seq = 41;
    return s;
  }
  protocol::LiveSnapshotView snap(const core::LiveState& state) {
    auto r = build_live_snapshot(lib.db, program, state);
    // On an error this records a failure and hands back an empty view, so the calling test runs on
    // to its own checks instead of reading a result that is not there.
    if (!r) ADD_FAILURE() << r.error();
    return r ? std::move(r).value() : protocol::LiveSnapshotView{};
  }
};

TEST_F(SnapshotFixture, LiveAndNextCuesComeFromTheirEntries) {
  // Entry 0, slide 2 is the last slide of song A, and the next cue crosses over to the first slide
  // of song B.
  const auto s = snap(at(0, 2, 1, 0));
  EXPECT_EQ(s.programId, program);
  EXPECT_EQ(s.programTitle, "Sunday");
  ASSERT_EQ(s.entries.size(), 2u);
  EXPECT_EQ(s.entries[0].songTitle, "Amazing");
  EXPECT_EQ(s.entries[0].songArtist, "Writer");
  EXPECT_EQ(s.entries[0].slideCount, 3u);
  EXPECT_EQ(s.entries[1].songArtist, std::nullopt);
  // Positions count from 0.
  EXPECT_EQ(s.entries[1].position, 1);
  EXPECT_EQ(s.cues.liveText, "a2");
  EXPECT_EQ(s.cues.liveGroup, "Verse 2");
  EXPECT_EQ(s.cues.nextText, "b1");
  EXPECT_EQ(s.cues.nextGroup, "Verse");
  // Groups and flat slides belong to the live entry, so there are three although the next cue is
  // in a song with two.
  EXPECT_EQ(s.cues.presentationGroups.size(), 3u);
  EXPECT_EQ(s.cues.flatSlides.size(), 3u);
  EXPECT_EQ(s.cues.liveScene, std::nullopt);
  EXPECT_EQ(s.state.seq, 41u);
  EXPECT_EQ(s.state.entryIndex, 0u);
  EXPECT_EQ(s.state.slideIndex, 2u);
}

TEST_F(SnapshotFixture, NextInTheSameEntryIsTheFollowingSlide) {
  const auto s = snap(at(0, 0, 0, 1));
  EXPECT_EQ(s.cues.liveText, "a1");
  EXPECT_EQ(s.cues.nextText, "c1");
  EXPECT_EQ(s.cues.nextGroup, "Chorus");
}

TEST_F(SnapshotFixture, SameSongInAnotherArrangementIsPresentedOnItsOwn) {
  const auto slides = ok(db::load_song_slides(lib.db, song_a, std::nullopt));
  // This arrangement plays the third group and then the first, so its slide 0 is "a2" where the
  // stored order has "a1".
  const std::string reversed =
      lib.add_arrangement(song_a, {slides.group_ids[2], slides.group_ids[0]});
  const std::string other = lib.add_program("Evening", {});
  lib.add_entry(other, song_a);
  lib.add_entry(other, song_a, reversed);
  // Both entries name the same song and both indices are slide 0. A presentation shared by song id
  // alone would give "a1" for the next cue too.
  core::LiveState state;
  state.entry_index = 0;
  state.slide_index = 0;
  state.next_entry_index = 1;
  state.next_slide_index = 0;
  const auto s = ok(build_live_snapshot(lib.db, other, state));
  EXPECT_EQ(s.cues.liveText, "a1");
  EXPECT_EQ(s.cues.nextText, "a2");
  // Three slides come from the live entry's stored order; the arrangement of the next entry has
  // two.
  EXPECT_EQ(s.cues.flatSlides.size(), 3u);
}

TEST_F(SnapshotFixture, BlackoutAndClearedSlideHideOnlyTheLiveCue) {
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which == 0 ? "blackout" : "slide cleared");
    // Slide 1 is "c1" and the next is "a2", so a cue that was wrongly hidden or kept shows up at
    // once. The conditional below picks the flag itself, not a copy, so one loop covers both.
    auto state = at(0, 1, 0, 2);
    (which == 0 ? state.blackout : state.slide_cleared) = true;
    const auto s = snap(state);
    EXPECT_EQ(s.cues.liveText, std::nullopt);
    EXPECT_EQ(s.cues.liveGroup, std::nullopt);
    EXPECT_EQ(s.cues.liveScene, std::nullopt);
    EXPECT_EQ(s.cues.nextText, "a2");
    EXPECT_EQ(s.cues.nextGroup, "Verse 2");
    EXPECT_EQ(s.cues.presentationGroups.size(), 3u);
    EXPECT_EQ(s.cues.flatSlides.size(), 3u);
  }
}

TEST_F(SnapshotFixture, SlideIndexBeyondTheSlidesGivesNoLiveText) {
  // Song B has two slides, so 7 and 9 are both out of range. They yield empty cues rather than an
  // error or the nearest slide, and the slide list is still filled.
  const auto s = snap(at(1, 7, 1, 9));
  EXPECT_EQ(s.cues.liveText, std::nullopt);
  EXPECT_EQ(s.cues.nextText, std::nullopt);
  EXPECT_EQ(s.cues.flatSlides.size(), 2u);
}

TEST_F(SnapshotFixture, LiveSceneIsTheLiveSlidesScene) {
  // The scene is stored under the flat slide index, here 1 for the chorus. No media item named
  // "pic" is added: the address is made from the reference alone.
  lib.set_scene(song_a, 1, R"({"backgroundImageUrl":"media:pic","elements":[]})");
  const auto s = snap(at(0, 1, 0, 2));
  ASSERT_TRUE(s.cues.liveScene);
  EXPECT_EQ(s.cues.liveScene->backgroundImageUrl, "http://velto-media.localhost/pic");
  EXPECT_EQ(s.cues.liveScene, s.cues.flatSlides[1].scene);
}

// A run of three verses, with the index naming the one on screen. Tests use 0, 1 and 2 to stand at
// its start, middle and end.
core::LiveScripture run_of_three(std::uint64_t index) {
  core::LiveScripture run;
  run.slides = {{"Ps 23:1", "one", "KJV"}, {"Ps 23:2", "two", "KJV"}, {"Ps 23:3", "three", "KJV"}};
  run.index = index;
  run.reference_at_bottom = true;
  run.font_size = 3;
  return run;
}

TEST_F(SnapshotFixture, ScriptureRunReplacesTheLiveAndNextCue) {
  auto state = at(0, 0, 0, 1);
  // Index 1 puts "two" on screen and leaves "three" as the next cue, in place of the "a1" and "c1"
  // that the program alone would give.
  state.scripture = run_of_three(1);
  const auto s = snap(state);
  EXPECT_EQ(s.cues.liveText, "two\n\u2014 Ps 23:2 (KJV)");
  EXPECT_EQ(s.cues.liveGroup, "Scripture");
  // The live scene is the same as one built directly without a background colour.
  EXPECT_EQ(s.cues.liveScene,
            scripture_slide_scene({"Ps 23:2", "two", "KJV"}, true, 3, std::nullopt));
  EXPECT_EQ(s.cues.nextText, "three\n\u2014 Ps 23:3 (KJV)");
  EXPECT_EQ(s.cues.nextGroup, "Scripture");
  // The lists stay those of the live entry.
  EXPECT_EQ(s.cues.flatSlides.size(), 3u);
}

TEST_F(SnapshotFixture, LastScriptureSlideLeavesTheProgramsNextCue) {
  auto state = at(0, 0, 0, 1);
  // Index 2 is the last of three, so the run has no next verse and the next cue comes from the
  // program again: entry 0, slide 1.
  state.scripture = run_of_three(2);
  const auto s = snap(state);
  EXPECT_EQ(s.cues.liveText, "three\n\u2014 Ps 23:3 (KJV)");
  EXPECT_EQ(s.cues.nextText, "c1");
  EXPECT_EQ(s.cues.nextGroup, "Chorus");
}

TEST_F(SnapshotFixture, ScriptureUnderBlackoutStillShowsItsNextCue) {
  auto state = at(0, 0, 0, 1);
  // The first verse is live but hidden by the blackout, and the next cue is still taken from the
  // run, not from the program.
  state.scripture = run_of_three(0);
  state.blackout = true;
  const auto s = snap(state);
  EXPECT_EQ(s.cues.liveText, std::nullopt);
  EXPECT_EQ(s.cues.liveScene, std::nullopt);
  EXPECT_EQ(s.cues.nextText, "two\n\u2014 Ps 23:2 (KJV)");
  EXPECT_EQ(s.cues.nextGroup, "Scripture");
}

const core::SongBackground kColor{core::BackgroundKind::color, "#102030", 5, 0,
                                  core::BackgroundFit::cover};
const core::SongBackground kSlideColor{core::BackgroundKind::color, "#405060", 0, 3,
                                       core::BackgroundFit::contain};

struct BackgroundCase {
  const char* name;
  bool media_cleared;
  bool override_bg;
  std::uint64_t entry;  // 5: no live entry
  std::uint64_t slide;
  const char* source;
  const char* ref;
};

TEST_F(SnapshotFixture, BackgroundComesFromTheFirstRuleThatApplies) {
  lib.set_song_background(song_a, kColor);
  lib.set_slide_background(song_a, 1, kSlideColor);
  // Rows stand in order of precedence. Those that use slide 1 of entry 0 have both a slide and a
  // song colour beneath them, so a "void" or "override" result shows that the earlier rule won.
  // The last row differs from the one with no live entry by its source: a live song without a
  // background still reports "song", with the void background.
  const BackgroundCase cases[] = {
      {"media cleared beats override", true, true, 0, 1, "void", "void"},
      {"media cleared", true, false, 0, 1, "void", "void"},
      {"override", false, true, 0, 1, "override", "#abcdef"},
      {"no live entry", false, false, 5, 0, "void", "void"},
      {"slide's own", false, false, 0, 1, "song", "#405060"},
      {"song's", false, false, 0, 0, "song", "#102030"},
      {"song never given one", false, false, 1, 0, "song", "void"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = at(c.entry, c.slide, 0, 0);
    state.media_cleared = c.media_cleared;
    if (c.override_bg) {
      state.background_override = core::SongBackground{core::BackgroundKind::color, "#abcdef", 0, 0,
                                                       core::BackgroundFit::cover};
    }
    const auto s = snap(state);
    EXPECT_EQ(s.background.source, c.source);
    EXPECT_EQ(s.background.background.ref, c.ref);
    // None of these backgrounds refers to a media item, so address and kind stay empty in every
    // row.
    EXPECT_EQ(s.background.mediaUrl, std::nullopt);
    EXPECT_EQ(s.background.mediaKind, std::nullopt);
  }
}

TEST_F(SnapshotFixture, MediaBackgroundsGetTheirAddressAndKind) {
  const std::string video = lib.add_media("video", "v1");
  const std::string image = lib.add_media("image", "i1");
  // The id is kept after its item is gone, to serve as a reference that no longer resolves.
  ok(db::delete_media_item(lib.db, image));
  lib.set_song_background(song_a,
                          {core::BackgroundKind::media, video, 0, 0, core::BackgroundFit::cover});

  auto s = snap(at(0, 0, 0, 1));
  EXPECT_EQ(s.background.source, "song");
  EXPECT_EQ(s.background.mediaUrl, "http://velto-media.localhost/" + video);
  EXPECT_EQ(s.background.mediaKind, "video");

  auto state = at(0, 0, 0, 1);
  state.background_override =
      core::SongBackground{core::BackgroundKind::media, image, 0, 0, core::BackgroundFit::cover};
  s = snap(state);
  EXPECT_EQ(s.background.source, "override");
  // The address is built from the id even though the item was deleted; only the kind, which has to
  // be read from the item, is missing.
  EXPECT_EQ(s.background.mediaUrl, "http://velto-media.localhost/" + image);
  EXPECT_EQ(s.background.mediaKind, std::nullopt);
}

// A media slide's video or track is the slide: clearing the slide clears it too. A lyric song's
// own media and a look laid over everything are backgrounds and stay.
TEST_F(SnapshotFixture, ClearingAMediaSlideTakesItsMediaOff) {
  const std::string video = lib.add_media("video", "v1");
  const std::string audio = lib.add_media("audio", "a1");
  const core::SongBackground own_video{core::BackgroundKind::media, video, 0, 0,
                                       core::BackgroundFit::cover};
  // The artist is what sets this song apart from song A. Both get the same video as song
  // background, so a different outcome on clearing cannot come from the background itself.
  const std::string media_song = lib.add_song("Clip", std::string("Media"), "[Media]");
  lib.set_song_background(media_song, own_video);
  lib.set_song_background(song_a, own_video);
  const std::string sunday = lib.add_program("Clips", {media_song, song_a});

  struct Case {
    const char* name;
    std::uint64_t entry;
    bool cleared;
    bool blackout;
    bool look;
    const char* source;
    std::optional<std::string> kind;
  };
  // Clearing removes the background only when the live entry is the media song and no look lies
  // over it. Blackout leaves the background in the snapshot, so the picture can come back when it
  // is lifted.
  const Case cases[] = {
      {"media slide on screen", 0, false, false, false, "song", "video"},
      {"media slide cleared", 0, true, false, false, "void", std::nullopt},
      {"media slide blacked out keeps its media to resume", 0, false, true, false, "song", "video"},
      {"a look's audio stays when the media slide is cleared", 0, true, false, true, "override",
       "audio"},
      {"a lyric song's own video stays when its text is cleared", 1, true, false, false, "song",
       "video"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Slide and next indices are left at their defaults, since the rows differ only in entry,
    // flags and look.
    core::LiveState state;
    state.program_id = sunday;
    state.entry_count = 2;
    state.entry_index = c.entry;
    state.slide_count = 1;
    state.slide_cleared = c.cleared;
    state.blackout = c.blackout;
    if (c.look) {
      state.background_override = core::SongBackground{core::BackgroundKind::media, audio, 0, 0,
                                                       core::BackgroundFit::cover};
    }
    auto r = build_live_snapshot(lib.db, sunday, state);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->background.source, c.source);
    EXPECT_EQ(r->background.mediaKind, c.kind);
  }
}

TEST_F(SnapshotFixture, TextStyleSources) {
  core::SlideTextStyle big = core::default_text_style();
  // 6.5 and the 2.5 used below are exact in binary, so they can be compared without a tolerance.
  big.sizeRem = 6.5f;
  ok(db::set_song_text_style(lib.db, song_b, big));

  auto s = snap(at(0, 0, 0, 1));
  EXPECT_EQ(s.textStyle.source, "song");  // no stored style: the default, from the song
  EXPECT_EQ(s.textStyle.style, protocol::text_style_payload(core::default_text_style()));

  s = snap(at(1, 0, 1, 1));
  EXPECT_EQ(s.textStyle.source, "song");
  EXPECT_EQ(s.textStyle.style.sizeRem, 6.5f);

  auto state = at(1, 0, 1, 1);
  core::SlideTextStyle small = core::default_text_style();
  small.sizeRem = 2.5f;
  // The override is laid over song B, which has a stored style of 6.5, so reading 2.5 shows that
  // it wins. The state part of the snapshot carries it as well.
  state.text_override = small;
  s = snap(state);
  EXPECT_EQ(s.textStyle.source, "override");
  EXPECT_EQ(s.textStyle.style.sizeRem, 2.5f);
  ASSERT_TRUE(s.state.textOverride);
  EXPECT_EQ(s.state.textOverride->sizeRem, 2.5f);

  // Entry 9 does not exist, so there is no song to take a style from and the source is "default",
  // unlike the first case, where a live song without a stored style reports "song".
  s = snap(at(9, 0, 9, 0));
  EXPECT_EQ(s.textStyle.source, "default");
}

TEST_F(SnapshotFixture, EmptyProgramShowsNothingButOverridesAndDefaults) {
  const std::string empty = lib.add_program("Empty", {});
  core::LiveState state;
  state.program_id = empty;
  // Set although nothing is live, so the test also covers clearing when there is no live song to
  // look at.
  state.slide_cleared = true;
  auto s = ok(build_live_snapshot(lib.db, empty, state));
  EXPECT_TRUE(s.entries.empty());
  EXPECT_EQ(s.cues.liveText, std::nullopt);
  EXPECT_EQ(s.cues.nextText, std::nullopt);
  EXPECT_TRUE(s.cues.presentationGroups.empty());
  EXPECT_TRUE(s.cues.flatSlides.empty());
  EXPECT_EQ(s.background.source, "void");
  EXPECT_EQ(s.textStyle.source, "default");
  // Checks the written form: empty cues appear as explicit nulls and empty lists, and no member is
  // left out.
  EXPECT_NE(protocol::live_snapshot_json(s).find(
                R"("cues":{"liveText":null,"liveGroup":null,"nextText":null,)"
                R"("nextGroup":null,"presentationGroups":[],"flatSlides":[],)"
                R"("liveScene":null})"),
            std::string::npos);

  // A background override needs no live entry. It leaves the text style alone, which has an
  // override of its own.
  state.background_override = kColor;
  s = ok(build_live_snapshot(lib.db, empty, state));
  EXPECT_EQ(s.background.source, "override");
  EXPECT_EQ(s.textStyle.source, "default");
}

TEST_F(SnapshotFixture, EntryOfADeletedSongIsLeftOut) {
  // The entry drops out of the list and the indices then count the entries that remain, so entry 0
  // now means song B and the cues become "b1" and "b2".
  ok(db::delete_song(lib.db, song_a));
  const auto s = snap(at(0, 0, 0, 1));
  ASSERT_EQ(s.entries.size(), 1u);
  EXPECT_EQ(s.entries[0].songId, song_b);
  EXPECT_EQ(s.cues.liveText, "b1");
  EXPECT_EQ(s.cues.nextText, "b2");
}

TEST_F(SnapshotFixture, OverlaysAreTheStoredOnes) {
  protocol::StageOverlayPayload p;
  p.id = "o";
  // The empty name is replaced while normalizing, before the list is stored, so the snapshot reads
  // back a name that was never in the payload.
  p.name = "";
  p.kind = "text";
  p.wPct = 50;
  p.hPct = 10;
  ok(store_stage_overlays(lib.db, {normalize_stage_overlay(p)}));
  const auto s = snap(at(0, 0, 0, 1));
  ASSERT_EQ(s.overlays.size(), 1u);
  EXPECT_EQ(s.overlays[0].name, "Text Overlay");
}

TEST_F(SnapshotFixture, FailedReadsFailTheSnapshotWithTheirText) {
  auto missing = build_live_snapshot(lib.db, "no-such-program", at(0, 0, 0, 1));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "not found: program");

  // Written by direct SQL, putting blank lyrics straight into the row. Song B is neither live nor
  // next in this state, yet the snapshot fails, because reading the program also covers the
  // entries that are not on screen.
  lib.exec("UPDATE songs SET lyrics = ' ' WHERE id = '" + song_b + "'");
  auto broken = build_live_snapshot(lib.db, program, at(0, 0, 0, 1));
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "validation: validation failed: lyrics must not be empty");
}

TEST_F(SnapshotFixture, StateViewCarriesTheStateWithNullOverrides) {
  auto state = at(0, 1, 0, 2);
  state.media_cleared = true;
  // 2^60 + 1 needs more than the 53 bits a double holds exactly. Passing through a double would
  // turn the final 7 into a 6, so the text below shows that the number is written as an integer.
  state.seq = (std::uint64_t{1} << 60) + 1;
  const auto s = snap(state);
  const std::string json = protocol::live_snapshot_json(s);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test: the state comes first in the JSON, and what follows it is not compared.
  EXPECT_EQ(
      json.rfind(
          R"({"state":{"programId":")" + program +
              R"(","entryCount":2,"entryIndex":0,"slideIndex":1,"slideCount":3,"nextEntryIndex":0,)"
              R"("nextSlideIndex":2,"blackout":false,"slideCleared":false,"mediaCleared":true,)"
              R"("backgroundOverride":null,"textOverride":null,"seq":1152921504606846977},)",
          0),
      0u);
}

// The statements one snapshot runs grow with the program only through the
// program read: a fixed number per entry plus a fixed rest.
TEST(SnapshotStatements, GrowLinearlyWithTheProgram) {
  FixtureLibrary lib;
  const std::string live_song = lib.add_song("Live", std::nullopt, "[V1]\na\n\n[C]\nb\n\n[V2]\nc");
  const std::string other = lib.add_song("Other", "Artist", "[V]\nx\ny\nz");
  const std::string video = lib.add_media("video", "vv");
  lib.set_song_background(live_song,
                          {core::BackgroundKind::media, video, 0, 0, core::BackgroundFit::cover});

  std::vector<std::size_t> counts;
  std::vector<std::string> last_statements;
  // Each size doubles the one before. The live song is always entry 0 and the rest repeat one
  // other song, so the live and next presentations cost the same at every size and only the
  // program read grows.
  for (std::size_t entries : {4u, 8u, 16u, 32u}) {
    std::vector<std::string> songs(entries, other);
    songs[0] = live_song;
    const std::string program = lib.add_program("P" + std::to_string(entries), songs);
    core::LiveState state;
    state.program_id = program;
    // Live and next are different songs, so two presentations have to be built.
    state.next_entry_index = 1;
    // Created after the program is added, so the statements of the setup are not counted.
    StatementCounter counter(lib.db);
    ASSERT_TRUE(build_live_snapshot(lib.db, program, state));
    counts.push_back(counter.count());
    last_statements = counter.statements();
  }
  // The statements of the largest run are attached to any failure below, to show which read has
  // multiplied.
  std::string trace;
  for (const auto& sql : last_statements) trace += sql + "\n";
  SCOPED_TRACE(trace);
  // Integer division drops a remainder, and the next check catches that: a difference of 13 would
  // give 3 per entry, and 4 * 3 is 12. The 8 and 16 entries added after that must cost the same
  // per entry, which growth faster than linear would not.
  const std::size_t per_entry = (counts[1] - counts[0]) / 4;
  EXPECT_EQ(counts[1] - counts[0], 4 * per_entry);
  EXPECT_EQ(counts[2] - counts[1], 8 * per_entry);
  EXPECT_EQ(counts[3] - counts[2], 16 * per_entry);
  // Per entry: its song, its groups and its arrangement.
  EXPECT_LE(per_entry, 3u);
  // The rest: the program and entry rows, two song presentations (8 each),
  // the slide and song background, the media item, the text style and the
  // overlays.
  EXPECT_LE(counts[0] - 4 * per_entry, 24u);
}

}  // namespace
}  // namespace velto::app
