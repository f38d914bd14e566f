// Reading and writing records, enumerations and tagged enums through their tables.
#include "velto/json/record.hpp"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace velto::json {

// ================================================================ records

RecordLayout::RecordLayout(std::string_view name, std::initializer_list<FieldEntry> fields,
                           unsigned flags)
    : RecordLayout(name, std::vector<FieldEntry>(fields), flags) {}

// The initializer-list constructor delegates here, so the size check and the description cover
// both ways of building a table.
RecordLayout::RecordLayout(std::string_view name, std::vector<FieldEntry> fields, unsigned flags)
    : name_(name), fields_(std::move(fields)), flags_(flags) {
  // A table wider than the seen-set is a programming error caught at start-up.
  if (fields_.size() > kMaxFields) std::abort();
  // Built once because it serves as the expected part of type errors and as the start of
  // length_expectation.
  description_ = (flags_ & kStructVariant) != 0 ? "struct variant " : "struct ";
  description_ += name_;
}

// Returns the table index of the key, or the number of fields when nothing matches, so callers
// compare the result with the size before using it. The sizes are compared first, which keeps
// memcmp within both names.
std::size_t RecordLayout::match(std::string_view key) const {
  const std::size_t n = fields_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view name = fields_[i].name;
    if (name.size() == key.size() && std::memcmp(name.data(), key.data(), key.size()) == 0)
      return i;
  }
  return n;
}

std::string RecordLayout::length_expectation() const {
  std::string out = description_;
  out +=
      " with " + std::to_string(fields_.size()) + (fields_.size() == 1 ? " element" : " elements");
  return out;
}

// Handles the fields no key was read for, in table order. An optional field is reset even without
// kDefault, a kDefault field keeps what the record already holds, and the first other field stops
// the loop with a message. The message goes back as plain text because the text and tree readers
// each report it through their own fail.
bool RecordLayout::finish_missing(std::bitset<kMaxFields>& seen, void* record,
                                  std::string& message) const {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (seen[i]) continue;
    const FieldEntry& f = fields_[i];
    if (f.optional) {
      f.reset(record);
    } else if ((f.flags & kDefault) == 0) {
      message = message::missing_field(f.name);
      return false;
    }
  }
  return true;
}

// Accepts an object, or an array of fields in table order unless the layout allows just the object
// form. The helpers stop in front of the closing bracket, which end_object or end_array then
// consumes.
bool RecordLayout::read_text(TextReader& r, void* record) const {
  const int c = r.peek_nonws();
  if (c == '{') {
    if (!r.enter()) return false;
    const bool ok = read_object_text(r, record);
    // The depth is given back before the result is tested, so both outcomes balance the enter
    // above.
    r.leave();
    if (!ok) {
      // Unknown, duplicate and missing field errors are raised without a position; this call gives
      // them one and leaves errors that already have one alone.
      r.close_after_error('}');
      return false;
    }
    return r.end_object();
  }
  if (c == '[' && !object_form_only()) {
    if (!r.enter()) return false;
    const bool ok = read_array_text(r, record);
    r.leave();
    if (!ok) {
      r.close_after_error(']');
      return false;
    }
    return r.end_array();
  }
  return r.invalid_type(description_);
}

// Reads members in text order straight into the record, marking each field in seen. A failure can
// leave the record partly filled.
bool RecordLayout::read_object_text(TextReader& r, void* record) const {
  std::bitset<kMaxFields> seen;
  std::string key;
  bool first = true;
  const std::size_t n = fields_.size();
  for (;;) {
    bool has = false;
    if (!r.next_key(first, has, key)) return false;
    if (!has) break;
    const std::size_t i = match(key);
    // The key has been consumed but its colon has not. An unknown key is either refused at once or
    // has its value skipped, which still checks the syntax of that value.
    if (i == n) {
      if (deny_unknown_fields()) {
        std::vector<std::string_view> names;
        for (const auto& f : fields_) names.push_back(f.name);
        return r.fail(message::unknown_field(key, names));
      }
      if (!r.object_colon() || !r.skip_value()) return false;
      continue;
    }
    // Tested before the value is read, so a second occurrence cannot overwrite the first.
    if (seen[i]) return r.fail(message::duplicate_field(fields_[i].name));
    seen[i] = true;
    if (!r.object_colon() || !fields_[i].read_text(r, record)) return false;
  }
  std::string message;
  // Missing fields are looked for once the closing brace is reached, so an unknown or duplicate
  // key is reported ahead of a missing one.
  if (!finish_missing(seen, record, message)) return r.fail(std::move(message));
  return true;
}

