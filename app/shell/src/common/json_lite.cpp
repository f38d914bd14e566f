/*
 * Reads JSON text into a tree of values and writes such a tree back as compact text. The parser is
 * a recursive descent over one string view with a shared offset: value() looks at the next
 * character and hands over to the matching routine, which leaves the offset just behind what it
 * consumed. The first error ends the parse and is passed up unchanged with its offset. All numbers
 * are held as double, so integers beyond 2^53 can lose their last digits.
 */
#include "common/json_lite.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "velto/shell/ipc.hpp"

namespace velto::shell::json_lite {
namespace {

class Parser {
 public:
  explicit Parser(std::string_view t) : t_(t) {}

  velto::Result<Value, std::string> run() {
    auto v = value(0);
    if (!v) return v;
    ws();
    // One value must fill the whole text apart from white space, so `{} x` is refused.
    if (i_ != t_.size()) return fail("trailing characters");
    return v;
  }

 private:
  velto::Unexpected<std::string> fail(const char* what) {
    return velto::unexpected(std::string(what) + " at offset " + std::to_string(i_));
  }
  void ws() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\r' || t_[i_] == '\t'))
      ++i_;
  }
  // Moves the offset only on a match, so callers can try one word after another from the same
  // place.
  bool lit(std::string_view w) {
    if (t_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }
  velto::Result<Value, std::string> value(int depth) {
    // The top value has depth 0 and each object or array adds one; the limit keeps deeply nested
    // input from exhausting the stack.
    if (depth > 64) return fail("nesting too deep");
    ws();
    if (i_ >= t_.size()) return fail("unexpected end");
    char c = t_[i_];
    if (c == '{') return object(depth);
    if (c == '[') return array(depth);
    if (c == '"') {
      auto s = string();
      if (!s) return velto::unexpected(s.error());
      return Value{std::move(*s)};
    }
    if (lit("true")) return Value{true};
    if (lit("false")) return Value{false};
    if (lit("null")) return Value{nullptr};
    return number();
  }
  // Gathers every character that could belong to a number and leaves the grammar to from_chars,
  // which must consume the whole run. For "1-2" it stops after the 1, so the value is refused. An
  // empty run means an unknown word or a stray character, and an out-of-range number such as 1e999
  // fails through the error code.
  velto::Result<Value, std::string> number() {
    std::size_t start = i_;
    while (i_ < t_.size() && (std::isdigit(static_cast<unsigned char>(t_[i_])) || t_[i_] == '-' ||
                              t_[i_] == '+' || t_[i_] == '.' || t_[i_] == 'e' || t_[i_] == 'E'))
      ++i_;
    double d = 0;
    auto r = std::from_chars(t_.data() + start, t_.data() + i_, d);
    if (start == i_ || r.ec != std::errc() || r.ptr != t_.data() + i_) return fail("invalid value");
    return Value{d};
  }
  velto::Result<std::string, std::string> string() {
    ++i_;  // opening quote
    std::string out;
    while (i_ < t_.size()) {
      char c = t_[i_++];
      if (c == '"') return out;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (i_ >= t_.size()) break;
      char e = t_[i_++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          auto cp = hex4();
          if (!cp) return fail("invalid escape");
          unsigned code = *cp;
          if (code >= 0xD800 && code < 0xDC00 && lit("\\u")) {
            auto lo = hex4();
            if (!lo) return fail("invalid escape");
            code = 0x10000 + ((code - 0xD800) << 10) + (*lo - 0xDC00);
          }
          utf8(out, code);
          break;
        }
        default: return fail("invalid escape");
      }
    }
    return fail("unterminated string");
  }
  std::optional<unsigned> hex4() {
    if (i_ + 4 > t_.size()) return std::nullopt;
    unsigned v = 0;
    auto r = std::from_chars(t_.data() + i_, t_.data() + i_ + 4, v, 16);
    // Fewer than four hex digits stop the conversion early, as in "12G4", and the offset then
    // stays where it was.
    if (r.ptr != t_.data() + i_ + 4) return std::nullopt;
    i_ += 4;
    return v;
  }
  // Appends the code point as one to four UTF-8 bytes; 0xE9 becomes 0xC3 0xA9.
  static void utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  // A repeated key overwrites the earlier value. After a comma another key must follow, so
  // `{"a":1,}` fails.
  velto::Result<Value, std::string> object(int depth) {
    ++i_;
    auto obj = std::make_shared<Object>();
    ws();
    if (lit("}")) return Value{obj};
    for (;;) {
      ws();
      if (i_ >= t_.size() || t_[i_] != '"') return fail("expected key");
      auto k = string();
      if (!k) return velto::unexpected(k.error());
      ws();
      if (!lit(":")) return fail("expected ':'");
      auto v = value(depth + 1);
      if (!v) return v;
      (*obj)[*k] = std::move(*v);
      ws();
      if (lit("}")) return Value{obj};
      if (!lit(",")) return fail("expected ',' or '}'");
    }
  }
  velto::Result<Value, std::string> array(int depth) {
    ++i_;
    auto arr = std::make_shared<Array>();
    ws();
    if (lit("]")) return Value{arr};
    for (;;) {
      auto v = value(depth + 1);
      if (!v) return v;
      arr->push_back(std::move(*v));
      ws();
      if (lit("]")) return Value{arr};
      if (!lit(",")) return fail("expected ',' or ']'");
    }
  }

  std::string_view t_;
  std::size_t i_ = 0;
};

}  // namespace

const Value* Value::get(std::string_view key) const {
  const Object* o = as_object();
  if (!o) return nullptr;
  auto it = o->find(key);
  return it == o->end() ? nullptr : &it->second;
}

velto::Result<Value, std::string> parse(std::string_view text) { return Parser(text).run(); }

std::string write(const Value& value) {
  if (value.is_null()) return "null";
  if (auto b = value.as_bool()) return *b ? "true" : "false";
  if (auto d = value.as_number()) {
    // JSON has no notation for infinity or NaN, so these become null.
    if (!std::isfinite(*d)) return "null";
    char buf[64];
    // Gives the shortest text that reads back as the same double, so 4.0 is written as 4; 64
    // characters are ample for that.
    auto r = std::to_chars(buf, buf + sizeof buf, *d);
    return std::string(buf, r.ptr);
  }
  if (auto s = value.as_string()) return json_quote(*s);
  std::string out;
  if (auto a = value.as_array()) {
    out.push_back('[');
    for (std::size_t i = 0; i < a->size(); ++i) {
      if (i) out.push_back(',');
      out += write((*a)[i]);
    }
    out.push_back(']');
    return out;
  }
  const Object* o = value.as_object();
  out.push_back('{');
  bool first = true;
  // The map is ordered by key, so members come out sorted and not in the order they were read.
  for (const auto& [k, v] : *o) {
    if (!first) out.push_back(',');
    first = false;
    out += json_quote(k);
    out.push_back(':');
    out += write(v);
  }
  out.push_back('}');
  return out;
}

}  // namespace velto::shell::json_lite
