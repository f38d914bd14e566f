/*
 * Turns lyric text with bracketed header lines into named, coloured groups of slides. parse_lyrics
 * checks the length, normalizes line endings and scans the lines once, tracking the open group as
 * a byte range. Each finished range goes to push_lyrics_group, which cuts it with
 * chunk_lines_into_slides and takes the kind and colour from the group's name. One constant table,
 * indexed by the kind's enum value, serves the text and colour lookups.
 */
#include "velto/core/lyrics.hpp"

#include <algorithm>
#include <array>

#include "velto/core/auto_slice.hpp"
#include "velto/core/unicode_text.hpp"

namespace velto::core {
namespace {

struct KindInfo {
  std::string_view text;
  std::string_view color;
};

// Row order must match the enumerator values of SlideGroupKind: info indexes by the enum, and
// slide_group_kind_from_str casts a row number back to it.
constexpr std::array<KindInfo, 10> kKinds = {{
    {"intro", "#D97706"},
    {"verse", "#B45309"},
    {"prechorus", "#FBBF24"},
    {"chorus", "#FF5C93"},
    {"bridge", "#C084FC"},
    {"tag", "#9AA4B5"},
    {"outro", "#7C8799"},
    {"scripture", "#E0C28A"},
    {"media", "#A16207"},
    {"blank", "#4A5262"},
}};

// Kept as the only slide of a media or blank group that has no text.
constexpr std::string_view kZeroWidthSpace = "\u200B";

constexpr std::string_view kDefaultGroupName = "Verse 1";
constexpr std::string_view kUnnamedHeaderName = "Section";

const KindInfo& info(SlideGroupKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

// Keeps a caller's value in 1-12: 0 becomes 1 and 40 becomes 12.
std::size_t clamp_lines_per_slide(std::size_t n) { return std::clamp<std::size_t>(n, 1, 12); }

// The length test comes first because front and back need a non-empty view. The line is not
// trimmed, so a space before "[" or after "]" makes it ordinary text.
bool is_header_line(std::string_view line) {
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// Finishes one group: its body (the group's lines joined by "\n") is cut into
// slides; a group without slides is dropped, except that a media or blank group
// keeps one zero-width slide.
void push_lyrics_group(std::string_view name, std::string_view body,
                       std::vector<ParsedGroup>& groups, std::size_t lines_per_slide) {
  std::vector<std::string> slides = chunk_lines_into_slides(body, lines_per_slide);
  const std::optional<SlideGroupKind> kind = group_kind_from_name(name);
  if (slides.empty() && (kind == SlideGroupKind::media || kind == SlideGroupKind::blank)) {
    slides.emplace_back(kZeroWidthSpace);
  }
  if (slides.empty()) return;
  ParsedGroup group;
  group.name.assign(name);
  group.color.assign(kind ? info(*kind).color : kDefaultGroupColor);
  group.kind = kind;
  group.slides = std::move(slides);
  groups.push_back(std::move(group));
}

}  // namespace

std::string_view to_string(SlideGroupKind kind) { return info(kind).text; }

// Matches the table text exactly, case included, unlike group_kind_from_name.
std::optional<SlideGroupKind> slide_group_kind_from_str(std::string_view text) {
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (kKinds[i].text == text) return static_cast<SlideGroupKind>(i);
  }
  return std::nullopt;
}

std::string_view slide_group_kind_color(SlideGroupKind kind) { return info(kind).color; }

// Ignores case and outer white space and looks at the start of the name, so " Chorus 2" is a
// chorus.
std::optional<SlideGroupKind> group_kind_from_name(std::string_view name) {
  const std::string lower = to_lower(trim_white_space(name));
  const std::string_view s = lower;
  if (s.starts_with("intro")) return SlideGroupKind::intro;
  if (s.starts_with("pre-chorus")) return SlideGroupKind::prechorus;
  if (s.starts_with("prechorus")) return SlideGroupKind::prechorus;
  if (s.starts_with("chorus")) return SlideGroupKind::chorus;
  if (s.starts_with("bridge")) return SlideGroupKind::bridge;
  if (s.starts_with("tag")) return SlideGroupKind::tag;
  if (s.starts_with("outro")) return SlideGroupKind::outro;
  if (s.starts_with("verse")) return SlideGroupKind::verse;
  // Matched anywhere in the name, but only after the prefixes have failed: "Tag scripture" is a
  // tag, "My scripture" is scripture.
  if (s.find("scripture") != std::string_view::npos) return SlideGroupKind::scripture;
  return std::nullopt;
}

std::string_view group_color_for_kind(std::string_view name) {
  const std::optional<SlideGroupKind> kind = group_kind_from_name(name);
  return kind ? info(*kind).color : kDefaultGroupColor;
}

// An empty line forces a new slide, and each block between such breaks is cut on its own: five
// lines at 2 per slide give 2, 2 and 1. Expects "\n" line endings.
std::vector<std::string> chunk_lines_into_slides(std::string_view text,
                                                 std::size_t lines_per_slide) {
  const std::size_t n = std::max<std::size_t>(lines_per_slide, 1);
  std::vector<std::string> slides;
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (true) {
    const std::size_t split = text.find("\n\n", pos);
    const std::size_t piece_end = split == std::string_view::npos ? text.size() : split;
    // With three newlines in a row the block starts with the third one; trimming removes it. Inner
    // lines keep their indentation.
    const std::string_view piece = trim_white_space(text.substr(pos, piece_end - pos));
    if (!piece.empty()) {
      lines.clear();
      std::size_t line_pos = 0;
      while (line_pos <= piece.size()) {
        const std::size_t nl = piece.find('\n', line_pos);
        const std::size_t line_end = nl == std::string_view::npos ? piece.size() : nl;
        const std::string_view line = piece.substr(line_pos, line_end - line_pos);
        // A line of only spaces does not match "\n\n", so it is dropped here without breaking the
        // slide.
        if (!is_blank(line)) lines.push_back(line);
        if (nl == std::string_view::npos) break;
        line_pos = nl + 1;
      }
      for (std::size_t i = 0; i < lines.size(); i += n) {
        std::string slide;
        const std::size_t last = std::min(lines.size(), i + n);
        for (std::size_t j = i; j < last; ++j) {
          if (j > i) slide.push_back('\n');
          slide.append(lines[j]);
        }
        slides.push_back(std::move(slide));
      }
    }
    // Must come before the step below, since npos + 2 would wrap round to 1 and scan the text
    // again.
    if (split == std::string_view::npos) break;
    pos = split + 2;
  }
  return slides;
}

CoreResult<std::vector<ParsedGroup>> parse_lyrics(std::string_view text,
                                                  std::size_t lines_per_slide) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return unexpected(CoreError::validation("lyrics must not be empty"));
  // Counts characters of the trimmed text, not bytes, so surrounding blank lines do not use up the
  // limit.
  if (count_chars(trimmed) > kMaxLyricsChars) {
    return unexpected(CoreError::validation("lyrics must be at most 20000 characters"));
  }
  const std::size_t n = clamp_lines_per_slide(lines_per_slide);