// Fills the fields by position. It stops after the last field without looking for more elements,
// so a surplus one is left for end_array to reject.
bool RecordLayout::read_array_text(TextReader& r, void* record) const {
  bool first = true;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const FieldEntry& f = fields_[i];
    bool has = false;
    if (!r.next_element(first, has)) return false;
    if (!has) {
      // The array form asks for kDefault even on optional fields, unlike finish_missing. The
      // reported length is the index of the field, so with a defaulted first field and a required
      // second one, an empty array reports length 1.
      if ((f.flags & kDefault) == 0)
        return r.fail(message::invalid_length(i, length_expectation()));
      if (f.optional) f.reset(record);
      // The closing bracket is still unread, so next_element finds it again for each later field
      // and all of them take this path.
      continue;
    }
    if (!f.read_text(r, record)) return false;
  }
  return true;
}

bool RecordLayout::read_tree(TreeReader& r, const Value& v, void* record) const {
  if (v.is_object()) return read_members(r, v.as_object(), record);
  if (v.is_array() && !object_form_only()) {
    const auto& items = v.as_array();
    std::size_t consumed = 0;
    if (!read_elements(r, items, 0, record, consumed)) return false;
    // read_elements leaves surplus items to its caller. With two fields and three items, content
    // mode says invalid length 3, expected 2 elements in sequence, while the other mode expects
    // fewer elements in array.
    if (consumed < items.size()) {
      if (r.content_mode()) {
        return r.fail(
            message::invalid_length(items.size(), message::elements_in_sequence(consumed)));
      }
      return r.fail(message::invalid_length(items.size(), "fewer elements in array"));
    }
    return true;
  }
  return r.invalid_type(v, description_);
}

// Tree counterpart of read_object_text with the same rules for unknown, duplicate and missing
// fields. TaggedLayout calls it directly with the tag already removed; otherwise a layout that
// denies unknown fields could refuse the tag itself.
bool RecordLayout::read_members(TreeReader& r, const Value::Object& members, void* record) const {
  std::bitset<kMaxFields> seen;
  const std::size_t n = fields_.size();
  for (const auto& [key, value] : members) {
    const std::size_t i = match(key);
    if (i == n) {
      if (deny_unknown_fields()) {
        std::vector<std::string_view> names;
        for (const auto& f : fields_) names.push_back(f.name);
        return r.fail(message::unknown_field(key, names));
      }
      continue;
    }
    // A member list is a plain sequence that can hold a key twice, as the one TaggedLayout
    // collects from the text does, so the check is needed here too.
    if (seen[i]) return r.fail(message::duplicate_field(fields_[i].name));
    seen[i] = true;
    if (!fields_[i].read_tree(r, value, record)) return false;
  }
  std::string message;
  if (!finish_missing(seen, record, message)) return r.fail(std::move(message));
  return true;
}

// Reads fields from items starting at index first, which lets TaggedLayout skip the tag at index
// 0. On success consumed counts the items used, without those before first; on failure it is not
// written.
bool RecordLayout::read_elements(TreeReader& r, const Value::Array& items, std::size_t first,
                                 void* record, std::size_t& consumed) const {
  std::size_t pos = first;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const FieldEntry& f = fields_[i];
    if (pos >= items.size()) {
      // Same rule as in read_array_text: a short array is accepted as long as the fields left over
      // carry kDefault.
      if ((f.flags & kDefault) == 0)
        return r.fail(message::invalid_length(i, length_expectation()));
      if (f.optional) f.reset(record);
      continue;
    }
    if (!f.read_tree(r, items[pos], record)) return false;
    ++pos;
  }
  consumed = pos - first;
  return true;
}

void RecordLayout::write(Writer& w, const void* record) const {
  w.begin_object();
  write_members(w, record);
  w.end_object();
}

