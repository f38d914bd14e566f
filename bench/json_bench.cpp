// Reading and writing the stored text style (text mode), and the tree-mode
// road for comparison.
#include <benchmark/benchmark.h>

#include <string>

#include "velto/db/look_json.hpp"
#include "velto/json/json.hpp"

namespace {

const std::string& style_text() {
  // Serialized once on the first call. The benchmarks fetch the text before their loops, so this
  // work is not timed.
  static const std::string text =
      velto::db::serialize_text_style(velto::core::default_text_style());
  return text;
}

// The same style with its keys reversed, an extra nested key and white space.
const std::string& busy_style_text() {
  static const std::string text = [] {
    std::string t = velto::db::serialize_text_style_indented(velto::core::default_text_style());
    // Goes in right behind the opening brace, and its closing comma joins it to the first key of
    // the style. That needs a text that starts with "{" and has at least one key. The other keys
    // keep the order in which the serializer wrote them.
    t.insert(1, "\n  \"extra\": {\"a\": [1, 2, {\"b\": \"c\"}], \"d\": null},");
    return t;
  }();
  return text;
}

void BM_ReadTextStyle(benchmark::State& state) {
  const std::string& text = style_text();
  for (auto _ : state) {
    auto style = velto::db::deserialize_text_style(text);
    benchmark::DoNotOptimize(style);
  }
  // Reports bytes per second, which makes the compact and the indented text comparable although
  // their lengths differ.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadTextStyle);

void BM_ReadTextStyleIndentedWithExtraKey(benchmark::State& state) {
  const std::string& text = busy_style_text();
  for (auto _ : state) {
    auto style = velto::db::deserialize_text_style(text);
    benchmark::DoNotOptimize(style);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadTextStyleIndentedWithExtraKey);

void BM_WriteTextStyle(benchmark::State& state) {
  const velto::core::SlideTextStyle style = velto::core::default_text_style();
  for (auto _ : state) {
    std::string text = velto::db::serialize_text_style(style);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_WriteTextStyle);

void BM_WriteTextStyleIndented(benchmark::State& state) {
  const velto::core::SlideTextStyle style = velto::core::default_text_style();
  for (auto _ : state) {
    std::string text = velto::db::serialize_text_style_indented(style, 1);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_WriteTextStyleIndented);

// Reads the same text as BM_ReadTextStyle, so the difference between the two is the cost of
// building a value tree first and filling the style from it.
void BM_ReadTextStyleThroughTree(benchmark::State& state) {
  const std::string& text = style_text();
  for (auto _ : state) {
    auto value = velto::json::parse_value(text);
    auto style = velto::json::from_value<velto::core::SlideTextStyle>(*value);
    benchmark::DoNotOptimize(style);
  }
}
BENCHMARK(BM_ReadTextStyleThroughTree);

void BM_ReadSongBackground(benchmark::State& state) {
  // Serialized before the loop, so the time is that of reading alone.
  const std::string text = velto::db::serialize_song_background(velto::core::default_background());
  for (auto _ : state) {
    auto background = velto::db::deserialize_song_background(text);
    benchmark::DoNotOptimize(background);
  }
}
BENCHMARK(BM_ReadSongBackground);

void BM_SkipDeepExtraValue(benchmark::State& state) {
  // The extra key "x" stands between "kind" and "ref", so the reader has to get past its whole
  // value to reach the rest of the fields.
  std::string text = R"({"kind":"preset","x":)";
  // Opens as many arrays as the argument says, and the next line closes them: an argument of 2
  // gives "[[]]".
  text.append(static_cast<std::size_t>(state.range(0)), '[');
  text.append(static_cast<std::size_t>(state.range(0)), ']');
  text += R"(,"ref":"void","dim":0,"blur":0,"fit":"cover"})";
  for (auto _ : state) {
    auto background = velto::db::deserialize_song_background(text);
    benchmark::DoNotOptimize(background);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
// Two depths a factor of 100 apart show how the cost grows. A similar byte rate for both means
// time in proportion to the length; a much lower one at 100,000 means it grows faster.
BENCHMARK(BM_SkipDeepExtraValue)->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