  std::string normalized_storage;
  // Views the caller's text directly unless "\r\n" forces a copy; the storage is declared first so
  // that it outlives the view and the ranges taken from it.
  std::string_view normalized = text;
  if (text.find("\r\n") != std::string_view::npos) {
    normalized_storage = normalize_line_endings(text);
    normalized = normalized_storage;
  }

  // The lines of the open group are consecutive in `normalized`, so the group's
  // lines joined by "\n" are the range [body_begin, body_end).
  std::vector<ParsedGroup> groups;
  bool open = false;
  std::string name;
  // npos means the open group has no line yet; body_end has no meaning until this is set.
  std::size_t body_begin = std::string_view::npos;
  std::size_t body_end = 0;
  const auto body = [&]() {
    return body_begin == std::string_view::npos
               ? std::string_view()
               : normalized.substr(body_begin, body_end - body_begin);
  };

  std::size_t pos = 0;
  while (pos < normalized.size()) {
    const std::size_t nl = normalized.find('\n', pos);
    const std::size_t end = nl == std::string_view::npos ? normalized.size() : nl;
    const std::string_view line = normalized.substr(pos, end - pos);
    if (is_header_line(line)) {
      // A header closes the group before it, whose range still ends at the last line above the
      // header.
      if (open) push_lyrics_group(name, body(), groups, n);
      const std::string_view label = trim_white_space(line.substr(1, line.size() - 2));
      name.assign(label.empty() ? kUnnamedHeaderName : label);
      open = true;
      body_begin = std::string_view::npos;
    } else if (!open) {
      // Text ahead of the first header opens a default group; blank lines before it are skipped.
      if (!is_blank(line)) {
        open = true;
        name.assign(kDefaultGroupName);
        body_begin = pos;
        body_end = end;
      }
    } else {
      // Blank lines extend the range too, which preserves the "\n\n" breaks that
      // chunk_lines_into_slides splits on.
      if (body_begin == std::string_view::npos) body_begin = pos;
      body_end = end;
    }
    // After a last line without a newline this is one past the size, which ends the loop.
    pos = end + 1;
  }
  // The last group has no following header to close it.
  if (open) push_lyrics_group(name, body(), groups, n);

  if (groups.empty()) {
    // Only header lines (and blank ones): the whole text becomes one verse.
    std::vector<std::string> slides = chunk_lines_into_slides(normalized, n);
    if (slides.empty()) return unexpected(CoreError::validation("lyrics must not be empty"));
    // With at least 2 lines per slide, "[Intro]\n[Chorus]" ends up here as one "Verse 1" slide
    // that shows both bracketed lines.
    ParsedGroup group;
    group.name.assign(kDefaultGroupName);
    group.color.assign(info(SlideGroupKind::verse).color);
    group.kind = SlideGroupKind::verse;
    group.slides = std::move(slides);
    groups.push_back(std::move(group));
  }
  return groups;
}

}  // namespace velto::core