// Writes no braces, so that TaggedLayout::write can put the tag and these members into one object.
void RecordLayout::write_members(Writer& w, const void* record) const {
  for (const FieldEntry& f : fields_) {
    // A field is left out when it has the flag, has an is_absent function and that function says
    // so; without the flag an absent value is still handed to write.
    if ((f.flags & kSkipIfAbsent) != 0 && f.is_absent != nullptr && f.is_absent(record)) continue;
    w.key(f.name);
    f.write(w, record);
  }
}

Value RecordLayout::to_value(const void* record) const {
  Value out = Value::object();
  add_members(out, record);
  return out;
}

// Members already in the object are copied ahead of the fields, which is how the tag set by
// TaggedLayout::to_value survives. The object is then rebuilt from the whole list.
void RecordLayout::add_members(Value& object, const void* record) const {
  Value::Object members;
  // An upper bound, since absent fields may be skipped.
  members.reserve(fields_.size() + object.as_object().size());
  for (const auto& m : object.as_object()) members.push_back(m);
  for (const FieldEntry& f : fields_) {
    if ((f.flags & kSkipIfAbsent) != 0 && f.is_absent != nullptr && f.is_absent(record)) continue;
    members.emplace_back(std::string(f.name), f.to_value(record));
  }
  object = Value::object(std::move(members));
}

// ================================================================ enumerations

std::size_t EnumLayout::match(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) return i;
  }
  // The size stands for no match, as in RecordLayout::match.
  return names_.size();
}

bool EnumLayout::match_or_fail_text(TextReader& r, const std::string& name,
                                    std::size_t& index) const {
  // On failure index is left at the size, so callers must not use it. The name was just consumed,
  // so the error position falls at its closing quote.
  index = match(name);
  if (index == names_.size()) return r.fail_here(message::unknown_variant(name, names_));
  return true;
}

// Takes either a plain string or an object whose one key is the variant name and whose value is
// null.
bool EnumLayout::read_text(TextReader& r, std::size_t& index) const {
  const int c = r.peek_nonws();
  if (c == '"') {
    std::string name;
    if (!r.read_string(name, "variant identifier")) return false;
    return match_or_fail_text(r, name, index);
  }
  if (c == '{') {
    if (!r.enter()) return false;
    std::string name;
    // The chain follows the order of the tokens and stops at the first failure. Each of these
    // steps sets a position with its error, so close_after_error is not needed afterwards.
    const bool ok = r.read_string(name, "variant identifier") &&
                    match_or_fail_text(r, name, index) && r.object_colon() && r.read_null("unit");
    r.leave();
    if (!ok) return false;
    const int close = r.peek_nonws();
    // A comma lands in the last error below, so a second member is refused.
    if (close == '}') {
      r.eat();
      return true;
    }
    if (close == -1) return r.fail_here("EOF while parsing an object");
    return r.fail_here("expected value");
  }
  // Other kinds of value get a syntax error here, while read_tree reports them as an invalid type.
  if (c == -1) return r.fail_peek("EOF while parsing a value");
  return r.fail_peek("expected value");
}

bool EnumLayout::read_tree(TreeReader& r, const Value& v, std::size_t& index) const {
  if (v.is_string()) {
    index = match(v.as_string());
    if (index == names_.size()) return r.fail(message::unknown_variant(v.as_string(), names_));
    return true;
  }
  if (v.is_object()) {
    const auto& members = v.as_object();
    // The size is checked first because members[0] is read below.
    if (members.size() != 1)
      return r.fail(message::invalid_value(found::kMap, "map with a single key"));
    index = match(members[0].first);
    if (index == names_.size()) return r.fail(message::unknown_variant(members[0].first, names_));
    const Value& unit = members[0].second;
    if (unit.is_null()) return true;
    // In content mode an empty object also counts as unit; outside it null is the one accepted
    // form.
    if (r.content_mode() && unit.is_object() && unit.as_object().empty()) return true;
    return r.invalid_type(unit, "unit");
  }
  return r.invalid_type(v, "string or map");
}

// ================================================================ tagged enums

