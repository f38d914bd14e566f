#include "velto/core/live.hpp"

#include <algorithm>
#include <limits>

namespace velto::core {
namespace {

using Counts = std::span<const std::uint64_t>;

// One below `count`, 0 for 0: `i < last_index(n)` is `i + 1 < n` without
// wrapping at the u64 maximum (an index read back from a damaged row can be
// that large).
std::uint64_t last_index(std::uint64_t count) { return count == 0 ? 0 : count - 1; }

bool is_valid_position(Counts counts, std::uint64_t entry, std::uint64_t slide) {
  return entry < counts.size() && slide < counts[entry];
}

// Puts (entry, slide) on screen. REQUIRES: the position is valid.
// The media layer, the overrides, the program and the entry ids stay.
void move_to(LiveState& state, Counts counts, std::uint64_t entry, std::uint64_t slide) {
  state.scripture.reset();
  state.entry_index = entry;
  state.slide_index = slide;
  state.slide_count = counts[entry];
  state.blackout = false;
  state.slide_cleared = false;
}

// What most commands end with: the entry count as given and the natural
// next position from the (new) live position.
void finish(LiveState& state, Counts counts) {
  state.entry_count = counts.size();
  recompute_next_position(state, counts);
}

void clamp_positions(LiveState& state, Counts counts) {
  const std::uint64_t last = counts.size() - 1;
  state.entry_index = std::min(state.entry_index, last);
  state.next_entry_index = std::min(state.next_entry_index, last);

  state.slide_count = counts[state.entry_index];
  if (state.slide_count != 0 && state.slide_index >= state.slide_count) {
    state.slide_index = state.slide_count - 1;
  }
  const std::uint64_t next_count = counts[state.next_entry_index];
  if (next_count != 0 && state.next_slide_index >= next_count) {
    state.next_slide_index = next_count - 1;
  }
}

void clear_live_slide(LiveState& state) {
  state.slide_cleared = true;
  state.scripture.reset();
}

std::optional<std::uint64_t> find_id(std::span<const std::string> ids, const std::string& id) {
  const auto it = std::find(ids.begin(), ids.end(), id);
  if (it == ids.end()) return std::nullopt;
  return static_cast<std::uint64_t>(it - ids.begin());
}

void step_next(LiveState& state, Counts counts) {
  if (state.scripture && state.scripture->index < last_index(state.scripture->slides.size())) {
    state.scripture->index += 1;
    state.blackout = false;
    state.slide_cleared = false;
    return;
  }
  if (counts.empty()) return;
  if (is_valid_position(counts, state.next_entry_index, state.next_slide_index)) {
    move_to(state, counts, state.next_entry_index, state.next_slide_index);
  }
  // Without a valid cued position a scripture run at its last slide stays.
  finish(state, counts);
}

void step_prev(LiveState& state, Counts counts) {
  if (state.scripture && state.scripture->index > 0) {
    state.scripture->index -= 1;
    state.blackout = false;
    state.slide_cleared = false;
    return;
  }
  if (counts.empty()) return;
  state.scripture.reset();
  state.blackout = false;
  state.slide_cleared = false;
  if (state.slide_index > 0) {
    state.slide_index -= 1;
  } else if (state.entry_index > 0 && state.entry_index - 1 < counts.size() &&
             counts[state.entry_index - 1] > 0) {
    // Only the entry immediately before is looked at; an empty one stops the step.
    state.entry_index -= 1;
    state.slide_count = counts[state.entry_index];
    state.slide_index = state.slide_count - 1;
  }
  finish(state, counts);
}

void show_scripture(LiveState& state, const LiveCommand::ShowScripture& command) {
  if (command.slides.empty()) return;
  LiveScripture run;
  run.slides = command.slides;
  run.index = std::min<std::uint64_t>(command.index, command.slides.size() - 1);
  run.reference_at_bottom = command.reference_at_bottom;
  run.font_size = command.font_size;
  state.scripture = std::move(run);
  state.blackout = false;
  state.slide_cleared = false;
}

void clear_layer(LiveState& state, LiveLayer layer) {
  switch (layer) {
    case LiveLayer::slide: clear_live_slide(state); break;
    case LiveLayer::media: state.media_cleared = true; break;
    case LiveLayer::all:
      clear_live_slide(state);
      state.media_cleared = true;
      break;
  }
}

// A copy of `state` without its scripture run. The structured binding stops
// compiling when LiveState gains a field, so that none is forgotten here.
LiveState copy_without_scripture(const LiveState& state) {
  const auto& [program_id, entry_count, entry_index, slide_index, slide_count, next_entry_index,
               next_slide_index, blackout, slide_cleared, media_cleared, background_override,
               text_override, scripture, seq, live_entry_id, next_entry_id] = state;
  (void)scripture;
  return LiveState{
      program_id,          entry_count,      entry_index,  slide_index,   slide_count,
      next_entry_index,    next_slide_index, blackout,     slide_cleared, media_cleared,
      background_override, text_override,    std::nullopt, seq,           live_entry_id,
      next_entry_id};
}

// True when `command` drops or replaces any scripture run, whatever the state.
bool discards_scripture(const LiveCommand& command, Counts counts) {
  if (const auto* show = std::get_if<LiveCommand::ShowScripture>(&command.value))
    return !show->slides.empty();
  if (const auto* go_to = std::get_if<LiveCommand::GoTo>(&command.value)) {
    return is_valid_position(counts, go_to->entry_index, go_to->slide_index);
  }
  if (const auto* clear = std::get_if<LiveCommand::ClearLayer>(&command.value)) {
    return clear->layer != LiveLayer::media;
  }
  return std::holds_alternative<LiveCommand::ClearScripture>(command.value);
}

}  // namespace

LiveState apply_live_command(const LiveState& state, const LiveCommand& command, Counts counts) {
  // Copying a scripture run costs more than the rest of the state; skip it
  // when the command is about to drop it anyway.
  if (state.scripture && discards_scripture(command, counts)) {
    return apply_live_command(copy_without_scripture(state), command, counts);
  }
  return apply_live_command(LiveState(state), command, counts);
}

LiveState apply_live_command(LiveState&& state, const LiveCommand& command, Counts counts) {
  LiveState next = std::move(state);
  if (next.seq != std::numeric_limits<std::uint64_t>::max()) next.seq += 1;

  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, LiveCommand::Next>) {
          step_next(next, counts);
        } else if constexpr (std::is_same_v<C, LiveCommand::Prev>) {
          step_prev(next, counts);
        } else if constexpr (std::is_same_v<C, LiveCommand::GoTo>) {
          if (is_valid_position(counts, c.entry_index, c.slide_index)) {
            move_to(next, counts, c.entry_index, c.slide_index);
          }
          finish(next, counts);
        } else if constexpr (std::is_same_v<C, LiveCommand::SetNext>) {
          // A cued position holds until the next finish replaces it.
          if (is_valid_position(counts, c.entry_index, c.slide_index)) {
            next.next_entry_index = c.entry_index;
            next.next_slide_index = c.slide_index;
          }
          next.entry_count = counts.size();
        } else if constexpr (std::is_same_v<C, LiveCommand::Blackout>) {
          next.blackout = c.on;
          finish(next, counts);
        } else if constexpr (std::is_same_v<C, LiveCommand::ClearLayer>) {
          clear_layer(next, c.layer);
          finish(next, counts);
        } else if constexpr (std::is_same_v<C, LiveCommand::SetBackground>) {
          next.background_override = c.background;
          next.media_cleared = false;
          finish(next, counts);
        } else if constexpr (std::is_same_v<C, LiveCommand::ClearBackground>) {
          next.background_override.reset();
          next.media_cleared = false;
          finish(next, counts);
        } else if constexpr (std::is_same_v<C, LiveCommand::SetTextStyle>) {
          next.text_override = c.style;
          finish(next, counts);
        } else if constexpr (std::is_same_v<C, LiveCommand::ClearTextStyle>) {
          next.text_override.reset();
          finish(next, counts);
        } else if constexpr (std::is_same_v<C, LiveCommand::ShowScripture>) {
          show_scripture(next, c);
          finish(next, counts);
        } else if constexpr (std::is_same_v<C, LiveCommand::ClearScripture>) {
          next.scripture.reset();
          finish(next, counts);
        }
      },
      command.value);
  return next;
}

