/*
 * Supplies the default background, limits dim and blur values, and converts kinds and fits to and
 * from text without ever reporting an error.
 */
#include "velto/core/background.hpp"

namespace velto::core {

SongBackground default_background() { return SongBackground{}; }

// The value is compared at 64 bits before it is narrowed, so -1 gives 0 and does not wrap to 255.
std::uint8_t clamp_background_dim(std::int64_t value) {
  if (value < 0) return 0;
  if (value > kMaxBackgroundDim) return kMaxBackgroundDim;
  return static_cast<std::uint8_t>(value);
}

std::uint8_t clamp_background_blur(std::int64_t value) {
  if (value < 0) return 0;
  if (value > kMaxBackgroundBlur) return kMaxBackgroundBlur;
  return static_cast<std::uint8_t>(value);
}

BackgroundKind background_kind_from_str(std::string_view text) {
  if (text == "color") return BackgroundKind::color;
  if (text == "media") return BackgroundKind::media;
  // Any other text, including the empty string and "Color", reads as preset, since matching is
  // exact.
  return BackgroundKind::preset;
}

BackgroundFit background_fit_from_str(std::string_view text) {
  return text == "contain" ? BackgroundFit::contain : BackgroundFit::cover;
}

std::string_view to_string(BackgroundKind kind) {
  switch (kind) {
    case BackgroundKind::color: return "color";
    case BackgroundKind::media: return "media";
    case BackgroundKind::preset: break;
  }
  return "preset";
}

std::string_view to_string(BackgroundFit fit) {
  return fit == BackgroundFit::contain ? "contain" : "cover";
}

}  // namespace velto::core