TaggedLayout::TaggedLayout(std::string_view name, std::string_view tag_key,
                           std::initializer_list<VariantEntry> variants)
    : name_(name), tag_key_(tag_key), variants_(variants) {
  description_ = "internally tagged enum ";
  description_ += name_;
  // Kept in the order of variants_, as the list of names for unknown variant messages.
  for (const auto& v : variants_) tags_.push_back(v.tag);
}

// Sets index just when a variant matches; on failure it keeps the caller's value.
bool TaggedLayout::read_tag(TreeReader& r, const Value& v, std::size_t& index) const {
  if (!v.is_string()) return r.invalid_type(v, "variant identifier");
  for (std::size_t i = 0; i < variants_.size(); ++i) {
    if (variants_[i].tag == v.as_string()) {
      index = i;
      return true;
    }
  }
  return r.fail(message::unknown_variant(v.as_string(), tags_));
}

bool TaggedLayout::read_content(TreeReader& r, const Value& v, bool document_order,
                                void* variant) const {
  // Content mode is switched on for all nested reads and restored at the end. Failures are
  // therefore stored in ok and fall through to the restore; an early return would leave the reader
  // in the wrong mode.
  const bool saved = r.content_mode();
  r.set_content_mode(true);
  bool ok = false;
  if (v.is_object()) {
    // The number of variants means that no tag has been seen yet, which drives both the duplicate
    // and the missing test.
    std::size_t index = variants_.size();
    // The tag may come after other members, so these are collected in their order and read once
    // the variant is known.
    Value::Object content;
    ok = true;
    for (const auto& [key, value] : v.as_object()) {
      if (key == tag_key_) {
        if (index != variants_.size()) {
          ok = r.fail(message::duplicate_field(tag_key_));
          break;
        }
        if (!read_tag(r, value, index)) {
          ok = false;
          break;
        }
        continue;
      }
      content.emplace_back(key, value);
    }
    if (ok && index == variants_.size()) ok = r.fail(message::missing_field(tag_key_));
    if (ok) {
      const VariantEntry& e = variants_[index];
      // The alternative must exist before its fields can be read, since emplace returns the
      // address they are written to. If reading then fails, the variant keeps this partly filled
      // alternative.
      void* alt = e.emplace(variant);
      // A null layout means there are no fields to read, so the other members are ignored,
      // whatever they are.
      if (e.layout != nullptr) ok = e.layout()->read_members(r, content, alt);
    }
  } else if (v.is_array()) {
    const auto& items = v.as_array();
    std::size_t index = 0;
    if (items.empty()) {
      ok = r.fail(message::missing_field(tag_key_));
    } else if (read_tag(r, items[0], index)) {
      const VariantEntry& e = variants_[index];
      void* alt = e.emplace(variant);
      std::size_t consumed = 0;
      ok = true;
      // Index 1 steps over the tag.
      if (e.layout != nullptr) ok = e.layout()->read_elements(r, items, 1, alt, consumed);
      const std::size_t rest = items.size() - 1;
      // Both counts leave out the tag: four items for a variant with two fields give rest 3 and
      // consumed 2, which fails. Without a layout consumed stays 0, so one extra item is already
      // an error, unlike in the object form.
      if (ok && consumed < rest) {
        ok = r.fail(message::invalid_length(rest, message::elements_in_sequence(consumed)));
      }
    }
  } else {
    ok = r.invalid_type(v, description_);
  }
  (void)document_order;
  r.set_content_mode(saved);
  return ok;
}

bool TaggedLayout::read_tree(TreeReader& r, const Value& v, void* variant) const {
  return read_content(r, v, false, variant);
}