void recompute_next_position(LiveState& state, Counts counts) {
  const std::uint64_t n = counts.size();
  const std::uint64_t e = state.entry_index;
  const std::uint64_t s = state.slide_index;
  if (n == 0) {
    state.next_entry_index = 0;
    state.next_slide_index = 0;
    return;
  }
  // Nothing on screen at the program's first slide, cued there (a program just loaded starts
  // so): the cue stays, and the first step shows that slide instead of skipping past it.
  if (state.slide_cleared && !state.scripture && e == 0 && s == 0 && state.next_entry_index == 0 &&
      state.next_slide_index == 0 && counts[0] > 0) {
    return;
  }
  if (e >= n) {
    // A live position outside the program (not yet clamped) has no successor.
    state.next_entry_index = e;
    state.next_slide_index = s;
    return;
  }
  if (s < last_index(counts[e])) {
    state.next_entry_index = e;
    state.next_slide_index = s + 1;
    return;
  }
  // Entries with no slides are skipped; there is no wrap-around.
  for (std::uint64_t i = e + 1; i < n; ++i) {
    if (counts[i] > 0) {
      state.next_entry_index = i;
      state.next_slide_index = 0;
      return;
    }
  }
  state.next_entry_index = e;
  state.next_slide_index = s;
}

void clamp_live_cursor(LiveState& state, Counts counts) {
  state.entry_count = counts.size();
  if (counts.empty()) {
    state.entry_index = 0;
    state.slide_index = 0;
    state.slide_count = 0;
    state.next_entry_index = 0;
    state.next_slide_index = 0;
    return;
  }
  clamp_positions(state, counts);
}

