// The scanning helpers the PowerPoint reader reads XML parts with. No XML parser: a part is
// searched with exact, case-sensitive byte comparisons, no tree is built, no namespace is
// resolved ("a:", "p:" and "r:" are matched literally) and no DTD or entity declaration is ever
// read, so a part cannot make the reader fetch or expand anything. What counts as a tag, where an
// element ends and which occurrence wins are fixed here, so the same deck always gives the same
// scenes.
//
// Every helper is a single forward scan: a search that fails at one position is never repeated
// from the start, so crafted text costs time linear in its length.
//
// Thread-safety: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velto::app::pptx {

// An opening tag found in a text: [start, end) is its text, from the "<" to just past the ">"
// that closes it.
struct XmlTag {
  std::size_t start = 0;
  std::size_t end = 0;

  friend bool operator==(const XmlTag&, const XmlTag&) = default;
};

// The first opening tag at or after `from` that starts with `prefix` ("<a:p") and whose name
// ends there: the byte after the prefix must be space, tab, line feed, carriage return, "/" or
// ">" ("<a:p" does not match "<a:pPr"). The tag ends at the first ">" after the prefix, whatever
// quoted text lies between; no ">" after it: no match.
std::optional<XmlTag> find_xml_tag(std::string_view text, std::string_view prefix,
                                   std::size_t from = 0);

// The text between the end of the first opening tag `prefix` and the first `closing`
// ("</a:xfrm>") after it. No nesting is tracked, and a self-closing tag still gets the text up
// to the next closing tag of its name.
std::optional<std::string_view> xml_element_body(std::string_view text, std::string_view prefix,
                                                 std::string_view closing);

// The raw value of attribute `name` in the text of one opening tag: the first place where white
// space is followed by `name`, "=" and a double quote; the value runs to the next double quote.
// Single quotes and spaces around "=" are not recognised; no closing quote gives none.
std::optional<std::string_view> xml_attribute(std::string_view tag_text, std::string_view name);

// Character references replaced: "&lt;", "&gt;", "&amp;", "&quot;", "&apos;" and numeric ones
// ("&#65;", "&#x41;", one "+" allowed before the digits). A numeric reference that is not a
// Unicode scalar value disappears; any other name ("&nbsp;", "&;") stays as written, and an "&"
// with no ";" after it stays too.
std::string decode_xml_entities(std::string_view text);

// A decimal floating-point number (optional sign, digits, optional fraction and exponent) that
// takes the whole text and is finite; anything else gives none.
std::optional<double> parse_xml_number(std::string_view text);

// An unsigned decimal of one or more digits, optionally after one "+", that fits 64 bits.
std::optional<std::uint64_t> parse_xml_unsigned(std::string_view text);

}  // namespace velto::app::pptx
