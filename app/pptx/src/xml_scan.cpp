/*
 * Finds tags, element bodies and attributes in XML by plain substring search, and decodes the
 * entities and numbers found there. find_xml_tag is the base: xml_element_body builds on it, and
 * its offsets let a caller cut out a tag for xml_attribute or resume after it. Results of the
 * search functions are offsets or views into the caller's text, which must outlive them; only
 * decode_xml_entities makes a new string. Nothing is kept between calls, and failure is an empty
 * optional.
 */
#include "velto/app/pptx/xml_scan.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace velto::app::pptx {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// Lets a search for "<a:p" pass over "<a:pPr": the character after the prefix must end the name.
bool ends_tag_name(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/' || c == '>';
}

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Encodes one code point in one to four bytes. The value must be at most 0x10FFFF and no
// surrogate, which numeric_reference ensures.
void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // For example, 0x20AC becomes the three bytes E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The character of a numeric reference's name ("#65", "#x41"), or none when it names none.
std::optional<std::uint32_t> numeric_reference(std::string_view name) {
  // The name must start with "#", as the caller has checked. Only a lower-case "x" selects
  // hexadecimal.
  std::string_view digits = name.substr(1);
  int base = 10;
  if (!digits.empty() && digits.front() == 'x') {
    base = 16;
    digits.remove_prefix(1);
  }
  // from_chars accepts no "+", so one is skipped here.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // Rejects a number that overflows 32 bits and one with characters left over, such as "#65z".
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // Surrogates and values above 0x10FFFF are not characters and have no valid UTF-8 form.
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return value;
}

}  // namespace

// Returns the first tag at or after `from` whose whole name matches. `start` is the offset of "<"
// and `end` is one past ">", so a caller can pass `end` back as `from` to go on.
std::optional<XmlTag> find_xml_tag(std::string_view text, std::string_view prefix,
                                   std::size_t from) {
  std::size_t pos = from;
  while (pos <= text.size()) {
    const std::size_t at = text.find(prefix, pos);
    if (at == npos) return std::nullopt;
    const std::size_t after = at + prefix.size();
    // The prefix ends the text: no later occurrence can be followed by anything either.
    if (after >= text.size()) return std::nullopt;
    if (ends_tag_name(text[after])) {
      // No ">" after this prefix means none after any later one: the search is over.
      const std::size_t close = text.find('>', after);
      if (close == npos) return std::nullopt;
      return XmlTag{at, close + 1};
    }
    pos = after;
  }
  return std::nullopt;
}

// Gives what lies between the opening tag and the first `closing` after it. An element with
// nothing inside yields an empty view, while a missing tag or closing yields no value.
std::optional<std::string_view> xml_element_body(std::string_view text, std::string_view prefix,
                                                 std::string_view closing) {
  const std::optional<XmlTag> tag = find_xml_tag(text, prefix);
  if (!tag) return std::nullopt;
  const std::size_t close = text.find(closing, tag->end);
  if (close == npos) return std::nullopt;
  return text.substr(tag->end, close - tag->end);
}

std::optional<std::string_view> xml_attribute(std::string_view tag_text, std::string_view name) {
  std::size_t pos = 0;
  while (true) {
    const std::size_t at = tag_text.find(name, pos);
    if (at == npos) return std::nullopt;
    const std::size_t after = at + name.size();
    // Whitespace before the name keeps a search for "x" from matching the end of "cx", and the
    // check for an equals sign and quote after it keeps "b" from matching a longer name. The value
    // is returned as written, with entities still encoded.
    if (at > 0 && is_xml_space(tag_text[at - 1]) && tag_text.substr(after, 2) == "=\"") {
      const std::size_t value_start = after + 2;
      const std::size_t value_end = tag_text.find('"', value_start);
      if (value_end == npos) return std::nullopt;
      return tag_text.substr(value_start, value_end - value_start);
    }
    pos = at + 1;
  }
}

std::string decode_xml_entities(std::string_view text) {
  std::string out;
  // The output never grows beyond the input, since each reference is longer than the character it
  // stands for.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t amp = text.find('&', pos);
    if (amp == npos) break;
    out.append(text.substr(pos, amp - pos));
    const std::size_t semi = text.find(';', amp + 1);
    // No ";" after this "&" means none after any later one: the rest is copied as written.
    if (semi == npos) {
      // Going back to the "&" makes the final append copy it along with the rest.
      pos = amp;
      break;
    }
    const std::string_view name = text.substr(amp + 1, semi - amp - 1);
    if (name == "lt") {
      out.push_back('<');
    } else if (name == "gt") {
      out.push_back('>');
    } else if (name == "amp") {
      out.push_back('&');
    } else if (name == "quot") {
      out.push_back('"');
    } else if (name == "apos") {
      out.push_back('\'');
    } else if (!name.empty() && name.front() == '#') {
      // A numeric reference that names no valid character is dropped, whereas an unknown named one
      // is kept as written below.
      if (const std::optional<std::uint32_t> c = numeric_reference(name)) append_utf8(out, *c);
    } else {
      out.append(text.substr(amp, semi + 1 - amp));
    }
    // Decoded output is not scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
    pos = semi + 1;
  }
  out.append(text.substr(pos));
  return out;
}

// Accepts a number only when it fills the whole text: "+12.5" gives 12.5, while "12pt", "+-1" and
// the empty text give nothing.
std::optional<double> parse_xml_number(std::string_view text) {
  std::string_view s = text;
  // One sign at most: from_chars reads a "-" itself but no "+".
  const bool plus = !s.empty() && s.front() == '+';
  if (plus) s.remove_prefix(1);
  std::string_view magnitude = s;
  if (!magnitude.empty() && magnitude.front() == '-') {
    if (plus) return std::nullopt;
    magnitude.remove_prefix(1);
  }
  if (magnitude.empty() || magnitude.front() == '+' || magnitude.front() == '-') {
    return std::nullopt;
  }
  // from_chars would also read words such as "inf" and "nan"; restricting the characters keeps
  // them out.
  for (const char c : s) {
    const bool ok =
        (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
    if (!ok) return std::nullopt;
  }
  double value = 0;
  const auto [end, ec] =
      std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The digit check refuses a minus sign, spaces and fractions. A value that does not fit 64 bits is
// refused by from_chars rather than wrapped.
std::optional<std::uint64_t> parse_xml_unsigned(std::string_view text) {
  std::string_view s = text;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace velto::app::pptx
