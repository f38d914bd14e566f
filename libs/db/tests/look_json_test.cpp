#include "velto/db/look_json.hpp"

#include <gtest/gtest.h>

namespace velto::db {
namespace {

constexpr std::string_view kDefaultBackground = R"({"kind":"preset","ref":"void","dim":0,"blur":0,"fit":"cover"})";
constexpr std::string_view kDefaultStyle =
    R"({"fontId":"inter","sizeRem":4.5,"weight":400,"color":"#edeff4","align":"center","lineHeight":1.1,)"
    R"("letterSpacingEm":0.0,"uppercase":false,"textCase":"as_typed","shadowEnabled":true,"shadowBlurPx":12,)"
    R"("shadowColor":"#000000","outlineEnabled":false,"outlineWidthPx":2,"outlineColor":"#000000",)"
    R"("glowEnabled":false,"glowBlurPx":16,"glowColor":"#ffffff","boxEnabled":false,"boxColor":"#000000",)"
    R"("boxOpacity":0.45,"boxPaddingRem":0.75})";

TEST(LookJson, DefaultBackgroundWritesExactTextAndReadsBack) {
  EXPECT_EQ(serialize_song_background(core::default_background()), kDefaultBackground);
  auto back = deserialize_song_background(kDefaultBackground);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, core::default_background());
}

TEST(LookJson, DefaultTextStyleWritesExactTextAndReadsBack) {
  EXPECT_EQ(serialize_text_style(core::default_text_style()), kDefaultStyle);
  auto back = deserialize_text_style(kDefaultStyle);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, core::default_text_style());
}

TEST(LookJson, EmptyObjectMissesKindAtColumnTwo) {
  auto r = deserialize_song_background("{}");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "missing field `kind` at line 1 column 2");
}

}  // namespace
}  // namespace velto::db
