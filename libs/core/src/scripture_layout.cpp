#include "velto/core/scripture_layout.hpp"

#include <cstddef>
#include <string>

namespace velto::core {
namespace {

// A packed slide holds verses while the sum of their costs stays at most this.
constexpr std::size_t kPackedSlideBudget = 260;
// Added to each verse's byte length: room for its number and the joining space.
constexpr std::size_t kVerseOverhead = 4;

// "{book} {chapter}:{verse}" or "{book} {chapter}:{first}-{last}".
std::string reference_label(const ScriptureVerse& first, const ScriptureVerse& last) {
  std::string label = first.book_name;
  label += ' ';
  label += std::to_string(first.chapter);
  label += ':';
  label += std::to_string(first.verse);
  if (last.verse != first.verse) {
    label += '-';
    label += std::to_string(last.verse);
  }
  return label;
}

// Each verse as "{number} {text}", joined by single spaces.
std::string numbered_text(const ScriptureVerse* begin, const ScriptureVerse* end) {
  std::string text;
  for (const ScriptureVerse* v = begin; v != end; ++v) {
    if (v != begin) text += ' ';
    text += std::to_string(v->verse);
    text += ' ';
    text += v->text;
  }
  return text;
}

// The slide of a packed run: a lone verse keeps its text without a number.
ScriptureSlide packed_slide(const ScriptureVerse* begin, const ScriptureVerse* end,
                            std::string_view translation) {
  std::string text = end - begin == 1 ? begin->text : numbered_text(begin, end);
  return ScriptureSlide{reference_label(*begin, *(end - 1)), std::move(text),
                        std::string(translation)};
}

}  // namespace

std::vector<ScriptureSlide> layout_scripture_slides(const std::vector<ScriptureVerse>& verses,
                                                    std::string_view translation,
                                                    std::uint8_t mode) {
  std::vector<ScriptureSlide> slides;
  if (verses.empty()) return slides;
  const ScriptureVerse* const first = verses.data();
  const ScriptureVerse* const last = first + verses.size();

  if (mode == kScripturePacked) {
    const ScriptureVerse* run = first;
    std::size_t size = 0;
    for (const ScriptureVerse* v = first; v != last; ++v) {
      const std::size_t cost = v->text.size() + kVerseOverhead;
      if (v != run && size + cost > kPackedSlideBudget) {
        slides.push_back(packed_slide(run, v, translation));
        run = v;
        size = 0;
      }
      size += cost;
    }
    slides.push_back(packed_slide(run, last, translation));
    return slides;
  }

  if (mode == kScriptureOnePerSlide) {
    slides.reserve(verses.size());
    for (const ScriptureVerse& v : verses) {
      slides.push_back(ScriptureSlide{reference_label(v, v), v.text, std::string(translation)});
    }
    return slides;
  }

  slides.push_back(ScriptureSlide{reference_label(*first, *(last - 1)), numbered_text(first, last),
                                  std::string(translation)});
  return slides;
}

}  // namespace velto::core
