/*
 * Builds, looks up, compares, parses and prints JSON value trees. An object's members are kept as
 * a vector sorted by key without repeats: object() and set() set up that order, find() depends on
 * it for its binary search, and equality depends on it to ignore document order. Parsing hands the
 * text to a TextReader, while both print functions and the Codec share one loop that drives a
 * Writer.
 */
#include "velto/json/value.hpp"

#include <algorithm>

#include "velto/json/codec.hpp"
#include "velto/json/reader.hpp"
#include "velto/json/writer.hpp"

namespace velto::json {

Value Value::object(Object members) {
  Value v;
  v.kind_ = Kind::object;
  // Stable sort keeps document order among equal keys; the last one wins.
  std::stable_sort(members.begin(), members.end(),
                   [](const Member& a, const Member& b) { return a.first < b.first; });
  Object unique;
  unique.reserve(members.size());
  for (auto& m : members) {
    // Sorting has put equal keys side by side, so a look at the last kept member is enough.
    // Members b:1, a:2, b:3 sort to a:2, b:1, b:3 and end as a:2, b:3.
    if (!unique.empty() && unique.back().first == m.first) {
      unique.back().second = std::move(m.second);
    } else {
      unique.push_back(std::move(m));
    }
  }
  v.object_ = std::move(unique);
  return v;
}

const Value* Value::find(std::string_view key) const {
  if (kind_ != Kind::object) return nullptr;
  auto it = std::lower_bound(
      object_.begin(), object_.end(), key,
      [](const Member& m, std::string_view k) { return std::string_view(m.first) < k; });
  if (it == object_.end() || it->first != key) return nullptr;
  return &it->second;
}

// Call it on a null value, which becomes an object, or on an object; the kind is not changed
// otherwise.
void Value::set(std::string key, Value value) {
  if (kind_ == Kind::null) kind_ = Kind::object;
  auto it = std::lower_bound(object_.begin(), object_.end(), key,
                             [](const Member& m, const std::string& k) { return m.first < k; });
  if (it != object_.end() && it->first == key) {
    it->second = std::move(value);
  } else {
    // `it` is the first member whose key is greater, so inserting there keeps the order find()
    // needs.
    object_.emplace(it, std::move(key), std::move(value));
  }
}

void Value::push_back(Value value) {
  if (kind_ == Kind::null) kind_ = Kind::array;
  array_.push_back(std::move(value));
}

std::string Value::describe() const {
  switch (kind_) {
    case Kind::null: return std::string(found::kNull);
    case Kind::boolean: return found::boolean(bool_);
    case Kind::unsigned_integer: return found::integer(u64_);
    case Kind::signed_integer: return found::integer(i64_);
    case Kind::floating: return found::floating(f64_);
    case Kind::string: return found::string(string_);
    case Kind::array: return std::string(found::kSequence);
    case Kind::object: break;
  }
  return std::string(found::kMap);
}

// Kinds must match first, so an unsigned 1 differs from a floating 1.0. A floating NaN is unequal
// even to itself.
bool operator==(const Value& a, const Value& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Value::Kind::null: return true;
    case Value::Kind::boolean: return a.bool_ == b.bool_;
    case Value::Kind::unsigned_integer: return a.u64_ == b.u64_;
    case Value::Kind::signed_integer: return a.i64_ == b.i64_;
    case Value::Kind::floating: return a.f64_ == b.f64_;
    case Value::Kind::string: return a.string_ == b.string_;
    case Value::Kind::array: return a.array_ == b.array_;
    case Value::Kind::object: return a.object_ == b.object_;
  }
  return false;
}

JsonResult<Value> parse_value(std::string_view text) {
  TextReader r(text);
  Value out;
  // finish() runs only after a successful read; fix_position() has to come before error() is
  // taken.
  if (!r.read_value(out) || !r.finish()) {
    r.fix_position();
    return unexpected(r.error());
  }
  return out;
}

JsonResult<Value> parse_value(std::span<const std::uint8_t> bytes) {
  return parse_value(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

namespace {

void write_value(Writer& w, const Value& v) {
  // Written with an explicit stack so that deep trees built in code do not
  // exhaust the call stack.
  struct Frame {
    const Value* container;
    // Index of the child to write next, moved on before that child is visited.
    std::size_t next;
  };
  std::vector<Frame> stack;
  const Value* current = &v;
  for (;;) {
    // A turn writes `current` if there is one, then asks the innermost open container for its next
    // child or closes it. For [1] the turns are: open and pick 1, write 1 and close, return.
    if (current != nullptr) {
      switch (current->kind()) {
        case Value::Kind::null: w.null(); break;
        case Value::Kind::boolean: w.boolean(current->as_bool()); break;
        case Value::Kind::unsigned_integer: w.integer(current->as_u64()); break;
        case Value::Kind::signed_integer: w.integer(current->as_i64()); break;
        case Value::Kind::floating: w.f64(current->as_f64()); break;
        case Value::Kind::string: w.string(current->as_string()); break;
        case Value::Kind::array:
          w.begin_array();
          stack.push_back({current, 0});
          break;
        case Value::Kind::object:
          w.begin_object();
          stack.push_back({current, 0});
          break;
      }
      current = nullptr;
    }
    if (stack.empty()) return;
    // Taken afresh each turn, since a push_back may move the frames.
    Frame& top = stack.back();
    if (top.container->is_array()) {
      const auto& items = top.container->as_array();
      if (top.next < items.size()) {
        w.element();
        current = &items[top.next++];
      } else {
        w.end_array();
        stack.pop_back();
      }
    } else {
      const auto& members = top.container->as_object();
      if (top.next < members.size()) {
        w.key(members[top.next].first);
        current = &members[top.next++].second;
      } else {
        w.end_object();
        stack.pop_back();
      }
    }
  }
}

}  // namespace

void Codec<Value>::write(Writer& w, const Value& v) { write_value(w, v); }

std::string write_compact(const Value& value) {
  std::string out;
  Writer w(out, Layout::compact);
  write_value(w, value);
  return out;
}

// `level` is the depth of the surrounding text: at 2, members get six spaces and the closing
// bracket four, while the opening bracket gets none.
std::string write_indented(const Value& value, int level) {
  std::string out;
  Writer w(out, Layout::indented, level);
  write_value(w, value);
  return out;
}

}  // namespace velto::json
