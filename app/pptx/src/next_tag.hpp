// The next opening tag of one name in a text scanned forward: a loop that looks for two tag names
// at once keeps each one's next occurrence until the scan has passed it, instead of searching the
// rest of the text again on every step (which would take quadratic time on crafted parts).
//
// Thread-safety: a plain value owned by one scan.
#pragma once

#include <optional>
#include <string_view>

#include "velto/app/pptx/xml_scan.hpp"

namespace velto::app::pptx {

class NextTag {
 public:
  explicit NextTag(std::string_view prefix) : prefix_(prefix) {}

  // What find_xml_tag(text, prefix, from) gives. REQUIRES: the same text on every call and
  // `from` never smaller than on the call before.
  std::optional<XmlTag> find(std::string_view text, std::size_t from) {
    if (exhausted_) return std::nullopt;
    if (next_ && next_->start >= from) return next_;
    next_ = find_xml_tag(text, prefix_, from);
    exhausted_ = !next_.has_value();
    return next_;
  }

 private:
  std::string_view prefix_;
  std::optional<XmlTag> next_;
  bool exhausted_ = false;
};

}  // namespace velto::app::pptx
