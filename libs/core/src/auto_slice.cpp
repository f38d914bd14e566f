/*
 * Re-cuts lyrics text so that no blank-line-separated block holds more than the wanted number of
 * lines, leaving out section headers in the count. The text is checked first, then its line
 * endings are unified, because blocks are found by searching for "\n\n". Each block is reduced to
 * trimmed lines, its first line is tested as a header, and the pieces are joined again with blank
 * lines. The change flag compares that result with the input.
 */
#include "velto/core/auto_slice.hpp"

#include <array>
#include <vector>

#include "velto/core/lyrics.hpp"
#include "velto/core/unicode_text.hpp"
#include "velto/core/validate.hpp"

namespace velto::core {
namespace {

// Lower-case, because lines are lower-cased before matching. The order has no effect: whichever
// keyword matches, the caller returns the line itself.
constexpr std::array<std::string_view, 20> kSectionKeywords = {
    "verse",     "chorus",       "bridge",      "pre-chorus", "pre chorus",
    "prechorus", "post-chorus",  "post chorus", "postchorus", "intro",
    "outro",     "tag",          "ending",      "refrain",    "hook",
    "interlude", "instrumental", "turnaround",  "vamp",       "coda",
};

bool starts_with_keyword(std::string_view lower, std::string_view keyword) {
  if (!lower.starts_with(keyword)) return false;
  if (lower.size() == keyword.size()) return true;
  // The index is in range, since a longer text was established above. "verse 2" passes; "verses"
  // and "verse2" do not.
  const char next = lower[keyword.size()];
  return next == ' ' || next == '-' || next == '.';
}

// "c" or "v" followed only by ASCII digits and white space, at least two characters.
bool is_short_label(std::string_view lower) {
  if (lower.size() < 2 || (lower.front() != 'c' && lower.front() != 'v')) return false;
  const std::string_view rest = lower.substr(1);
  for (std::size_t i = 0; i < rest.size();) {
    const char ch = rest[i];
    if (ch >= '0' && ch <= '9') {
      ++i;
      continue;
    }
    // A run of characters that are not digits must be white space only.
    std::size_t j = i;
    while (j < rest.size() && !(rest[j] >= '0' && rest[j] <= '9')) ++j;
    // The run is tested whole so that a multi-byte space, as in "v", no-break space, "2", is not
    // cut apart.
    if (!is_blank(rest.substr(i, j - i))) return false;
    i = j;
  }
  return true;
}

// The results are views into the text behind `block`, which must outlive them.
std::vector<std::string_view> trimmed_lines(std::string_view block) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (true) {
    const std::size_t nl = block.find('\n', pos);
    const std::size_t end = nl == std::string_view::npos ? block.size() : nl;
    const std::string_view line = trim_white_space(block.substr(pos, end - pos));
    if (!line.empty()) lines.push_back(line);
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return lines;
}

void append_section(std::string& out, const std::vector<std::string_view>& lines) {
  if (!out.empty()) out.append("\n\n");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out.push_back('\n');
    out.append(lines[i]);
  }
}

}  // namespace

std::string normalize_line_endings(std::string_view text) {
  // A lone "\r" is kept; only the pair becomes "\n".
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t crlf = text.find("\r\n", pos);
    if (crlf == std::string_view::npos) {
      out.append(text.substr(pos));
      return out;
    }
    out.append(text.substr(pos, crlf - pos));
    out.push_back('\n');
    pos = crlf + 2;
  }
}

std::string normalize_lyrics_for_compare(std::string_view text) {
  const std::string normalized = normalize_line_endings(text);
  return std::string(trim_white_space(normalized));
}

std::optional<std::string> detect_section_label(std::string_view line) {
  // Colons go before the bracket test, so "[Chorus]:" gives "Chorus"; the second trim handles
  // "Verse 1 :".
  std::string_view t = trim_white_space(line);
  while (!t.empty() && t.back() == ':') t.remove_suffix(1);
  t = trim_white_space(t);

  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
    const std::string_view label = trim_white_space(t.substr(1, t.size() - 2));
    if (label.empty()) return std::nullopt;
    return std::string(label);
  }

  const std::string lower = to_lower(t);
  for (const std::string_view keyword : kSectionKeywords) {
    if (starts_with_keyword(lower, keyword)) return std::string(t);
  }
  if (count_chars(lower) >= 2 && is_short_label(lower)) return std::string(t);
  return std::nullopt;
}

CoreResult<std::string> auto_slice_lyrics(std::string_view text, std::size_t lines_per_slide) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return unexpected(CoreError::validation("lyrics must not be empty"));
  if (count_chars(trimmed) > kMaxLyricsChars) {
    return unexpected(CoreError::validation("lyrics must be at most 20000 characters"));
  }
  // Zero or 13 is an error here, not clamped as in parse_lyrics. A value of at least 1 also keeps
  // the cutting loop moving.
  VELTO_TRY(const std::size_t n, validate_lines_per_slide(lines_per_slide));

  const std::string normalized = normalize_line_endings(text);
  std::string out;
  std::vector<std::string_view> section;
  std::size_t pos = 0;
  while (true) {
    const std::size_t split = normalized.find("\n\n", pos);
    const std::size_t block_end = split == std::string::npos ? normalized.size() : split;
    const std::string_view block = std::string_view(normalized).substr(pos, block_end - pos);
    const std::vector<std::string_view> lines = trimmed_lines(block);
    if (!lines.empty()) {
      std::size_t body = 0;
      std::optional<std::string_view> header;
      if (detect_section_label(lines.front())) {
        // The line is kept as typed, so "[Chorus]" keeps its brackets in the output.
        header = lines.front();
        body = 1;
      }
      // A block with only a header is written here, because the loop below then has no lines to
      // run over.
      if (header && body == lines.size()) {
        append_section(out, {*header});
      }
      // With n = 2, "Verse 1", a, b, c becomes "Verse 1", a, b and then c alone: the header is not
      // counted and goes with the first piece.
      for (std::size_t i = body; i < lines.size(); i += n) {
        section.clear();
        if (header && i == body) section.push_back(*header);
        for (std::size_t j = i; j < lines.size() && j < i + n; ++j) section.push_back(lines[j]);
        append_section(out, section);
      }
    }
    if (split == std::string::npos) break;
    pos = split + 2;
  }

  // Each cut adds a newline, so text just under the limit can grow past it; the uncut text is
  // returned then.
  if (count_chars(out) > kMaxLyricsChars) return std::string(trim_white_space(normalized));
  return out;
}

CoreResult<bool> auto_slice_with_change_flag(std::string_view text, std::size_t lines_per_slide) {
  VELTO_TRY(const std::string sliced, auto_slice_lyrics(text, lines_per_slide));
  // Line endings and outer white space do not count as a change, but removed indentation inside
  // the text does.
  return normalize_lyrics_for_compare(sliced) != normalize_lyrics_for_compare(text);
}

}  // namespace velto::core
