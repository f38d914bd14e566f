/*
 * Turns numbers, strings and container punctuation into JSON text appended to an output string.
 * The Writer keeps just a depth and a flag for "nothing written yet in this container", so it does
 * not check nesting: callers pair begin and end calls, and call key() or element() before each
 * child value.
 */
#include "velto/json/writer.hpp"

#include <charconv>
#include <cmath>

namespace velto::json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Shortest round-trip digits of a finite value in scientific form, then laid
// out plainly when the power of ten of the first digit lies in [min_e, max_e].
template <class F>
void append_float(std::string& out, F value, int min_e, int max_e) {
  // JSON has no notation for NaN or infinity.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buf[48];
  auto res = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::scientific);
  const char* p = buf;
  if (*p == '-') {
    out += '-';
    ++p;
  }
  char digits[32];
  int count = 0;
  for (; p < res.ptr && *p != 'e'; ++p) {
    if (*p != '.') digits[count++] = *p;
  }
  int e = 0;
  // from_chars accepts a minus sign but not a plus, so the plus is stepped over.
  if (p < res.ptr) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, e);
  while (count > 1 && digits[count - 1] == '0') --count;
  // The sign is already out, so negative zero becomes -0.0.
  if (count == 1 && digits[0] == '0') {
    out += "0.0";
    return;
  }
  if (e >= min_e && e <= max_e) {
    if (e >= 0) {
      // 1234.5 has digits 12345 and e = 3, so four go before the point. For 100 the digits are
      // just 1 with e = 2; zeros fill up to 100 and ".0" marks it as floating.
      const int int_len = e + 1;
      for (int i = 0; i < int_len; ++i) out += i < count ? digits[i] : '0';
      out += '.';
      if (count > int_len) {
        out.append(digits + int_len, static_cast<std::size_t>(count - int_len));
      } else {
        out += '0';
      }
    } else {
      out += "0.";
      // 0.00123 has digits 123 and e = -3, giving two zeros after the point.
      out.append(static_cast<std::size_t>(-e - 1), '0');
      out.append(digits, static_cast<std::size_t>(count));
    }
    return;
  }
  out += digits[0];
  if (count > 1) {
    out += '.';
    out.append(digits + 1, static_cast<std::size_t>(count - 1));
  }
  out += 'e';
  out += e < 0 ? '-' : '+';
  char ebuf[8];
  auto eres = std::to_chars(ebuf, ebuf + sizeof(ebuf), e < 0 ? -e : e);
  out.append(ebuf, eres.ptr);
}

}  // namespace

// Plain runs are copied in one append. The unsigned cast matters: bytes from 0x80 up must pass
// through unchanged and not compare as negative.
void append_escaped_string(std::string& out, std::string_view s) {
  out += '"';
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + start, i - start);
    start = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xf];
    }
  }
  out.append(s.data() + start, s.size() - start);
  out += '"';
}

// Staying in float keeps the digits short: 0.1f prints as 0.1, not with its double expansion.
void append_f32(std::string& out, float f) { append_float(out, f, -6, 12); }
// 1e15 is still written plainly, 1e16 becomes 1e+16.
void append_f64(std::string& out, double d) { append_float(out, d, -5, 15); }

void Writer::integer(std::uint64_t n) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof(buf), n);
  out_.append(buf, res.ptr);
}

void Writer::integer(std::int64_t n) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof(buf), n);
  out_.append(buf, res.ptr);
}

void Writer::f32(float f) { append_f32(out_, f); }
void Writer::f64(double d) { append_f64(out_, d); }
void Writer::string(std::string_view s) { append_escaped_string(out_, s); }

void Writer::newline_indent() {
  out_ += '\n';
  out_.append(static_cast<std::size_t>(level_) * 2, ' ');
}

void Writer::begin_object() {
  out_ += '{';
  ++level_;
  first_ = true;
}

void Writer::key(std::string_view k) {
  if (!first_) out_ += ',';
  first_ = false;
  if (layout_ == Layout::indented) newline_indent();
  append_escaped_string(out_, k);
  out_ += layout_ == Layout::indented ? ": " : ":";
}

void Writer::end_object() {
  --level_;
  // first_ is still true for an empty object, which therefore stays {} on one line.
  if (layout_ == Layout::indented && !first_) newline_indent();
  out_ += '}';
  // The enclosing container now has a child, so its next one needs a comma.
  first_ = false;
}

void Writer::begin_array() {
  out_ += '[';
  ++level_;
  first_ = true;
}

void Writer::element() {
  if (!first_) out_ += ',';
  first_ = false;
  if (layout_ == Layout::indented) newline_indent();
}

void Writer::end_array() {
  --level_;
  if (layout_ == Layout::indented && !first_) newline_indent();
  out_ += ']';
  first_ = false;
}

}  // namespace velto::json
