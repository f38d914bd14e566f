// LiveState: what the live output shows (program, live and next positions,
// blackout and cleared layers, the operator's overrides, a scripture run and
// a change counter), the LiveCommand changes an operator makes to it, and the
// pure reducer and fitting helpers the live engine applies to it.
//
// Slide counts: one count per program entry, in entry order; a count of 0 is
// an entry with no slides. A position (e, s) is valid when e < counts.size()
// and s < counts[e].
//
// Thread-safety: plain values and pure functions; no function here reads a
// database or takes a lock. The live engine serialises calls on its state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "velto/core/background.hpp"
#include "velto/core/scripture_layout.hpp"
#include "velto/core/text_style.hpp"

namespace velto::core {

// A scripture run shown instead of the live slide. Lives in memory only.
struct LiveScripture {
  std::vector<ScriptureSlide> slides;  // never empty
  std::uint64_t index = 0;             // slide on screen; < slides.size() when set by ShowScripture
  bool reference_at_bottom = false;    // reference label below the text, else above
  std::uint8_t font_size = 2;          // size class 0..4, smallest to largest

  friend bool operator==(const LiveScripture&, const LiveScripture&) = default;
};

// The live output. The default value is the state used when nothing is
// stored: no program, every number 0, every flag off.
//
// Stored in the live-state row: everything but `entry_count`, `slide_count`
// and `scripture`, which are rebuilt (counts) or lost (scripture) on load.
struct LiveState {
  std::optional<std::string> program_id;
  std::uint64_t entry_count = 0;  // entries of the program, as last given
  std::uint64_t entry_index = 0;
  std::uint64_t slide_index = 0;
  std::uint64_t slide_count = 0;  // slides of the live entry
  std::uint64_t next_entry_index = 0;
  std::uint64_t next_slide_index = 0;
  bool blackout = false;
  bool slide_cleared = false;  // slide (text) layer
  bool media_cleared = false;  // background (media) layer
  std::optional<SongBackground> background_override;
  std::optional<SlideTextStyle> text_override;
  std::optional<LiveScripture> scripture;
  std::uint64_t seq = 0;                     // rises with every change, saturating; never decreases
  std::optional<std::string> live_entry_id;  // id at entry_index when last saved
  std::optional<std::string> next_entry_id;  // id at next_entry_index when last saved

  friend bool operator==(const LiveState&, const LiveState&) = default;
};

// The layer a ClearLayer command blanks.
enum class LiveLayer : std::uint8_t { slide = 0, media = 1, all = 2 };

// One operator change to the live output. The alternatives are held in this
// order and `value.index()` is the command's number (0 Next … 11
// ClearScripture); the live engine and the LAN remote build commands by it.
struct LiveCommand {
  struct Next {
    friend bool operator==(const Next&, const Next&) = default;
  };
  struct Prev {
    friend bool operator==(const Prev&, const Prev&) = default;
  };
  struct GoTo {
    std::uint64_t entry_index = 0;
    std::uint64_t slide_index = 0;
    friend bool operator==(const GoTo&, const GoTo&) = default;
  };
  struct SetNext {
    std::uint64_t entry_index = 0;
    std::uint64_t slide_index = 0;
    friend bool operator==(const SetNext&, const SetNext&) = default;
  };
  struct Blackout {
    bool on = false;
    friend bool operator==(const Blackout&, const Blackout&) = default;
  };
  struct ClearLayer {
    LiveLayer layer = LiveLayer::slide;
    friend bool operator==(const ClearLayer&, const ClearLayer&) = default;
  };
  struct SetBackground {
    SongBackground background;
    friend bool operator==(const SetBackground&, const SetBackground&) = default;
  };
  struct ClearBackground {
    friend bool operator==(const ClearBackground&, const ClearBackground&) = default;
  };
  struct SetTextStyle {
    SlideTextStyle style;
    friend bool operator==(const SetTextStyle&, const SetTextStyle&) = default;
  };
  struct ClearTextStyle {
    friend bool operator==(const ClearTextStyle&, const ClearTextStyle&) = default;
  };
  struct ShowScripture {
    std::vector<ScriptureSlide> slides;
    std::uint64_t index = 0;
    bool reference_at_bottom = false;
    std::uint8_t font_size = 2;
    friend bool operator==(const ShowScripture&, const ShowScripture&) = default;
  };
  struct ClearScripture {
    friend bool operator==(const ClearScripture&, const ClearScripture&) = default;
  };

