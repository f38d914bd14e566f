// Command payload records: reading a live_command request from the page's
// argument text, and writing a live snapshot of a 40-entry program (the two
// steps every press of "next" pays for). Target: at most 20 µs for both.
#include <benchmark/benchmark.h>

#include <string>

#include "velto/app/protocol/live_requests.hpp"
#include "velto/app/protocol/live_views.hpp"
#include "velto/app/protocol/request_args.hpp"

namespace {

using namespace velto::app::protocol;

// The outer object holds one argument, "request", and that key is the name handed to
// parse_request. Both benchmarks that parse it dereference the results without a test, so the text
// must stay valid JSON in the shape of a LiveCommandRequest.
constexpr const char* kArgs =
    R"({"request":{"command":{"type":"go_to","entry_index":12,"slide_index":3}}})";

// Builds the input once, ahead of the timed loops, so that only the writing is measured. The
// indexes must agree with the lists filled below: entry 12 of 40 is live at slide 3 of 8, and
// slide 4 of the same entry comes next.
LiveSnapshotView snapshot_of_40_entries() {
  LiveSnapshotView s;
  s.state.programId = "0193a1b2-7c4d-7e5f-8a9b-0c1d2e3f4a5b";
  s.state.entryCount = 40;
  s.state.entryIndex = 12;
  s.state.slideIndex = 3;
  s.state.slideCount = 8;
  s.state.nextEntryIndex = 12;
  s.state.nextSlideIndex = 4;
  s.state.seq = 1234;
  s.programId = *s.state.programId;
  s.programTitle = "Sunday Service";
  // Counting from 10 keeps the suffix at two digits (10 to 49), so each id has the 36 characters
  // of a UUID and is distinct.
  for (int i = 0; i < 40; ++i) {
    s.entries.push_back(
        ProgramEntryView{"0193a1b2-7c4d-7e5f-8a9b-0c1d2e3f4a" + std::to_string(10 + i), i,
                         "0193a1b2-7c4d-7e5f-8a9b-0c1d2e3f5b" + std::to_string(10 + i),
                         "Amazing Grace " + std::to_string(i), std::string("John Newton"), 8});
  }
  // Four groups of two slides make the 8 slides that slideCount and the flat list below count.
  for (int g = 0; g < 4; ++g) {
    s.cues.presentationGroups.push_back(
        SlideGroupView{"g" + std::to_string(g),
                       "Verse " + std::to_string(g + 1),
                       "#B45309",
                       {"Amazing grace how sweet the sound\nThat saved a wretch like me",
                        "I once was lost but now am found\nWas blind but now I see"}});
  }
  for (std::uint64_t i = 0; i < 8; ++i) {
    PresentationSlideView v;
    v.flatIndex = i;
    v.text = "Amazing grace how sweet the sound\nThat saved a wretch like me";
    v.groupName = "Verse 1";
    v.groupColor = "#B45309";
    // With two slides to a group, flat slide 5 is slide 1 of group 2, both counted from zero.
    v.lyricGroupIndex = i / 2;
    v.lyricSlideIndex = i % 2;
    s.cues.flatSlides.push_back(std::move(v));
  }
  // Flat slides 3 and 4 are slideIndex and nextSlideIndex; 3 / 2 = 1 and 4 / 2 = 2 give the second
  // and third groups, hence "Verse 2" and "Verse 3".
  s.cues.liveText = s.cues.flatSlides[3].text;
  s.cues.liveGroup = "Verse 2";
  s.cues.nextText = s.cues.flatSlides[4].text;
  s.cues.nextGroup = "Verse 3";
  s.background = EffectiveBackgroundView{SongBackgroundPayload{velto::core::default_background()},
                                         std::nullopt, std::nullopt, "void"};
  s.textStyle =
      EffectiveTextStyleView{text_style_payload(velto::core::default_text_style()), "default"};
  StageOverlayView logo;
  logo.id = "o1";
  logo.name = "Logo Overlay";
  logo.kind = "image";
  logo.enabled = true;
  logo.xPct = 85;
  logo.yPct = 5;
  logo.wPct = 10;
  logo.hPct = 10;
  logo.opacity = 100;
  s.overlays.push_back(logo);
  return s;
}

void BM_DecodeLiveCommandRequest(benchmark::State& state) {
  for (auto _ : state) {
    auto value = velto::json::parse_value(kArgs);
    // The parsed value is moved into the body and is gone afterwards, so every pass has to parse
    // the text again and the JSON parsing counts in the time.
    auto request =
        parse_request<LiveCommandRequest>("live_command", "request", InvokeBody{std::move(*value)});
    auto command = to_live_command(request->command);
    benchmark::DoNotOptimize(command);
  }
}
BENCHMARK(BM_DecodeLiveCommandRequest);

void BM_WriteLiveSnapshot40Entries(benchmark::State& state) {
  const auto snapshot = snapshot_of_40_entries();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = live_snapshot_json(snapshot);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteLiveSnapshot40Entries);

// The request is parsed but not turned into a command, so this time leaves out the to_live_command
// step of the decoding benchmark. Nor does the request change the snapshot: each pass writes the
// same one.
void BM_LiveCommandRoundTrip(benchmark::State& state) {
  const auto snapshot = snapshot_of_40_entries();
  for (auto _ : state) {
    auto value = velto::json::parse_value(kArgs);
    auto request =
        parse_request<LiveCommandRequest>("live_command", "request", InvokeBody{std::move(*value)});
    benchmark::DoNotOptimize(request);
    std::string text = live_snapshot_json(snapshot);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_LiveCommandRoundTrip);

}  // namespace

BENCHMARK_MAIN();
