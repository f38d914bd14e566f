/*
 * Drives the state of a live presentation through its two kinds of change: commands, which
 * apply_live_command turns into a new state, and program edits, which the sync, relocate, remove,
 * clamp and recompute functions apply in place. The program is passed in only as slide counts per
 * entry and a list of entry ids, and positions are (entry, slide) indices into it. A table
 * compares whole states for single commands, and later tests chain calls. After an edit the order
 * is removed positions, relocation, clamp, next position, ids.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "velto/core/live.hpp"

namespace velto::core {

// Readable failure output for whole-state comparisons.
void PrintTo(const LiveState& s, std::ostream* os) {
  *os << "{program=" << s.program_id.value_or("-") << " n=" << s.entry_count << " live=("
      << s.entry_index << "," << s.slide_index << ")/" << s.slide_count << " next=("
      << s.next_entry_index << "," << s.next_slide_index << ") blackout=" << s.blackout
      << " slide_cleared=" << s.slide_cleared << " media_cleared=" << s.media_cleared
      << " bg=" << s.background_override.has_value() << " text=" << s.text_override.has_value()
      << " scripture=";
  // Only the position and size of a run are printed, and overrides only as present or not, so two
  // unequal states that differ in slide text or style alone look the same here.
  if (s.scripture) {
    *os << s.scripture->index << "/" << s.scripture->slides.size();
  } else {
    *os << "-";
  }
  *os << " seq=" << s.seq << " ids=" << s.live_entry_id.value_or("-") << ","
      << s.next_entry_id.value_or("-") << "}";
}

namespace {

// Serves as a sequence number that cannot grow and as an index so large that adding 1 would wrap
// it to 0.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
using Counts = std::vector<std::uint64_t>;
using Edit = std::function<void(LiveState&)>;

// Verse numbers count up from 16 and texts from 0, so three slides read John 3:16 to 3:18 and a
// wrong order or length shows up when states are compared.
std::vector<ScriptureSlide> scripture_slides(std::size_t n) {
  std::vector<ScriptureSlide> slides;
  for (std::size_t i = 0; i < n; ++i) {
    slides.push_back({"John 3:" + std::to_string(16 + i), "text " + std::to_string(i), "KJV"});
  }
  return slides;
}

// The index is stored unchecked. Callers keep it below n, because a run shown by a command is
// always brought within its slides.
LiveScripture scripture_run(std::size_t n, std::uint64_t index) {
  return LiveScripture{scripture_slides(n), index, true, 3};
}

// A program of three entries whose live position is (e, s) with the natural
// next position for counts [2, 0, 3].
LiveState program_state(std::uint64_t e, std::uint64_t s, std::uint64_t slide_count,
                        std::uint64_t next_e, std::uint64_t next_s) {
  LiveState st;
  st.program_id = "prog";
  // Fixed at 3 whatever counts a test uses. A case with two entries therefore expects a correction
  // to 2, and a command that returns early in an empty program leaves the 3 in place.
  st.entry_count = 3;
  st.entry_index = e;
  st.slide_index = s;
  st.slide_count = slide_count;
  st.next_entry_index = next_e;
  st.next_slide_index = next_s;
  // A start other than 0 lets a test tell a kept number (41) from a raised one (42) and from a
  // reset.
  st.seq = 41;
  // Commands that move the cursor do not touch the ids. After a move from entry 0 to entry 2 a
  // table row still expects "id-0" here, and only the sync, relocation and id functions bring the
  // ids up to date.
  st.live_entry_id = "id-" + std::to_string(e);
  st.next_entry_id = "id-" + std::to_string(next_e);
  return st;
}

SongBackground color_background() {
  return {BackgroundKind::color, "#112233", 10, 2, BackgroundFit::contain};
}

SlideTextStyle large_style() {
  SlideTextStyle style;
  style.sizeRem = 6.0f;
  style.textCase = TextCase::uppercase;
  style.uppercase = true;
  return style;
}

// One table row. The start state is edited first, then copied, and the changes are applied to the
// copy to form the expected state, so any field that a row does not mention must come through the
// command unchanged.
struct ReducerCase {
  const char* name;
  Counts counts;
  LiveState start;
  Edit start_edit;  // tweaks of the start state (may be empty)
  LiveCommand command;
  Edit changes;  // what the command changes besides `seq` (may be empty)
};

// Entry 1 has no slides, which separates the two directions: Next from (0, 1) steps over it to (2,
// 0), while Prev from (2, 0) does not look past it and stays.
const Counts kCounts = {2, 0, 3};

// The numbers of program_state read live entry, live slide, slides in the live entry, next entry,
// next slide. So (0, 1, 2, 2, 0) is live on the second of two slides in entry 0, with the first
// slide of entry 2 cued.
std::vector<ReducerCase> reducer_cases() {
  return {
      // Next.
      {"Next steps within the live entry",
       kCounts,
       program_state(0, 0, 2, 0, 1),
       {},
       LiveCommand::Next{},
       [](LiveState& s) {
         // Slide 1 is the last of entry 0 and entry 1 is empty, so the position after it is (2,
         // 0).
         s.slide_index = 1;
         s.next_entry_index = 2;
         s.next_slide_index = 0;
       }},
      {"Next skips an entry without slides and drops scripture and flags", kCounts,
       program_state(0, 1, 2, 2, 0),
       [](LiveState& s) {
         s.blackout = true;
         s.slide_cleared = true;
         // Index 1 is the last of two slides, so Next leaves the run instead of stepping it.
         s.scripture = scripture_run(2, 1);
       },
       LiveCommand::Next{},
       [](LiveState& s) {
         s.entry_index = 2;
         s.slide_index = 0;
         // The slide count follows the live entry: entry 2 has three slides.
         s.slide_count = 3;
         s.next_entry_index = 2;
         s.next_slide_index = 1;
         s.blackout = false;
         s.slide_cleared = false;
         s.scripture.reset();
       }},
      {"Next at the end of the program stays on the last slide and clears flags", kCounts,
       program_state(2, 2, 3, 2, 2),
       [](LiveState& s) {
         s.blackout = true;
         s.slide_cleared = true;
       },
       LiveCommand::Next{},
       [](LiveState& s) {
         // With nothing after (2, 2) the cue is the live position itself, so Next lands where it
         // already is but still shows the slide again by clearing both flags.
         s.blackout = false;
         s.slide_cleared = false;
       }},
      {"Next goes to a cued next position",
       kCounts,
       program_state(0, 0, 2, 2, 1),
       {},
       LiveCommand::Next{},
       [](LiveState& s) {
         // Next obeys the cue, not the slide after the live one: it jumps from (0, 0) to (2, 1)
         // and then cues the natural follower (2, 2).
         s.entry_index = 2;
         s.slide_index = 1;
         s.slide_count = 3;
         s.next_entry_index = 2;
         s.next_slide_index = 2;
       }},
      {"Next within a scripture run steps the run and stops", kCounts, program_state(0, 0, 2, 0, 1),
       [](LiveState& s) {
         // A deliberately wrong entry count. It is still 7 afterwards, which shows that stepping
         // inside a run ends the command before the program position or its counts are refreshed.
         s.entry_count = 7;
         s.scripture = scripture_run(3, 0);
         s.blackout = true;
         s.slide_cleared = true;
       },
       LiveCommand::Next{},
       [](LiveState& s) {
         s.scripture->index = 1;
         s.blackout = false;
         s.slide_cleared = false;
       }},
      {"Next on the last scripture slide leaves the run for the cued slide", kCounts,
       program_state(0, 0, 2, 0, 1), [](LiveState& s) { s.scripture = scripture_run(3, 2); },
       LiveCommand::Next{},
       [](LiveState& s) {
         s.scripture.reset();
         // Leaving the run and moving the program happen in the same command, so one Next goes
         // from the last verse straight to the cued (0, 1).
         s.slide_index = 1;
         s.next_entry_index = 2;
         s.next_slide_index = 0;
       }},
      {"Next in an empty program changes only seq",
       {},
       program_state(0, 1, 2, 2, 0),
       [](LiveState& s) {
         // Neither the blackout nor the finished run is touched when there are no entries: the
         // command gives up before it clears anything.
         s.blackout = true;
         s.scripture = scripture_run(1, 0);
       },
       LiveCommand::Next{},
       {}},
      {"Next with an invalid cued position keeps a finished scripture run", kCounts,
       program_state(0, 0, 2, 5, 0),
       [](LiveState& s) {
         s.entry_count = 9;
         s.scripture = scripture_run(2, 1);
         s.blackout = true;
       },
       LiveCommand::Next{},
       [](LiveState& s) {
         // The cue (5, 0) names no entry, so there is nowhere to go and the run and the blackout
         // stay. The entry count is still corrected from 9, and the bad cue is replaced by the
         // natural (0, 1), so that a further Next can move.
         s.entry_count = 3;
         s.next_entry_index = 0;
         s.next_slide_index = 1;
       }},
      // Prev.
      {"Prev steps back within the live entry",
       kCounts,
       program_state(2, 2, 3, 2, 2),
       {},
       LiveCommand::Prev{},
       [](LiveState& s) {
         // Stepping back makes the slide just left the next one again: live (2, 1), next (2, 2).
         s.slide_index = 1;
         s.next_slide_index = 2;
       }},
      {"Prev stays when the entry before has no slides but clears flags and scripture", kCounts,
       program_state(2, 0, 3, 2, 1),
       [](LiveState& s) {
         s.blackout = true;
         s.slide_cleared = true;
         s.scripture = scripture_run(2, 0);
       },
       LiveCommand::Prev{},
       [](LiveState& s) {
         s.blackout = false;
         s.slide_cleared = false;
         s.scripture.reset();
       }},
      {"Prev goes to the last slide of the entry before",
       {2, 3},
       program_state(1, 0, 3, 1, 1),
       {},
       LiveCommand::Prev{},
       [](LiveState& s) {
         s.entry_count = 2;
         s.entry_index = 0;
         // Going back enters an entry at its end: with two slides in entry 0 the index is 2 - 1 =
         // 1, and the next position is (1, 0), where the cursor came from.
         s.slide_index = 1;
         s.slide_count = 2;
         s.next_entry_index = 1;
         s.next_slide_index = 0;
       }},
      {"Prev on the first slide of the program changes only flags", kCounts,
       program_state(0, 0, 2, 0, 1),
       [](LiveState& s) {
         s.blackout = true;
         s.slide_cleared = true;
       },
       LiveCommand::Prev{},
       [](LiveState& s) {
         s.blackout = false;
         s.slide_cleared = false;
       }},
      {"Prev within a scripture run steps the run and stops", kCounts, program_state(2, 1, 3, 2, 2),
       [](LiveState& s) {
         // As with Next, the wrong count of 7 must survive, because a step within the run ends the
         // command.
         s.entry_count = 7;
         s.scripture = scripture_run(3, 2);
         s.blackout = true;
       },
       LiveCommand::Prev{},
       [](LiveState& s) {
         s.scripture->index = 1;
         s.blackout = false;
       }},
      {"Prev on the first scripture slide leaves the run and steps back", kCounts,
       program_state(2, 1, 3, 2, 2), [](LiveState& s) { s.scripture = scripture_run(3, 0); },
       LiveCommand::Prev{},
       [](LiveState& s) {
         s.scripture.reset();
         // The first verse has nothing before it, so the same Prev also moves the program from (2,
         // 1) to (2, 0).
         s.slide_index = 0;
         s.next_slide_index = 1;
       }},
      {"Prev in an empty program changes only seq",
       {},
       program_state(0, 1, 2, 2, 0),
       [](LiveState& s) { s.blackout = true; },
       LiveCommand::Prev{},
       {}},
      // GoTo.
      {"GoTo a valid position moves there and keeps the media layer cleared", kCounts,
       program_state(0, 0, 2, 0, 1),
       [](LiveState& s) {
         s.blackout = true;
         s.slide_cleared = true;
         // Of everything set here, only this flag and the background override outlast the jump.
         s.media_cleared = true;
         s.scripture = scripture_run(2, 0);
         s.background_override = color_background();
       },
       LiveCommand::GoTo{2, 1},
       [](LiveState& s) {
         s.entry_index = 2;
         s.slide_index = 1;
         s.slide_count = 3;
         s.next_entry_index = 2;
         s.next_slide_index = 2;
         s.blackout = false;
         s.slide_cleared = false;
         s.scripture.reset();
       }},
      {"GoTo an entry without slides is ignored apart from the finish", kCounts,
       program_state(0, 0, 2, 2, 2),
       [](LiveState& s) {
         s.blackout = true;
         s.entry_count = 1;
       },
       LiveCommand::GoTo{1, 0},
       [](LiveState& s) {
         // The finish is the refresh that runs even when the target is refused: the entry count
         // goes from 1 to 3 and the cue (2, 2) becomes the natural (0, 1). The blackout stays on
         // because no slide was shown.
         s.entry_count = 3;
         s.next_entry_index = 0;
         s.next_slide_index = 1;
       }},
      {"GoTo beyond the entry's slides is ignored apart from the finish",
       {3, 4},
       program_state(0, 2, 3, 0, 0),
       {},
       LiveCommand::GoTo{1, 5},
       [](LiveState& s) {
         // Slide 5 is outside the four slides of entry 1, so the cursor stays on (0, 2). That is
         // the last slide of entry 0, which makes (1, 0) the natural next position.
         s.entry_count = 2;
         s.next_entry_index = 1;
         s.next_slide_index = 0;
       }},
      {"GoTo beyond the last entry is ignored and keeps a scripture run",
       kCounts,
       program_state(0, 0, 2, 0, 1),
       [](LiveState& s) { s.scripture = scripture_run(2, 1); },
       LiveCommand::GoTo{3, 0},
       {}},
      {"GoTo in an empty program sets the entry count and next position to 0",
       {},
       program_state(1, 1, 2, 2, 0),
       {},
       LiveCommand::GoTo{0, 0},
       [](LiveState& s) {
         // Unlike Next and Prev, which leave the stale count of 3 in an empty program, GoTo still
         // runs the finish. The live position (1, 1) is not reset.
         s.entry_count = 0;
         s.next_entry_index = 0;
         s.next_slide_index = 0;
       }},
      // SetNext.
      {"SetNext cues a valid position without recomputing it", kCounts,
       program_state(0, 0, 2, 0, 1), [](LiveState& s) { s.entry_count = 1; },
       LiveCommand::SetNext{2, 1},
       [](LiveState& s) {
         s.entry_count = 3;
         // The natural next position would be (0, 1). Recomputing it after this command would wipe
         // out the cue that was just set.
         s.next_entry_index = 2;
         s.next_slide_index = 1;
       }},
      {"SetNext to an invalid position only refreshes the entry count", kCounts,
       program_state(0, 0, 2, 0, 1), [](LiveState& s) { s.entry_count = 1; },
       LiveCommand::SetNext{1, 0}, [](LiveState& s) { s.entry_count = 3; }},
      // Blackout.
      {"Blackout on sets the flag and restores the natural next position",
       kCounts,
       program_state(0, 0, 2, 2, 2),
       {},
       LiveCommand::Blackout{true},
       [](LiveState& s) {
         s.blackout = true;
         // A cue does not outlive a blackout command: (2, 2) is replaced by the position after the
         // live slide.
         s.next_entry_index = 0;
         s.next_slide_index = 1;
       }},
      {"Blackout off clears the flag", kCounts, program_state(0, 0, 2, 0, 1),
       [](LiveState& s) { s.blackout = true; }, LiveCommand::Blackout{false},
       [](LiveState& s) { s.blackout = false; }},
      {"Blackout on while blacked out stays on",
       kCounts,
       program_state(0, 0, 2, 0, 1),
       [](LiveState& s) { s.blackout = true; },
       LiveCommand::Blackout{true},
       {}},
      // ClearLayer.
      {"ClearLayer slide clears the slide layer and drops scripture", kCounts,
       program_state(0, 0, 2, 0, 1), [](LiveState& s) { s.scripture = scripture_run(2, 1); },
       LiveCommand::ClearLayer{LiveLayer::slide},
       [](LiveState& s) {
         // Clearing the slide layer ends the run for good, so clearing is not undone by a later
         // step back into the verses.
         s.slide_cleared = true;
         s.scripture.reset();
       }},
      {"ClearLayer media clears the media layer and keeps scripture", kCounts,
       program_state(0, 0, 2, 0, 1), [](LiveState& s) { s.scripture = scripture_run(2, 1); },
       LiveCommand::ClearLayer{LiveLayer::media}, [](LiveState& s) { s.media_cleared = true; }},
      {"ClearLayer all clears both layers and drops scripture", kCounts,
       program_state(0, 0, 2, 0, 1), [](LiveState& s) { s.scripture = scripture_run(2, 1); },
       LiveCommand::ClearLayer{LiveLayer::all},
       [](LiveState& s) {
         s.slide_cleared = true;
         s.media_cleared = true;
         s.scripture.reset();
       }},
      // Overrides.
      {"SetBackground sets the override and restores the media layer", kCounts,
       program_state(0, 0, 2, 0, 1), [](LiveState& s) { s.media_cleared = true; },
       LiveCommand::SetBackground{color_background()},
       [](LiveState& s) {
         s.background_override = color_background();
         s.media_cleared = false;
       }},
      {"ClearBackground drops the override and restores the media layer", kCounts,
       program_state(0, 0, 2, 0, 1),
       [](LiveState& s) {
         s.media_cleared = true;
         s.background_override = color_background();
       },
       LiveCommand::ClearBackground{},
       [](LiveState& s) {
         s.background_override.reset();
         s.media_cleared = false;
       }},
      {"SetTextStyle sets the override and leaves the layers alone", kCounts,
       program_state(0, 0, 2, 0, 1),
       [](LiveState& s) {
         s.slide_cleared = true;
         s.media_cleared = true;
       },
       LiveCommand::SetTextStyle{large_style()},
       [](LiveState& s) { s.text_override = large_style(); }},
      {"ClearTextStyle drops the override", kCounts, program_state(0, 0, 2, 0, 1),
       [](LiveState& s) { s.text_override = large_style(); }, LiveCommand::ClearTextStyle{},
       [](LiveState& s) { s.text_override.reset(); }},
      // Scripture runs.
      {"ShowScripture brings an index beyond the run to its last slide", kCounts,
       program_state(0, 0, 2, 2, 2),
       [](LiveState& s) {
         s.blackout = true;
         s.slide_cleared = true;
       },
       LiveCommand::ShowScripture{scripture_slides(3), 9, true, 4},
       [](LiveState& s) {
         // Index 9 is past three slides and becomes 2. The program position stays where it is
         // under the run, and only the cue is recomputed, from (2, 2) to (0, 1).
         s.scripture = LiveScripture{scripture_slides(3), 2, true, 4};
         s.blackout = false;
         s.slide_cleared = false;
         s.next_entry_index = 0;
         s.next_slide_index = 1;
       }},
      {"ShowScripture replaces a run that is shown", kCounts, program_state(0, 0, 2, 0, 1),
       [](LiveState& s) { s.scripture = scripture_run(5, 4); },
       LiveCommand::ShowScripture{scripture_slides(2), 1, false, 0},
       [](LiveState& s) {
         // The new run replaces the old one whole; nothing of the earlier index 4 is carried over.
         s.scripture = LiveScripture{scripture_slides(2), 1, false, 0};
       }},
      {"ShowScripture without slides is ignored apart from the finish", kCounts,
       program_state(0, 0, 2, 2, 2),
       [](LiveState& s) {
         s.blackout = true;
         s.entry_count = 0;
       },
       LiveCommand::ShowScripture{{}, 0, false, 2},
       [](LiveState& s) {
         // An empty run cannot be shown, so no run is stored and the blackout stays, but the entry
         // count and the cue are refreshed as for any refused command.
         s.entry_count = 3;
         s.next_entry_index = 0;
         s.next_slide_index = 1;
       }},
      {"ClearScripture drops the run and keeps the flags", kCounts, program_state(0, 0, 2, 0, 1),
       [](LiveState& s) {
         s.scripture = scripture_run(2, 1);
         s.blackout = true;
       },
       LiveCommand::ClearScripture{}, [](LiveState& s) { s.scripture.reset(); }},
      // seq.
      {"seq at its largest value stays there",
       kCounts,
       program_state(0, 0, 2, 0, 1),
       [](LiveState& s) { s.seq = kMax; },
       LiveCommand::ClearScripture{},
       {}},
  };
}

TEST(ApplyLiveCommand, EachCommandChangesTheStateAsTabled) {
  for (auto& c : reducer_cases()) {
    LiveState start = c.start;
    if (c.start_edit) c.start_edit(start);
    LiveState expected = start;
    if (c.changes) c.changes(expected);
    // The sequence number rises by one for each command, refused ones included, but stops at its
    // maximum, where adding 1 would wrap to 0 and make a newer state look older.
    expected.seq = start.seq == kMax ? kMax : start.seq + 1;

    const LiveState before = start;
    const LiveState got = apply_live_command(start, c.command, c.counts);
    EXPECT_EQ(got, expected) << c.name;
    EXPECT_EQ(start, before) << c.name << ": the given state must not change";
    // Passing a temporary copy covers the case where the state is moved in, which must give the
    // same result as passing a named one.
    EXPECT_EQ(apply_live_command(LiveState(start), c.command, c.counts), expected)
        << c.name << " (moved)";
  }
}

// The index follows the order of the alternatives in the variant, so inserting a command in the
// middle would shift the numbers of all later ones.
TEST(ApplyLiveCommand, VariantsKeepTheirContractOrder) {
  EXPECT_EQ(LiveCommand(LiveCommand::Next{}).value.index(), 0u);
  EXPECT_EQ(LiveCommand(LiveCommand::Prev{}).value.index(), 1u);
  EXPECT_EQ(LiveCommand(LiveCommand::GoTo{}).value.index(), 2u);
  EXPECT_EQ(LiveCommand(LiveCommand::SetNext{}).value.index(), 3u);
  EXPECT_EQ(LiveCommand(LiveCommand::Blackout{}).value.index(), 4u);
  EXPECT_EQ(LiveCommand(LiveCommand::ClearLayer{}).value.index(), 5u);
  EXPECT_EQ(LiveCommand(LiveCommand::SetBackground{}).value.index(), 6u);
  EXPECT_EQ(LiveCommand(LiveCommand::ClearBackground{}).value.index(), 7u);
  EXPECT_EQ(LiveCommand(LiveCommand::SetTextStyle{}).value.index(), 8u);
  EXPECT_EQ(LiveCommand(LiveCommand::ClearTextStyle{}).value.index(), 9u);
  EXPECT_EQ(LiveCommand(LiveCommand::ShowScripture{}).value.index(), 10u);
  EXPECT_EQ(LiveCommand(LiveCommand::ClearScripture{}).value.index(), 11u);
  EXPECT_EQ(static_cast<int>(LiveLayer::slide), 0);
  EXPECT_EQ(static_cast<int>(LiveLayer::media), 1);
  EXPECT_EQ(static_cast<int>(LiveLayer::all), 2);
}

TEST(ApplyLiveCommand, DefaultStateHasNothingSet) {
  const LiveState s;
  EXPECT_FALSE(s.program_id || s.background_override || s.text_override || s.scripture ||
               s.live_entry_id || s.next_entry_id);
  EXPECT_FALSE(s.blackout || s.slide_cleared || s.media_cleared);
  // All these fields are unsigned, so small leftovers cannot cancel each other out in the sum.
  EXPECT_EQ(s.entry_count + s.entry_index + s.slide_index + s.slide_count + s.next_entry_index +
                s.next_slide_index + s.seq,
            0u);
}

TEST(ApplyLiveCommand, SetNextThenNextGoesToTheCuedSlide) {
  const Counts counts = {2, 4};
  LiveState s = program_state(0, 0, 2, 0, 1);
  s = apply_live_command(s, LiveCommand::SetNext{1, 0}, counts);
  EXPECT_EQ(s.next_entry_index, 1u);
  EXPECT_EQ(s.next_slide_index, 0u);
  s = apply_live_command(s, LiveCommand::Next{}, counts);
  EXPECT_EQ(s.entry_index, 1u);
  EXPECT_EQ(s.slide_index, 0u);
  EXPECT_EQ(s.slide_count, 4u);
  EXPECT_EQ(s.next_entry_index, 1u);  // the natural next position again
  EXPECT_EQ(s.next_slide_index, 1u);
  // Two commands on top of 41.
  EXPECT_EQ(s.seq, 43u);
}

TEST(ApplyLiveCommand, ScriptureRunShownBeyondItsEndIsLeftByOneNext) {
  const Counts counts = {2, 4};
  LiveState s = program_state(0, 0, 2, 0, 1);
  s = apply_live_command(s, LiveCommand::ShowScripture{scripture_slides(3), 9, false, 2}, counts);
  ASSERT_TRUE(s.scripture);
  EXPECT_EQ(s.scripture->index, 2u);
  // The run was brought to its last slide, index 2, so this one command leaves it and moves the
  // program to the cued (0, 1).
  s = apply_live_command(s, LiveCommand::Next{}, counts);
  EXPECT_FALSE(s.scripture);
  EXPECT_EQ(s.entry_index, 0u);
  EXPECT_EQ(s.slide_index, 1u);
}

TEST(ApplyLiveCommand, OnlyBackgroundCommandsBringTheMediaLayerBack) {
  const Counts counts = {2, 4};
  LiveState s = program_state(0, 0, 2, 0, 1);
  s = apply_live_command(s, LiveCommand::ClearLayer{LiveLayer::media}, counts);
  s = apply_live_command(s, LiveCommand::GoTo{1, 2}, counts);
  s = apply_live_command(s, LiveCommand::Next{}, counts);
  s = apply_live_command(s, LiveCommand::ShowScripture{scripture_slides(1), 0, false, 2}, counts);
  EXPECT_TRUE(s.media_cleared);
  // No override was ever set, yet the command still brings the media layer back.
  s = apply_live_command(s, LiveCommand::ClearBackground{}, counts);
  EXPECT_FALSE(s.media_cleared);
}

TEST(ApplyLiveCommand, StepsThroughAProgramWithEmptyEntriesAndStopsAtItsEnd) {
  // Entries 0, 2 and 3 are empty. The first Next goes to (1, 0), which the sync has cued, then to
  // (1, 1), then over two empty entries to (4, 0), where the last two steps stay.
  const Counts counts = {0, 2, 0, 0, 1};
  LiveState s;
  sync_live_state_to_program(s, "p", std::vector<std::string>{"a", "b", "c", "d", "e"}, counts);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
  for (int i = 0; i < 5; ++i) {
    s = apply_live_command(s, LiveCommand::Next{}, counts);
    seen.emplace_back(s.entry_index, s.slide_index);
  }
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> expected = {
      {1, 0}, {1, 1}, {4, 0}, {4, 0}, {4, 0}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(s.seq, 6u);  // one for the program switch, one per command
}

TEST(RecomputeNextPosition, FollowsTheNextPositionRule) {
  struct Case {
    Counts counts;
    std::uint64_t e, s, next_e, next_s;
  };
  // The rule is the next slide of the live entry, else the first slide of the next entry that has
  // any, else the live position itself. For slide index kMax, a plain index + 1 would wrap to 0
  // and wrongly point back to (0, 0) instead of (1, 0).
  const Case cases[] = {
      {{}, 3, 2, 0, 0},
      {{2, 0, 3}, 0, 0, 0, 1},
      {{2, 0, 3}, 0, 1, 2, 0},
      {{2, 0, 3}, 2, 2, 2, 2},
      {{2, 0, 0}, 0, 1, 0, 1},  // nothing after: the live position itself, no wrap-around
      {{0, 0, 2}, 0, 0, 2, 0},  // live entry without slides
      {{2, 3}, 5, 0, 5, 0},     // live position outside the program
      // Indices far out of range (a damaged row) do not wrap around.
      {{2, 3}, 0, kMax, 1, 0},
      {{2, 3}, kMax, 0, kMax, 0},
  };
  for (const auto& c : cases) {
    LiveState st;
    st.entry_index = c.e;
    st.slide_index = c.s;
    // 77 is not the answer to any case, so a field left unwritten fails the check.
    st.next_entry_index = 77;
    st.next_slide_index = 77;
    recompute_next_position(st, c.counts);
    EXPECT_EQ(st.next_entry_index, c.next_e) << c.e << "," << c.s;
    EXPECT_EQ(st.next_slide_index, c.next_s) << c.e << "," << c.s;
  }
}

TEST(ClampLiveCursor, BringsPositionsIntoTheProgram) {
  struct Case {
    Counts counts;
    std::uint64_t e, s, ne, ns;
    std::uint64_t want_e, want_s, want_count, want_ne, want_ns;
  };
  // Indices past the end go to the last valid one: with counts 2 and 3, (5, 9) becomes (1, 2). The
  // next position is only brought into range, not recomputed.
  const Case cases[] = {
      {{}, 4, 3, 2, 1, 0, 0, 0, 0, 0},
      {{2, 3}, 5, 9, 7, 9, 1, 2, 3, 1, 2},
      {{2, 3}, 0, 1, 1, 2, 0, 1, 2, 1, 2},
      {{2, 0}, 1, 4, 1, 6, 1, 4, 0, 1, 6},  // an entry without slides leaves the slide index alone
      {{2, 3}, 0, kMax, 0, 0, 0, 1, 2, 0, 0},
  };
  for (const auto& c : cases) {
    LiveState st;
    st.entry_index = c.e;
    st.slide_index = c.s;
    st.next_entry_index = c.ne;
    st.next_slide_index = c.ns;
    // Set beforehand to prove that clamping moves positions only and leaves flags and the
    // scripture run alone.
    st.blackout = true;
    st.scripture = scripture_run(1, 0);
    clamp_live_cursor(st, c.counts);
    EXPECT_EQ(st.entry_count, c.counts.size());
    EXPECT_EQ(st.entry_index, c.want_e);
    EXPECT_EQ(st.slide_index, c.want_s);
    EXPECT_EQ(st.slide_count, c.want_count);
    EXPECT_EQ(st.next_entry_index, c.want_ne);
    EXPECT_EQ(st.next_slide_index, c.want_ns);
    EXPECT_TRUE(st.blackout);
    EXPECT_TRUE(st.scripture);
  }
}

// Lines up with kCounts, which makes "b" the entry without slides.
const std::vector<std::string> kIds = {"a", "b", "c"};

TEST(SyncLiveStateToProgram, AnotherProgramStartsFreshWithNothingShown) {
  LiveState s = program_state(2, 1, 3, 2, 2);
  s.blackout = true;
  s.media_cleared = true;
  s.background_override = color_background();
  s.text_override = large_style();
  s.scripture = scripture_run(2, 0);
  sync_live_state_to_program(s, "other", kIds, kCounts);

  // Starting from a default state means that the overrides, the blackout, the cleared media layer
  // and the run must all be gone. Only the sequence number carries on, from 41 to 42.
  LiveState expected;
  expected.program_id = "other";
  expected.entry_count = 3;
  expected.slide_count = 2;
  expected.next_entry_index = 0;
  expected.next_slide_index = 0;  // the first step shows the first slide
  expected.slide_cleared = true;
  expected.seq = 42;
  expected.live_entry_id = "a";
  expected.next_entry_id = "a";
  EXPECT_EQ(s, expected);
}

using Pos = std::pair<std::uint64_t, std::uint64_t>;
Pos live_at(const LiveState& s) { return {s.entry_index, s.slide_index}; }
Pos cued_at(const LiveState& s) { return {s.next_entry_index, s.next_slide_index}; }

TEST(FreshStart, TheFirstNextShowsTheFirstSlideThenStepsOn) {
  LiveState s;
  sync_live_state_to_program(s, "p", std::vector<std::string>{"a", "b"}, Counts{3, 2});
  ASSERT_TRUE(s.slide_cleared);
  s = apply_live_command(s, LiveCommand::Next{}, Counts{3, 2});
  EXPECT_FALSE(s.slide_cleared);
  // The first step lands on (0, 0), the cued position, instead of moving past it to (0, 1).
  EXPECT_EQ(live_at(s), (Pos{0, 0}));
  EXPECT_EQ(cued_at(s), (Pos{0, 1}));
  s = apply_live_command(s, LiveCommand::Next{}, Counts{3, 2});
  EXPECT_EQ(s.slide_index, 1u);
}

TEST(FreshStart, TheFirstSlideStaysCuedThroughCommandsAndRefits) {
  const Counts counts = {3, 2};
  const std::vector<std::string> ids = {"a", "b"};
  LiveState s;
  sync_live_state_to_program(s, "p", ids, counts);
  // Blackout recomputes the next position, which would be (0, 1) once the first slide has been
  // shown. Until then it has to remain (0, 0), or the first Next would skip that slide.
  s = apply_live_command(s, LiveCommand::Blackout{true}, counts);
  s = apply_live_command(s, LiveCommand::SetBackground{color_background()}, counts);
  s = apply_live_command(s, LiveCommand::Blackout{false}, counts);
  EXPECT_EQ(cued_at(s), (Pos{0, 0}));
  // A restart loads the stored state of the same program: still nothing shown, still cued.
  sync_live_state_to_program(s, "p", ids, counts);
  EXPECT_EQ(cued_at(s), (Pos{0, 0}));
  s = apply_live_command(s, LiveCommand::Next{}, counts);
  EXPECT_EQ(live_at(s), (Pos{0, 0}));
  EXPECT_FALSE(s.slide_cleared);
}

TEST(FreshStart, AnEmptyProgramGivenItsFirstEntryCuesItsFirstSlide) {
  LiveState s;
  sync_live_state_to_program(s, "p", {}, {});
  // The refit after the first entry was added (as the engine's refresh does it).
  clamp_live_cursor(s, Counts{4});
  // The clamp has to run first, since it brings the slide count and positions in line with the new
  // entry. The slide layer is still cleared from the sync, so the cue stays on the first slide.
  recompute_next_position(s, Counts{4});
  EXPECT_EQ(cued_at(s), (Pos{0, 0}));
}

TEST(FreshStart, AFirstEntryWithoutSlidesCuesTheFirstEntryThatHasSlides) {
  LiveState empty_first;
  sync_live_state_to_program(empty_first, "p", kIds, Counts{0, 0, 3});
  // The live position is still (0, 0), in an entry that has nothing to show, so the cue looks
  // ahead to the first entry with slides.
  EXPECT_EQ(cued_at(empty_first), (Pos{2, 0}));
  empty_first = apply_live_command(empty_first, LiveCommand::Next{}, Counts{0, 0, 3});
  EXPECT_EQ(live_at(empty_first), (Pos{2, 0}));
}

TEST(FreshStart, AShownFirstSlideThatIsClearedStepsOnAsBefore) {
  const Counts counts = {3};
  LiveState s;
  sync_live_state_to_program(s, "p", std::vector<std::string>{"a"}, counts);
  s = apply_live_command(s, LiveCommand::Next{}, counts);
  s = apply_live_command(s, LiveCommand::ClearLayer{LiveLayer::slide}, counts);
  // The state resembles a fresh start, live on (0, 0) with the slide layer cleared, but here the
  // first slide has been shown, so the cue must go on to (0, 1) and not back to (0, 0).
  EXPECT_EQ(cued_at(s), (Pos{0, 1}));
}

TEST(SyncLiveStateToProgram, AStateWithoutProgramIsResetAndSeqSaturates) {
  LiveState s;
  s.seq = kMax;
  // A stale position that must be gone afterwards: a state without a program id counts as
  // belonging to another program.
  s.entry_index = 2;
  sync_live_state_to_program(s, "p", kIds, kCounts);
  EXPECT_EQ(s.program_id, "p");
  EXPECT_EQ(s.seq, kMax);
  EXPECT_EQ(s.entry_index, 0u);
  EXPECT_TRUE(s.slide_cleared);
}

TEST(SyncLiveStateToProgram, TheSameProgramFindsItsEntriesAgainById) {
  // Stored at (0, 1) on "b", next cued on "c"; the program now reads c, x, b.
  LiveState s = program_state(0, 1, 3, 1, 0);
  s.live_entry_id = "b";
  s.next_entry_id = "c";
  s.text_override = large_style();
  // "b" moves from index 0 to 2 and keeps its slide index 1, which is valid among its three
  // slides, so the same slide stays live.
  sync_live_state_to_program(s, "prog", std::vector<std::string>{"c", "x", "b"}, Counts{1, 1, 3});
  EXPECT_EQ(s.entry_index, 2u);
  EXPECT_EQ(s.slide_index, 1u);
  EXPECT_EQ(s.slide_count, 3u);
  EXPECT_EQ(s.next_entry_index, 2u);  // the cued position is replaced by the natural one
  EXPECT_EQ(s.next_slide_index, 2u);
  EXPECT_EQ(s.entry_count, 3u);
  EXPECT_EQ(s.live_entry_id, "b");
  EXPECT_EQ(s.next_entry_id, "b");
  EXPECT_FALSE(s.slide_cleared);
  // Refitting the same program does not count as a step, unlike a switch to another program.
  EXPECT_EQ(s.seq, 41u);
  EXPECT_EQ(s.text_override, large_style());
}

TEST(SyncLiveStateToProgram, ALiveEntryThatIsGoneClearsTheSlideAndIsClamped) {
  LiveState s = program_state(2, 2, 3, 2, 2);
  s.scripture = scripture_run(2, 0);
  sync_live_state_to_program(s, "prog", std::vector<std::string>{"a", "b"}, Counts{2, 4});
  EXPECT_TRUE(s.slide_cleared);
  EXPECT_FALSE(s.scripture);
  // Index 2 is past the two remaining entries and is clamped to 1, where slide 2 of 4 is valid.
  // The slide layer is cleared because that entry is not the one that was on air.
  EXPECT_EQ(s.entry_index, 1u);
  EXPECT_EQ(s.slide_index, 2u);
  EXPECT_EQ(s.next_entry_index, 1u);
  EXPECT_EQ(s.next_slide_index, 3u);
  EXPECT_EQ(s.live_entry_id, "b");
}

TEST(SyncLiveStateToProgram, ALiveEntryWithoutSlidesClearsTheSlideLayer) {
  LiveState s = program_state(1, 0, 0, 2, 0);
  s.live_entry_id = "b";
  s.scripture = scripture_run(2, 0);
  // The id "b" is found, but its entry has no slides in kCounts, so finding it is not enough to
  // keep the slide layer on.
  sync_live_state_to_program(s, "prog", kIds, kCounts);
  EXPECT_TRUE(s.slide_cleared);
  EXPECT_FALSE(s.scripture);
  EXPECT_EQ(s.next_entry_index, 2u);
  EXPECT_EQ(s.next_slide_index, 0u);
}

TEST(SyncLiveStateToProgram, AnEmptyProgramZeroesPositionsAndKeepsEntryIds) {
  LiveState s = program_state(2, 1, 3, 2, 2);
  s.scripture = scripture_run(2, 0);
  sync_live_state_to_program(s, "prog", {}, {});
  EXPECT_EQ(s.entry_count, 0u);
  EXPECT_EQ(s.entry_index + s.slide_index + s.slide_count + s.next_entry_index + s.next_slide_index,
            0u);
  EXPECT_TRUE(s.slide_cleared);
  EXPECT_FALSE(s.scripture);
  // The sync keeps both ids when there are no entries to take new ones from, whereas
  // set_live_entry_ids with an empty list drops them.
  EXPECT_EQ(s.live_entry_id, "id-2");
  EXPECT_EQ(s.next_entry_id, "id-2");
}

TEST(FindLiveEntryById, MovesToFoundEntriesAndClearsAMissingLiveEntry) {
  LiveState s = program_state(0, 0, 2, 0, 1);
  s.live_entry_id = "c";
  s.next_entry_id = "b";
  find_live_entry_by_id(s, kIds);
  EXPECT_EQ(s.entry_index, 2u);
  EXPECT_EQ(s.next_entry_index, 1u);
  EXPECT_FALSE(s.slide_cleared);

  LiveState gone = program_state(1, 0, 2, 1, 1);
  gone.live_entry_id = "zz";
  gone.next_entry_id = "zz";
  gone.scripture = scripture_run(2, 0);
  find_live_entry_by_id(gone, kIds);
  // A missing id leaves the index where it was. The function gets no slide counts, so bringing
  // positions into range is left to clamp_live_cursor.
  EXPECT_EQ(gone.entry_index, 1u);
  EXPECT_EQ(gone.next_entry_index, 1u);
  EXPECT_TRUE(gone.slide_cleared);
  EXPECT_FALSE(gone.scripture);

  LiveState empty_list = program_state(1, 0, 2, 1, 1);
  find_live_entry_by_id(empty_list, {});
  EXPECT_TRUE(empty_list.slide_cleared);

  LiveState no_ids = program_state(1, 0, 2, 1, 1);
  no_ids.live_entry_id.reset();
  no_ids.next_entry_id.reset();
  // Without a stored id there is nothing to look for, so even an empty list does not count as
  // losing the live entry.
  find_live_entry_by_id(no_ids, {});
  EXPECT_FALSE(no_ids.slide_cleared);
}

TEST(FindLiveEntryById, MatchesIdsExactlyWithCase) {
  LiveState s = program_state(0, 0, 2, 0, 1);
  // Differs from "b" in case only, and is treated as an entry that is gone.
  s.live_entry_id = "B";
  find_live_entry_by_id(s, kIds);
  EXPECT_TRUE(s.slide_cleared);
  EXPECT_EQ(s.entry_index, 0u);
}

TEST(RelocateLiveCursor, FollowsMovedEntriesById) {
  LiveState s = program_state(0, 1, 2, 2, 0);
  s.live_entry_id = "a";
  s.next_entry_id = "c";
  relocate_live_cursor(s, kIds, std::vector<std::string>{"c", "b", "a"});
  EXPECT_EQ(s.entry_index, 2u);
  EXPECT_EQ(s.next_entry_index, 0u);
  EXPECT_FALSE(s.slide_cleared);
  EXPECT_EQ(s.live_entry_id, "a");
  EXPECT_EQ(s.next_entry_id, "c");
}

TEST(RelocateLiveCursor, WithoutStoredIdsUsesTheOldIdAtThePosition) {
  LiveState s = program_state(1, 0, 2, 2, 0);
  s.live_entry_id.reset();
  s.next_entry_id.reset();
  // Positions 1 and 2 of the old list give "b" and "c" as the ids to follow. They are found at 0
  // and 1 in the new list and are stored from then on.
  relocate_live_cursor(s, kIds, std::vector<std::string>{"b", "c", "a"});
  EXPECT_EQ(s.entry_index, 0u);
  EXPECT_EQ(s.next_entry_index, 1u);
  EXPECT_EQ(s.live_entry_id, "b");
  EXPECT_EQ(s.next_entry_id, "c");
}

TEST(RelocateLiveCursor, ARemovedLiveEntryClearsTheSlideAndTheNextIndexStays) {
  LiveState s = program_state(1, 0, 2, 2, 0);
  s.live_entry_id = "b";
  s.next_entry_id = "gone";
  s.scripture = scripture_run(2, 1);
  relocate_live_cursor(s, kIds, std::vector<std::string>{"a", "c"});
  EXPECT_TRUE(s.slide_cleared);
  EXPECT_FALSE(s.scripture);
  EXPECT_EQ(s.entry_index, 1u);
  // Index 2 is past the new list of two. Relocation does not clamp, so clamp_live_cursor has to
  // follow before the position is used.
  EXPECT_EQ(s.next_entry_index, 2u);
  EXPECT_EQ(s.live_entry_id, "c");  // taken again from the new list by position
  EXPECT_FALSE(s.next_entry_id);    // position 2 is outside the new list
}

TEST(RelocateLiveCursor, NoKeyLeavesThePositionAlone) {
  LiveState s = program_state(5, 0, 2, 6, 0);
  s.live_entry_id.reset();
  s.next_entry_id.reset();
  // Positions 5 and 6 are outside the old list too, so no id can be derived and nothing is treated
  // as removed.
  relocate_live_cursor(s, kIds, {});
  EXPECT_EQ(s.entry_index, 5u);
  EXPECT_FALSE(s.slide_cleared);
}

TEST(ApplyRemovedEntries, SortsDeduplicatesAndRemovesFromTheHighestDown) {
  LiveState s = program_state(4, 0, 2, 1, 0);
  s.live_entry_id = "live";
  s.next_entry_id = "next";
  // Without the repeated 3, removing 3 moves the live index from 4 to 3 and removing 1 moves it to
  // 2. In ascending order, removing 1 first would put the live entry at 3, and the following 3
  // would then be taken for the live entry itself.
  apply_removed_entries(s, {3, 1, 3});
  EXPECT_EQ(s.entry_index, 2u);
  EXPECT_EQ(s.live_entry_id, "live");
  EXPECT_FALSE(s.next_entry_id);
  EXPECT_EQ(s.next_entry_index, 1u);
  EXPECT_FALSE(s.slide_cleared);
  EXPECT_EQ(s.seq, 41u);
}

TEST(ApplyRemovedEntries, RemovingTheLiveEntryClearsItsSlideAndId) {
  LiveState s = program_state(2, 1, 3, 2, 2);
  s.scripture = scripture_run(2, 0);
  apply_removed_entry(s, 2);
  // The index now stands for whatever entry moved into the gap, so the slide and the id must go,
  // or the wrong entry would appear to be on air.
  EXPECT_EQ(s.entry_index, 2u);
  EXPECT_TRUE(s.slide_cleared);
  EXPECT_FALSE(s.scripture);
  EXPECT_FALSE(s.live_entry_id);
  EXPECT_FALSE(s.next_entry_id);
  apply_removed_entry(s, 5);  // after both positions: nothing moves
  EXPECT_EQ(s.entry_index, 2u);
  EXPECT_EQ(s.next_entry_index, 2u);
}

TEST(LiveRefit, RemovingEntriesBeforeTheLiveOneKeepsItOnAir) {
  // The live engine's re-fit after entries changed: removed positions,
  // relocation, clamp, next-position rule, entry ids.
  const std::vector<std::string> old_ids = {"a", "b", "c", "d"};
  const std::vector<std::string> new_ids = {"a", "d"};
  const Counts new_counts = {2, 3};
  LiveState s = program_state(3, 1, 3, 3, 2);
  s.live_entry_id = "d";
  s.next_entry_id = "d";
  // Two removals before the live entry take index 3 to 1, and relocation then finds "d" at that
  // same index.
  apply_removed_entries(s, {1, 2});
  relocate_live_cursor(s, old_ids, new_ids);
  clamp_live_cursor(s, new_counts);
  // Needs the clamped live position, and set_live_entry_ids comes last because it reads both final
  // positions.
  recompute_next_position(s, new_counts);
  set_live_entry_ids(s, new_ids);
  EXPECT_EQ(s.entry_index, 1u);
  EXPECT_EQ(s.slide_index, 1u);
  EXPECT_EQ(s.slide_count, 3u);
  EXPECT_EQ(s.next_entry_index, 1u);
  EXPECT_EQ(s.next_slide_index, 2u);
  EXPECT_EQ(s.entry_count, 2u);
  EXPECT_FALSE(s.slide_cleared);
  EXPECT_EQ(s.live_entry_id, "d");
}

TEST(LiveRefit, RemovingTheLiveEntryLeavesTheSlideCleared) {
  const std::vector<std::string> old_ids = {"a", "b", "c"};
  const std::vector<std::string> new_ids = {"a", "c"};
  const Counts new_counts = {2, 3};
  LiveState s = program_state(1, 2, 4, 1, 3);
  s.live_entry_id = "b";
  s.next_entry_id = "b";
  apply_removed_entries(s, {1});
  // The removal dropped the ids, so relocation falls back to the old id at position 1, "b", which
  // the new list lacks. The index therefore stays at 1.
  relocate_live_cursor(s, old_ids, new_ids);
  clamp_live_cursor(s, new_counts);
  recompute_next_position(s, new_counts);
  set_live_entry_ids(s, new_ids);
  EXPECT_TRUE(s.slide_cleared);
  EXPECT_EQ(s.entry_index, 1u);
  EXPECT_EQ(s.slide_index, 2u);
  EXPECT_EQ(s.next_entry_index, 1u);
  // Slide 2 is the last of the last entry, so the next position is the live one.
  EXPECT_EQ(s.next_slide_index, 2u);
  EXPECT_EQ(s.live_entry_id, "c");
}

TEST(SetLiveEntryIds, TakesTheIdsAtBothPositionsOrNone) {
  LiveState s = program_state(2, 0, 3, 3, 0);
  set_live_entry_ids(s, kIds);
  EXPECT_EQ(s.live_entry_id, "c");
  // Position 3 is outside the three ids, so the old id is dropped, not kept.
  EXPECT_FALSE(s.next_entry_id);
  set_live_entry_ids(s, {});
  EXPECT_FALSE(s.live_entry_id);
  EXPECT_FALSE(s.next_entry_id);
}

}  // namespace
}  // namespace velto::core
