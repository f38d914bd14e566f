/*
 * Saves a deck of custom slides for the console, handing the request to the same saver that
 * bible_add_to_playlist uses.
 */
#include "velto/app/commands/custom_slide_commands.hpp"

#include <utility>

#include "velto/app/presentation/custom_slides.hpp"

namespace velto::app::commands {

TextResult<protocol::SongSummaryView> custom_slide_save(AppState& state,
                                                        protocol::CustomSlideSaveRequest request) {
  // The slides are moved out of the request, which this function owns because it takes it by
  // value.
  return save_custom_slide_deck(state.db, state.workspace_id, request.id, request.title,
                                std::move(request.slides));
}

// --- Custom slide decks ---
std::span<const CommandRow> custom_slide_commands() {
  using protocol::CustomSlideSaveRequest;
  static const CommandRow rows[] = {
      command<Route::kSync, &custom_slide_save, StateArg, Request<CustomSlideSaveRequest>>(
          "custom_slide_save", kOperator, ChangeNotice::kData),
  };
  return rows;
}

}  // namespace velto::app::commands