bool TaggedLayout::read_text(TextReader& r, void* variant) const {
  // The value is buffered (keys in document order) and then read like
  // content; the tag is checked as soon as it is read.
  const int c = r.peek_nonws();
  Value buffered;
  if (c == '{') {
    if (!r.enter()) return false;
    Value::Object members;
    bool first = true;
    bool ok = true;
    bool seen_tag = false;
    std::string key;
    for (;;) {
      bool has = false;
      if (!r.next_key(first, has, key)) {
        ok = false;
        break;
      }
      if (!has) break;
      if (key == tag_key_) {
        if (seen_tag) {
          ok = r.fail(message::duplicate_field(tag_key_));
          break;
        }
        seen_tag = true;
        // Reading the tag as a string here, and not through read_value, gives a wrong type or an
        // unknown name a position at the tag.
        std::string tag;
        if (!r.object_colon() || !r.read_string(tag, "variant identifier")) {
          ok = false;
          break;
        }
        bool known = false;
        for (const auto& e : variants_) known = known || e.tag == tag;
        if (!known) {
          ok = r.fail_here(message::unknown_variant(tag, tags_));
          break;
        }
        members.emplace_back(key, Value(std::move(tag)));
        continue;
      }
      Value item;
      if (!r.object_colon() || !r.read_value(item)) {
        ok = false;
        break;
      }
      members.emplace_back(key, std::move(item));
    }
    r.leave();
    if (!ok) {
      r.close_after_error('}');
      return false;
    }
    // The closing brace is consumed before any field is interpreted, so syntax errors in the
    // object win over errors in its fields.
    if (!r.end_object()) return false;
    // Keep document order: build the object without sorting.
    TreeReader tree(true);
    // Stays null when no member is the tag. A tag that is present was checked against variants_
    // while reading, so the search below finds it.
    const VariantEntry* entry = nullptr;
    Value::Object content;
    for (auto& m : members) {
      if (m.first == tag_key_) {
        for (const auto& e : variants_) {
          if (e.tag == m.second.as_string()) entry = &e;
        }
      } else {
        // Moved one by one into a raw list, so repeated keys reach the duplicate check in
        // read_members.
        content.push_back(std::move(m));
      }
    }
    if (entry == nullptr) return r.fail(message::missing_field(tag_key_));
    void* alt = entry->emplace(variant);
    if (entry->layout != nullptr && !entry->layout()->read_members(tree, content, alt)) {
      // Just the message is carried over from the tree reader. The error has no position at this
      // point; an enclosing record supplies one through close_after_error.
      return r.fail(tree.take_error().message);
    }
    return true;
  }
  if (c == '[') {
    // The tag is read straight from the text; the fields after it are buffered.
    if (!r.enter()) return false;
    bool first = true;
    bool has = false;
    bool ok = r.next_element(first, has);
    Value::Array items;
    // An empty array has no place for the tag, which is reported as a missing field.
    if (ok && !has) ok = r.fail(message::missing_field(tag_key_));
    if (ok) {
      std::string tag;
      ok = r.read_string(tag, "variant identifier");
      bool known = false;
      for (const auto& e : variants_) known = known || e.tag == tag;
      if (ok && !known) ok = r.fail_here(message::unknown_variant(tag, tags_));
      // The tag goes back in at index 0 because read_content expects it there.
      items.emplace_back(std::move(tag));
    }
    while (ok) {
      if (!r.next_element(first, has)) {
        ok = false;
        break;
      }
      if (!has) break;
      Value item;
      if (!r.read_value(item)) {
        ok = false;
        break;
      }
      items.push_back(std::move(item));
    }
    r.leave();
    if (!ok) {
      r.close_after_error(']');
      return false;
    }
    if (!r.end_array()) return false;
    buffered = Value(std::move(items));
    TreeReader tree(true);
    if (!read_content(tree, buffered, true, variant)) return r.fail(tree.take_error().message);
    return true;
  }
  return r.invalid_type(description_);
}

// Asks each entry for its alternative and writes the first that is held, with the tag as the first
// key. If no entry matches, the result is an empty object.
void TaggedLayout::write(Writer& w, const void* variant) const {
  w.begin_object();
  for (const auto& e : variants_) {
    const void* alt = e.get(variant);
    if (alt == nullptr) continue;
    w.key(tag_key_);
    w.string(e.tag);
    if (e.layout != nullptr) e.layout()->write_members(w, alt);
    break;
  }
  w.end_object();
}

Value TaggedLayout::to_value(const void* variant) const {
  Value out = Value::object();
  for (const auto& e : variants_) {
    const void* alt = e.get(variant);
    if (alt == nullptr) continue;
    // The tag must be set before add_members, which places the fields after the members already
    // there.
    out.set(std::string(tag_key_), Value(e.tag));
    if (e.layout != nullptr) e.layout()->add_members(out, alt);
    break;
  }
  return out;
}

}  // namespace velto::json
