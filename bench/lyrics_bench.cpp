// Parsing and re-slicing the largest lyrics a song may hold (20,000 characters).
#include <benchmark/benchmark.h>

#include <string>

#include "velto/core/auto_slice.hpp"
#include "velto/core/lyrics.hpp"

namespace {

// Builds one long song from six repeated lines and times the lyrics parser and the slicer on it.
// Each benchmark makes its text once, before the timed loop, so only the call and the release of
// its result are measured. Throughput is reported in bytes, not characters, which matters when
// comparing the English and Cyrillic runs.
const char* const kEnglishLines[] = {
    "Amazing grace how sweet the sound",     "That saved a wretch like me",
    "I once was lost but now am found",      "Was blind but now I see",
    "Through many dangers toils and snares", "I have already come",
};

// Two-byte letters and no-break spaces take the Unicode paths of trimming.
const char* const kRussianLines[] = {
    ("\u0414\u0438\u0432\u043d\u0430\u044f "
     "\u0431\u043b\u0430\u0433\u043e\u0434\u0430\u0442\u044c\u00a0"),
    "\u00a0\u041a\u0430\u043a \u0441\u043b\u0430\u0434\u043e\u043a \u0437\u0432\u0443\u043a",
    "\u042f \u0431\u044b\u043b \u043f\u043e\u0442\u0435\u0440\u044f\u043d",
    "\u041d\u043e \u0432\u043e\u0437\u0432\u0440\u0430\u0449\u0451\u043d",
    "\u0411\u044b\u043b \u0441\u043b\u0435\u043f\u0021",
    "\u0422\u0435\u043f\u0435\u0440\u044c \u044f \u0437\u0440\u044e",
};

// A song of labelled stanzas, cut to exactly 20,000 characters.
std::string largest_song(const char* const (&lines)[6]) {
  static const char* const kHeaders[] = {"[Verse 1]", "[Chorus]",  "[Pre-Chorus]",
                                         "[Bridge]",  "[Verse 2]", "[Tag]"};
  std::string song;
  for (int stanza = 0; song.size() < 20000; ++stanza) {
    song += kHeaders[stanza % 6];
    song += '\n';
    for (int line = 0; line < 8; ++line) {
      // Each stanza starts one line further on: stanza 2 begins with lines[2], and its sixth line
      // is lines[(2 + 5) % 6], lines[1].
      song += lines[(stanza + line) % 6];
      // A blank line after the fourth line divides the stanza into two blocks of four.
      song += line == 3 ? "\n\n" : "\n";
    }
    song += '\n';
  }
  // Cut to 20,000 characters (not bytes), ending in a letter.
  std::size_t chars = 0;
  std::size_t end = 0;
  while (end < song.size() && chars < 19999) {
    // Steps over a whole UTF-8 character: the first byte here, then the continuation bytes, whose
    // top two bits are 10. For D0 94 `end` moves by two and `chars` by one, so the cut cannot
    // split a letter.
    ++end;
    while (end < song.size() && (static_cast<unsigned char>(song[end]) & 0xc0) == 0x80) ++end;
    ++chars;
  }
  song.resize(end);
  // Takes the place left by the limit of 19,999: the English text, one byte per character, ends at
  // 20,000.
  song += 'x';
  return song;
}

void BM_ParseLyricsLargestSong(benchmark::State& state) {
  const std::string song = largest_song(kEnglishLines);
  for (auto _ : state) {
    // The second argument takes the registered values 1, 4 and 12 in turn.
    auto groups = velto::core::parse_lyrics(song, static_cast<std::size_t>(state.range(0)));
    benchmark::DoNotOptimize(groups);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * song.size()));
}
BENCHMARK(BM_ParseLyricsLargestSong)->Arg(1)->Arg(4)->Arg(12)->Unit(benchmark::kMicrosecond);

// Uses the fixed argument 4, so its counterpart is the English run with Arg(4).
void BM_ParseLyricsLargestSongCyrillic(benchmark::State& state) {
  const std::string song = largest_song(kRussianLines);
  for (auto _ : state) {
    auto groups = velto::core::parse_lyrics(song, 4);
    benchmark::DoNotOptimize(groups);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * song.size()));
}
BENCHMARK(BM_ParseLyricsLargestSongCyrillic)->Unit(benchmark::kMicrosecond);

void BM_AutoSliceLargestSong(benchmark::State& state) {
  const std::string song = largest_song(kEnglishLines);
  for (auto _ : state) {
    auto sliced = velto::core::auto_slice_lyrics(song, 2);
    benchmark::DoNotOptimize(sliced);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * song.size()));
}
BENCHMARK(BM_AutoSliceLargestSong)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
