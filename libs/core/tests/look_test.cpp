/*
 * Pins how the look settings treat input they cannot take as it is: numbers are clamped and
 * unknown words become a default value. The tests call free functions directly and share no state.
 */
#include <gtest/gtest.h>

#include "velto/core/background.hpp"
#include "velto/core/text_style.hpp"

namespace velto::core {
namespace {

TEST(Background, ClampsDimAndBlurToTheirLimits) {
  struct Case {
    std::int64_t in;
    std::uint8_t dim;
    std::uint8_t blur;
  };
  // 300 shows that dim is clamped before it is narrowed to a byte: narrowed first it would turn
  // into 44 and pass as a valid dim instead of giving 80.
  const Case cases[] = {{-5, 0, 0},   {0, 0, 0},    {24, 24, 24}, {25, 25, 24},
                        {80, 80, 24}, {81, 80, 24}, {300, 80, 24}};
  for (const auto& c : cases) {
    EXPECT_EQ(clamp_background_dim(c.in), c.dim) << c.in;
    EXPECT_EQ(clamp_background_blur(c.in), c.blur) << c.in;
  }
}

TEST(Background, ParsersCompareBytesExactlyAndFallBackToFirstValue) {
  EXPECT_EQ(background_kind_from_str("color"), BackgroundKind::color);
  EXPECT_EQ(background_kind_from_str("media"), BackgroundKind::media);
  // No case folding or trimming takes place, so these near misses fall back just as the empty text
  // does.
  EXPECT_EQ(background_kind_from_str("Color"), BackgroundKind::preset);
  EXPECT_EQ(background_kind_from_str(" color"), BackgroundKind::preset);
  EXPECT_EQ(background_kind_from_str(""), BackgroundKind::preset);
  EXPECT_EQ(background_fit_from_str("contain"), BackgroundFit::contain);
  EXPECT_EQ(background_fit_from_str("cover"), BackgroundFit::cover);
  EXPECT_EQ(background_fit_from_str("fill"), BackgroundFit::cover);
  EXPECT_EQ(background_fit_from_str(""), BackgroundFit::cover);
}

TEST(TextStyle, DefaultHasOnlyTheShadowEffectOn) {
  const auto s = default_text_style();
  EXPECT_TRUE(s.shadowEnabled);
  EXPECT_EQ(s.shadowBlurPx, 12);
  EXPECT_FALSE(s.outlineEnabled);
  EXPECT_FALSE(s.glowEnabled);
  EXPECT_FALSE(s.boxEnabled);
  // Compared exactly, without tolerance, so the default must equal the float 1.1f itself.
  EXPECT_EQ(s.lineHeight, 1.1f);
  EXPECT_EQ(s.textCase, TextCase::as_typed);
}

}  // namespace
}  // namespace velto::core