void sync_live_state_to_program(LiveState& state, const std::string& program_id,
                                std::span<const std::string> entry_ids, Counts counts) {
  if (state.program_id != program_id) {
    // Another program starts with nothing shown until the operator moves.
    const std::uint64_t seq = state.seq;
    state = LiveState{};
    state.slide_cleared = true;
    state.seq = seq == std::numeric_limits<std::uint64_t>::max() ? seq : seq + 1;
  } else {
    find_live_entry_by_id(state, entry_ids);
  }
  state.program_id = program_id;
  clamp_live_cursor(state, counts);
  if (counts.empty()) {
    clear_live_slide(state);
    return;
  }
  if (counts[state.entry_index] == 0) clear_live_slide(state);
  recompute_next_position(state, counts);
  set_live_entry_ids(state, entry_ids);
}

void find_live_entry_by_id(LiveState& state, std::span<const std::string> entry_ids) {
  if (state.live_entry_id) {
    if (const auto found = find_id(entry_ids, *state.live_entry_id)) {
      state.entry_index = *found;
    } else {
      // The index stays; the caller clamps it.
      clear_live_slide(state);
    }
  }
  if (state.next_entry_id && !entry_ids.empty()) {
    if (const auto found = find_id(entry_ids, *state.next_entry_id))
      state.next_entry_index = *found;
  }
}

void relocate_live_cursor(LiveState& state, std::span<const std::string> old_ids,
                          std::span<const std::string> new_ids) {
  std::optional<std::string> live_key = state.live_entry_id;
  if (!live_key && state.entry_index < old_ids.size()) live_key = old_ids[state.entry_index];
  if (live_key) {
    if (const auto found = find_id(new_ids, *live_key)) {
      state.entry_index = *found;
    } else {
      clear_live_slide(state);
    }
  }

  std::optional<std::string> next_key = state.next_entry_id;
  if (!next_key && state.next_entry_index < old_ids.size())
    next_key = old_ids[state.next_entry_index];
  if (next_key) {
    if (const auto found = find_id(new_ids, *next_key)) state.next_entry_index = *found;
  }

  set_live_entry_ids(state, new_ids);
}

void apply_removed_entries(LiveState& state, std::vector<std::uint64_t> positions) {
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  // Highest first, so that a removal does not shift the positions still to come.
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) apply_removed_entry(state, *it);
}

void apply_removed_entry(LiveState& state, std::uint64_t position) {
  if (position == state.entry_index) {
    clear_live_slide(state);
    state.live_entry_id.reset();
  } else if (position < state.entry_index) {
    state.entry_index -= 1;
  }
  if (position == state.next_entry_index) {
    state.next_entry_id.reset();
  } else if (position < state.next_entry_index) {
    state.next_entry_index -= 1;
  }
}

void set_live_entry_ids(LiveState& state, std::span<const std::string> entry_ids) {
  state.live_entry_id.reset();
  state.next_entry_id.reset();
  if (state.entry_index < entry_ids.size()) state.live_entry_id = entry_ids[state.entry_index];
  if (state.next_entry_index < entry_ids.size()) {
    state.next_entry_id = entry_ids[state.next_entry_index];
  }
}

}  // namespace velto::core