  using Variant =
      std::variant<Next, Prev, GoTo, SetNext, Blackout, ClearLayer, SetBackground, ClearBackground,
                   SetTextStyle, ClearTextStyle, ShowScripture, ClearScripture>;

  Variant value;

  LiveCommand() = default;
  template <class T, std::enable_if_t<std::is_constructible_v<Variant, T&&> &&
                                          !std::is_same_v<std::decay_t<T>, LiveCommand>,
                                      int> = 0>
  // NOLINTNEXTLINE(google-explicit-constructor): any one command converts by design
  LiveCommand(T&& command) : value(std::forward<T>(command)) {}

  friend bool operator==(const LiveCommand&, const LiveCommand&) = default;
};

// The state after `command`, given the slide count of every program entry.
// `seq` rises by one (saturating) for every command, also one that changes
// nothing else. Never fails; a command that does not apply (an invalid
// position, an empty scripture list, stepping in an empty program) leaves
// the rest of the state as it was, apart from the refreshed entry count and
// next position where the command finishes with them.
LiveState apply_live_command(const LiveState& state, const LiveCommand& command,
                             std::span<const std::uint64_t> counts);
// The same, reusing `state`'s storage (saves copying a scripture run).
LiveState apply_live_command(LiveState&& state, const LiveCommand& command,
                             std::span<const std::uint64_t> counts);

// The next-position rule: from the live position (e, s), the next slide of
// the live entry, else slide 0 of the first later entry that has slides,
// else the live position itself (no wrap-around); (0, 0) with no entries.
// One exception: with the slide layer cleared at (0, 0) and (0, 0) cued, the
// cue stays, so the first step after a program is loaded shows its first
// slide. Sets next_entry_index and next_slide_index.
void recompute_next_position(LiveState& state, std::span<const std::uint64_t> counts);

// Brings entry_count, slide_count and both positions into the program's
// range. With a live (or next) entry of 0 slides its slide index is left
// alone. Does not recompute the next position.
void clamp_live_cursor(LiveState& state, std::span<const std::uint64_t> counts);

// Fits a stored state to a program that was just loaded. Another (or no)
// program resets the state to a fresh start with nothing shown and raises
// `seq`; the same program finds its live and next entries again by id.
// Then clamps, recomputes the next position and takes the entry ids.
void sync_live_state_to_program(LiveState& state, const std::string& program_id,
                                std::span<const std::string> entry_ids,
                                std::span<const std::uint64_t> counts);

// Finds the live and next entries again by their stored ids. A live entry
// that is gone clears the slide layer and drops the scripture run.
void find_live_entry_by_id(LiveState& state, std::span<const std::string> entry_ids);

// Follows the live and next entries from the old entry order to the new one
// (by stored id, else by the id at their old position), then takes the ids.
void relocate_live_cursor(LiveState& state, std::span<const std::string> old_ids,
                          std::span<const std::string> new_ids);

// Shifts the live and next positions for removed entries (positions in the
// program before the removal, in any order, duplicates allowed).
void apply_removed_entries(LiveState& state, std::vector<std::uint64_t> positions);
void apply_removed_entry(LiveState& state, std::uint64_t position);

// live_entry_id / next_entry_id := the ids at entry_index / next_entry_index,
// none when the index is outside the list.
void set_live_entry_ids(LiveState& state, std::span<const std::string> entry_ids);

}  // namespace velto::core
