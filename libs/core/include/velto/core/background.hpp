// SongBackground: what lies behind the text of a slide, with its enumerations,
// default and the small parsing and clamping rules used where stored text and
// numbers turn into a background.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velto::core {

enum class BackgroundKind : std::uint8_t { preset = 0, color = 1, media = 2 };
enum class BackgroundFit : std::uint8_t { cover = 0, contain = 1 };

struct SongBackground {
  BackgroundKind kind = BackgroundKind::preset;
  std::string ref = "void";
  std::uint8_t dim = 0;   // 0..80 where stored by the app; the JSON form admits 0..255
  std::uint8_t blur = 0;  // 0..24 likewise
  BackgroundFit fit = BackgroundFit::cover;

  friend bool operator==(const SongBackground&, const SongBackground&) = default;
};

inline constexpr std::uint8_t kMaxBackgroundDim = 80;
inline constexpr std::uint8_t kMaxBackgroundBlur = 24;

SongBackground default_background();

std::uint8_t clamp_background_dim(std::int64_t value);
std::uint8_t clamp_background_blur(std::int64_t value);

// Exact byte comparison; any other text gives the first value (preset / cover).
BackgroundKind background_kind_from_str(std::string_view text);
BackgroundFit background_fit_from_str(std::string_view text);

std::string_view to_string(BackgroundKind kind);
std::string_view to_string(BackgroundFit fit);

}  // namespace velto::core
