// Text-mode reading: the tokenizer, number and string decoding, skipping of
// extra values, and the container steps shared by every codec.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "velto/base/utf8.hpp"
#include "velto/json/reader.hpp"

namespace velto::json {

namespace {
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kExpectedValue = "expected value";

// Takes an int so that the -1 returned by peek_nonws at the end of the text can be passed in and
// is simply not a digit.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Expects a code point up to 0x10FFFF that is no surrogate, which the pairing checks in
// parse_string_body ensure. For example 0x20AC takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
}  // namespace

// Just the member that belongs to kind is read; parse_number sets no other.
std::string Number::describe() const {
  switch (kind) {
    case Kind::unsigned_integer: return found::integer(u64);
    case Kind::signed_integer: return found::integer(i64);
    case Kind::floating: break;
  }
  return found::floating(f64);
}

// ------------------------------------------------------------------ errors

void TextReader::position_at(std::size_t index, JsonError& e) const {
  std::size_t line = 1;
  std::size_t line_start = 0;
  const char* data = text_.data();
  for (std::size_t i = 0; i < index; ++i) {
    if (data[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  e.line = line;
  e.column = index - line_start;
}

bool TextReader::fail(std::string message) {
  has_error_ = true;
  error_.message = std::move(message);
  error_.line = 0;
  error_.column = 0;
  return false;
}

// For a problem in bytes already consumed: the column is that of the last byte before index_.
bool TextReader::fail_here(std::string message) {
  fail(std::move(message));
  position_at(index_, error_);
  return false;
}

bool TextReader::fail_peek(std::string message) {
  fail(std::move(message));
  // The offending byte has not been consumed, so one is added to count it in; the minimum keeps
  // the position inside the text when the end was reached.
  position_at(std::min(text_.size(), index_ + 1), error_);
  return false;
}

void TextReader::fix_position() {
  // Fills in a missing position but does not move one that was set closer to the problem.
  if (has_error_ && error_.line == 0) position_at(index_, error_);
}

// ------------------------------------------------------------------ scalars

bool TextReader::parse_ident(std::string_view rest) {
  // The caller has eaten the first letter. Each byte is consumed before it is compared, so a
  // mismatch is included in the position: nulx fails at column 4. What follows the word is left to
  // the next read, which is where nullx fails.
  for (char expected : rest) {
    if (index_ >= text_.size()) return fail_here(std::string(kEofValue));
    const char c = text_[index_++];
    if (c != expected) return fail_here("expected ident");
  }
  return true;
}

// The first byte decides which word must follow. Anything else goes to invalid_type, and out is
// written just on success.
bool TextReader::read_bool(bool& out, std::string_view expected) {
  const int c = peek_nonws();
  if (c == 't') {
    eat();
    if (!parse_ident("rue")) return false;
    out = true;
    return true;
  }
  if (c == 'f') {
    eat();
    if (!parse_ident("alse")) return false;
    out = false;
    return true;
  }
  return invalid_type(expected);
}

bool TextReader::read_null(std::string_view expected) {
  const int c = peek_nonws();
  if (c == 'n') {
    eat();
    return parse_ident("ull");
  }
  return invalid_type(expected);
}

// Success with is_null false means that another value comes next and is still unread. Failure
// means a word that starts with n but is not null.
bool TextReader::read_null_if_present(bool& is_null) {
  is_null = false;
  if (peek_nonws() != 'n') return true;
  eat();
  if (!parse_ident("ull")) return false;
  is_null = true;
  return true;
}

bool TextReader::read_number(Number& out, std::string_view expected) {
  const int c = peek_nonws();
  if (c == '-' || is_digit(c)) return parse_number(out);
  return invalid_type(expected);
}

// Must start at a minus or a digit. The grammar is checked by hand while integers are accumulated
// exactly; a number with a fraction, an exponent or too many digits is then converted by
// from_chars over the same bytes.
bool TextReader::parse_number(Number& out) {
  const std::size_t start = index_;
  bool positive = true;
  if (text_[index_] == '-') {
    positive = false;
    ++index_;
  }
  if (index_ >= text_.size()) return fail_here(std::string(kEofValue));
  const char first = text_[index_++];
  std::uint64_t significand = 0;
  bool overflow = false;
  bool nonzero = false;
  // A leading zero must stand alone, so 01 is refused.
  if (first == '0') {
    if (index_ < text_.size() && is_digit(text_[index_]))
      return fail_peek(std::string(kInvalidNumber));
  } else if (first >= '1' && first <= '9') {
    nonzero = true;
    significand = static_cast<std::uint64_t>(first - '0');
    while (index_ < text_.size() && is_digit(text_[index_])) {
      const auto digit = static_cast<std::uint64_t>(text_[index_] - '0');
      if (!overflow) {
        // Tests whether another digit fits before multiplying. With significand
        // 1844674407370955161 the digit 5 still passes, giving the largest 64-bit value, while 6
        // lowers the limit to 1844674407370955160 and counts as overflow.
        if (significand > (UINT64_MAX - digit) / 10) {
          overflow = true;
        } else {
          significand = significand * 10 + digit;
        }
      }
      // Digits are consumed even after an overflow, because the conversion below needs the full
      // extent of the number.
      ++index_;
    }
  } else {
    return fail_here(std::string(kInvalidNumber));
  }
  // An integer too large for 64 bits is read as a double instead of being refused.
  bool is_float = overflow;
  if (index_ < text_.size() && text_[index_] == '.') {
    is_float = true;
    ++index_;
    bool any = false;
    while (index_ < text_.size() && is_digit(text_[index_])) {
      // Tracks whether any digit of the mantissa is not zero, so that 0.0e999 can be accepted as
      // zero and not reported as out of range.
      if (text_[index_] != '0') nonzero = true;
      any = true;
      ++index_;
    }
    // At least one digit must follow the point; the message tells a wrong byte from the end of the
    // text.
    if (!any) {
      if (index_ < text_.size()) return fail_peek(std::string(kInvalidNumber));
      return fail_peek(std::string(kEofValue));
    }
  }
  bool exponent_overflow = false;
  bool exponent_negative = false;
  if (index_ < text_.size() && (text_[index_] == 'e' || text_[index_] == 'E')) {
    is_float = true;
    ++index_;
    if (index_ < text_.size() && (text_[index_] == '+' || text_[index_] == '-')) {
      exponent_negative = text_[index_] == '-';
      ++index_;
    }
    if (index_ >= text_.size()) return fail_here(std::string(kEofValue));
    if (!is_digit(text_[index_])) {
      // Consumed first so that the position includes the wrong byte.
      ++index_;
      return fail_here(std::string(kInvalidNumber));
    }
    std::int64_t exp = 0;
    while (index_ < text_.size() && is_digit(text_[index_])) {
      if (!exponent_overflow) {
        exp = exp * 10 + (text_[index_] - '0');
        // Checked after each digit, so exp cannot grow far beyond the limit and the multiplication
        // above cannot overflow 64 bits.
        if (exp > 2147483647) {
          exponent_overflow = true;
          // A huge positive exponent is an error just for a nonzero mantissa. For zero, or with a
          // negative exponent, the remaining digits are consumed and the result is zero.
          if (nonzero && !exponent_negative) return fail_here("number out of range");
        }
      }
      ++index_;
    }
  }
  if (!is_float) {
    if (positive) {
      out.kind = Number::Kind::unsigned_integer;
      out.u64 = significand;
    } else if (significand == 0 || significand > static_cast<std::uint64_t>(INT64_MAX) + 1) {
      // Negative zero has no integer form, so -0 becomes the double -0.0. A magnitude above 2^63
      // does not fit a signed integer and also becomes a double.
      out.kind = Number::Kind::floating;
      out.f64 = -static_cast<double>(significand);
    } else {
      out.kind = Number::Kind::signed_integer;
      // Negating as unsigned avoids signed overflow for -9223372036854775808, whose magnitude 2^63
      // is one more than INT64_MAX.
      out.i64 = static_cast<std::int64_t>(0 - significand);
    }
    return true;
  }
  out.kind = Number::Kind::floating;
  // A nonzero number gets here with exponent_overflow just when the exponent was negative, so zero
  // is right in both cases; the sign is kept.
  if (exponent_overflow || !nonzero) {
    out.f64 = positive ? 0.0 : -0.0;
    return true;
  }
  double value = 0.0;
  const char* begin = text_.data() + start;
  const char* end = text_.data() + index_;
  auto res = std::from_chars(begin, end, value);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow or underflow: decide by the power of ten of the first significant digit.
    std::int64_t int_digits = 0;
    // Counts the zeros between the point and the first significant digit; zeros in front of the
    // point are not counted anywhere.
    std::int64_t leading_fraction_zeros = 0;
    bool after_point = false;
    bool seen_significant = false;
    std::int64_t exp10 = 0;
    for (const char* p = begin; p < end; ++p) {
      const char ch = *p;
      if (ch == '-') continue;
      if (ch == '.') {
        after_point = true;
        continue;
      }
      if (ch == 'e' || ch == 'E') {
        // As in shortest_digits, a plus has to be stepped over for from_chars. The value fits,
        // since larger exponents returned earlier.
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exp10);
        break;
      }
      if (ch != '0') seen_significant = true;
      if (!after_point) {
        if (seen_significant) ++int_digits;
      } else if (!seen_significant) {
        ++leading_fraction_zeros;
      }
    }
    // For 123e400 there are 3 integer digits, giving 2 + 400 = 402, which is too large. For
    // 0.001e-400 there are 2 leading zeros, giving -3 - 400 = -403, which is too small.
    const std::int64_t e10 =
        (int_digits > 0 ? int_digits - 1 : -(leading_fraction_zeros + 1)) + exp10;
    // The sign is enough to decide, because a number that is out of range for a double lies
    // hundreds of powers of ten away from 1.
    const bool big = e10 > 0;
    if (big) return fail_here("number out of range");
    // Too small is not an error: the result is a zero with the sign of the input.
    out.f64 = positive ? 0.0 : -0.0;
    return true;
  }
  if (res.ec != std::errc() || std::isinf(value)) return fail_here("number out of range");
  out.f64 = value;
  return true;
}

// Reports a value of the wrong kind. Scalars are read in full so that the message can quote them,
// which means a malformed one gives its own syntax error instead. Arrays and objects are named by
// kind and left unread.
bool TextReader::invalid_type(std::string_view expected) {
  const int c = peek_nonws();
  switch (c) {
    case -1: return fail_peek(std::string(kEofValue));
    case 'n':
      eat();
      if (!parse_ident("ull")) return false;
      return fail_here(message::invalid_type(found::kNull, expected));
    case 't':
      eat();
      if (!parse_ident("rue")) return false;
      return fail_here(message::invalid_type(found::boolean(true), expected));
    case 'f':
      eat();
      if (!parse_ident("alse")) return false;
      return fail_here(message::invalid_type(found::boolean(false), expected));
    case '"': {
      eat();
      std::string s;
      if (!parse_string_body(s)) return false;
      return fail_here(message::invalid_type(found::string(s), expected));
    }
    case '[': return fail_here(message::invalid_type(found::kSequence, expected));
    case '{': return fail_here(message::invalid_type(found::kMap, expected));
    default:
      if (c == '-' || is_digit(c)) {
        Number n;
        if (!parse_number(n)) return false;
        return fail_here(message::invalid_type(n.describe(), expected));
      }
      return fail_peek(std::string(kExpectedValue));
  }
}

// ------------------------------------------------------------------ strings

bool TextReader::read_string(std::string& out, std::string_view expected) {
  if (peek_nonws() != '"') return invalid_type(expected);
  eat();
  // parse_string_body appends, so old content has to go first.
  out.clear();
  return parse_string_body(out);
}

// Starts after the opening quote and consumes the closing one. Plain bytes are copied in runs:
// start marks the first byte not copied yet, and the run is flushed at each escape and at the end.
bool TextReader::parse_string_body(std::string& out) {
  const char* data = text_.data();
  const std::size_t size = text_.size();
  std::size_t start = index_;
  for (;;) {
    while (index_ < size) {
      const unsigned char c = static_cast<unsigned char>(data[index_]);
      // Bytes of 0x80 and above do not stop the run, as UTF-8 is checked for the whole string at
      // the end.
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++index_;
    }
    if (index_ >= size) return fail_here(std::string(kEofString));
    const char c = data[index_];
    if (c == '"') {
      out.append(data + start, index_ - start);
      ++index_;
      // Decoded escapes produce valid UTF-8, so a failure here comes from raw bytes in the text.
      if (!is_valid_utf8(out)) return fail_here("invalid unicode code point");
      return true;
    }
    if (c == '\\') {
      out.append(data + start, index_ - start);
      ++index_;
      if (index_ >= size) return fail_here(std::string(kEofString));
      const char e = data[index_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          auto hex4 = [&](std::uint32_t& v) {
            // index_ does not exceed size here, so the subtraction cannot wrap around. A cut-off
            // escape moves to the end of the text, where the error is placed.
            if (size - index_ < 4) {
              index_ = size;
              return fail_here(std::string(kEofString));
            }
            int a = hex_value(data[index_]), b = hex_value(data[index_ + 1]);
            int cc = hex_value(data[index_ + 2]), d = hex_value(data[index_ + 3]);
            // All four bytes are consumed before they are judged, so a bad digit is reported at
            // the end of the group.
            index_ += 4;
            if (a < 0 || b < 0 || cc < 0 || d < 0) return fail_here("invalid escape");
            v = static_cast<std::uint32_t>((a << 12) | (b << 8) | (cc << 4) | d);
            return true;
          };
          std::uint32_t n1 = 0;
          if (!hex4(n1)) return false;
          // The second half of a surrogate pair may not come first.
          if (n1 >= 0xDC00 && n1 <= 0xDFFF)
            return fail_here("lone leading surrogate in hex escape");
          if (n1 >= 0xD800 && n1 <= 0xDBFF) {
            if (index_ >= size) return fail_here(std::string(kEofString));
            if (data[index_] != '\\') {
              ++index_;
              return fail_here("unexpected end of hex escape");
            }
            ++index_;
            if (index_ >= size) return fail_here(std::string(kEofString));
            if (data[index_] != 'u') {
              ++index_;
              return fail_here("unexpected end of hex escape");
            }
            ++index_;
            std::uint32_t n2 = 0;
            if (!hex4(n2)) return false;
            if (n2 < 0xDC00 || n2 > 0xDFFF)
              return fail_here("lone leading surrogate in hex escape");
            // Each half carries ten bits: D83D and DE00 give 0x3D and 0x200, which combine to
            // 0xF600, and adding 0x10000 yields 0x1F600.
            append_utf8(out, (((n1 - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
          } else {
            append_utf8(out, n1);
          }
          break;
        }
        default: return fail_here("invalid escape");
      }
      // The next run begins after the escape; otherwise its raw bytes would be copied as well.
      start = index_;
      continue;
    }
    // Consumed so that the position points at the control character.
    ++index_;
    return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
  }
}

// Follows the scan of parse_string_body but stores nothing. It checks the shape of escapes and
// refuses control characters; surrogate pairing and UTF-8 are not checked, so a skipped string can
// pass that would fail when read.
bool TextReader::skip_string_body() {
  const char* data = text_.data();
  const std::size_t size = text_.size();
  for (;;) {
    while (index_ < size) {
      const unsigned char c = static_cast<unsigned char>(data[index_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++index_;
    }
    if (index_ >= size) return fail_here(std::string(kEofString));
    const char c = data[index_];
    if (c == '"') {
      ++index_;
      return true;
    }
    if (c == '\\') {
      ++index_;
      if (index_ >= size) return fail_here(std::string(kEofString));
      const char e = data[index_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't': break;
        case 'u': {
          if (size - index_ < 4) {
            index_ = size;
            return fail_here(std::string(kEofString));
          }
          bool ok = true;
          for (int i = 0; i < 4; ++i)
            ok = ok && hex_value(data[index_ + static_cast<std::size_t>(i)]) >= 0;
          // Advances past all four digits even when the loop found a bad one early, which keeps
          // the error position the same as in parse_string_body.
          index_ += 4;
          if (!ok) return fail_here("invalid escape");
          break;
        }
        default: return fail_here("invalid escape");
      }
      continue;
    }
    ++index_;
    return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
  }
}

bool TextReader::skip_number() {
  // Syntax only; the value of a skipped number is never range-checked.
  if (index_ < text_.size() && text_[index_] == '-') ++index_;
  // A NUL stands in for the end of the text and matches no digit, so a lone minus at the end is an
  // invalid number here, while parse_number reports the end of the text.
  const char first = index_ < text_.size() ? text_[index_++] : '\0';
  if (first == '0') {
    if (index_ < text_.size() && is_digit(text_[index_]))
      return fail_peek(std::string(kInvalidNumber));
  } else if (first >= '1' && first <= '9') {
    while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
  } else {
    return fail_here(std::string(kInvalidNumber));
  }
  if (index_ < text_.size() && text_[index_] == '.') {
    ++index_;
    bool any = false;
    while (index_ < text_.size() && is_digit(text_[index_])) {
      any = true;
      ++index_;
    }
    // A skipped number reports a missing fraction digit as invalid even at the end.
    if (!any) return fail_peek(std::string(kInvalidNumber));
  }
  if (index_ < text_.size() && (text_[index_] == 'e' || text_[index_] == 'E')) {
    ++index_;
    if (index_ < text_.size() && (text_[index_] == '+' || text_[index_] == '-')) ++index_;
    // The end of the text again becomes a NUL and is refused with the same message as a wrong
    // byte.
    const char d = index_ < text_.size() ? text_[index_++] : '\0';
    if (!is_digit(d)) return fail_here(std::string(kInvalidNumber));
    while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
  }
  return true;
}

// ------------------------------------------------------------------ skipping

bool TextReader::skip_value() {
  // Iterative: the open brackets live on a byte stack, so any depth is fine.
  std::string stack;
  // The innermost open bracket is kept here and those around it on the stack; 0 means none. Each
  // pass of the outer loop takes one scalar or opening bracket, and the inner loop then handles
  // commas and closing brackets. In [1,{"a":2}] the [ is pushed when { opens, and is popped again
  // after }.
  char enclosing = 0;
  for (;;) {
    const int peek = peek_nonws();
    char frame = 0;
    switch (peek) {
      case -1: return fail_peek(std::string(kEofValue));
      case 'n':
        eat();
        if (!parse_ident("ull")) return false;
        break;
      case 't':
        eat();
        if (!parse_ident("rue")) return false;
        break;
      case 'f':
        eat();
        if (!parse_ident("alse")) return false;
        break;
      case '"':
        eat();
        if (!skip_string_body()) return false;
        break;
      case '[':
      case '{':
        // The container that was innermost so far moves to the stack before the new bracket takes
        // its place.
        if (enclosing != 0) stack += enclosing;
        enclosing = 0;
        eat();
        frame = static_cast<char>(peek);
        break;
      default:
        if (peek == '-' || is_digit(peek)) {
          if (!skip_number()) return false;
          break;
        }
        return fail_peek(std::string(kExpectedValue));
    }
    bool accept_comma = false;
    // Right after an opening bracket a comma is not allowed, but the closing bracket is, which
    // covers empty containers.
    if (frame != 0) {
      accept_comma = false;
    } else if (enclosing != 0) {
      accept_comma = true;
      frame = enclosing;
      enclosing = 0;
    } else if (!stack.empty()) {
      accept_comma = true;
      frame = stack.back();
      stack.pop_back();
    } else {
      // No container is open, so the scalar just skipped was the whole value.
      return true;
    }
    for (;;) {
      const int c = peek_nonws();
      if (c == ',' && accept_comma) {
        eat();
        // After a comma another element has to follow, so [1,] fails on the next pass with an
        // expected value error.
        break;
      }
      if ((c == ']' && frame == '[') || (c == '}' && frame == '{')) {
        eat();
        // Closing the last open container ends the value. Otherwise the one around it continues,
        // and it has just received an element, so a comma is allowed again.
        if (stack.empty()) return true;
        frame = stack.back();
        stack.pop_back();
        accept_comma = true;
        continue;
      }
      if (c == -1) return fail_peek(std::string(frame == '[' ? kEofList : kEofObject));
      if (accept_comma)
        return fail_peek(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
      break;
    }
    // In an object the key and its colon are consumed here, so the outer loop deals with values
    // alone.
    if (frame == '{') {
      const int c = peek_nonws();
      if (c == '"') {
        eat();
      } else if (c == -1) {
        return fail_peek(std::string(kEofObject));
      } else {
        return fail_peek("key must be a string");
      }
      if (!skip_string_body()) return false;
      const int colon = peek_nonws();
      if (colon == ':') {
        eat();
      } else if (colon == -1) {
        return fail_peek(std::string(kEofObject));
      } else {
        return fail_peek("expected `:`");
      }
    }
    enclosing = frame;
  }
}

// ------------------------------------------------------------------ containers

bool TextReader::enter() {
  // Counts the new level before the bracket is consumed. With 3 left, two nested containers can be
  // opened and the third fails. Callers pair each successful enter with leave; skip_value uses its
  // own stack and does not count against this limit.
  if (--remaining_depth_ == 0) return fail_peek("recursion limit exceeded");
  eat();
  return true;
}

// Passes over the comma between members and returns the following byte in c. Before the first
// member no comma is expected, so one found there is handed back in c for the caller to deal with.
// first must be true at the start and is shared by the calls for one container.
bool TextReader::member_separator(bool& first, char closer, int& c) {
  c = peek_nonws();
  if (c == ',' && !first) {
    eat();
    c = peek_nonws();
    return true;
  }
  if (c == -1) return fail_peek(std::string(closer == '}' ? kEofObject : kEofList));
  if (!first) return fail_peek(closer == '}' ? "expected `,` or `}`" : "expected `,` or `]`");
  first = false;
  return true;
}

// Success with has false means that the closing brace is next; it is left for end_object. With has
// true the key has been read and object_colon must come next.
bool TextReader::next_key(bool& first, bool& has, std::string& key) {
  has = false;
  if (peek_nonws() == '}') return true;
  int c = 0;
  if (!member_separator(first, '}', c)) return false;
  if (c == '"') {
    eat();
    key.clear();
    if (!parse_string_body(key)) return false;
    has = true;
    return true;
  }
  // A brace without a comma was caught at the top, so this one follows a comma.
  if (c == '}') return fail_peek("trailing comma");
  if (c == -1) return fail_peek(std::string(kEofValue));
  return fail_peek("key must be a string");
}

bool TextReader::object_colon() {
  const int c = peek_nonws();
  if (c == ':') {
    eat();
    return true;
  }
  if (c == -1) return fail_peek(std::string(kEofObject));
  return fail_peek("expected `:`");
}

bool TextReader::end_object() {
  const int c = peek_nonws();
  if (c == '}') {
    eat();
    return true;
  }
  if (c == ',') return fail_peek("trailing comma");
  if (c == -1) return fail_peek(std::string(kEofObject));
  return fail_peek("trailing characters");
}

// Works like next_key but does not read the element: with has true its first byte is next, and the
// caller must consume the value before calling again.
bool TextReader::next_element(bool& first, bool& has) {
  has = false;
  if (peek_nonws() == ']') return true;
  int c = 0;
  if (!member_separator(first, ']', c)) return false;
  if (c == ']') return fail_peek("trailing comma");
  if (c == -1) return fail_peek(std::string(kEofValue));
  has = true;
  return true;
}

// A reader with a fixed number of elements may stop before the bracket, so surplus input shows up
// here. Reading [1,2,3] into two fields stops at the second comma: the comma is eaten and the 3 is
// reported as trailing characters.
bool TextReader::end_array() {
  const int c = peek_nonws();
  if (c == ']') {
    eat();
    return true;
  }
  if (c == ',') {
    eat();
    // A comma directly before the bracket gets its own message.
    if (peek_nonws() == ']') return fail_peek("trailing comma");
    return fail_peek("trailing characters");
  }
  if (c == -1) return fail_peek(std::string(kEofList));
  return fail_peek("trailing characters");
}

// Gives a position to an error raised without one, first moving past the closing bracket if that
// is next. In nested containers the innermost one sets the position, and the outer calls return at
// the first test.
void TextReader::close_after_error(char closer) {
  if (!has_error_ || error_.line != 0) return;
  const int c = peek_nonws();
  if (c == closer) {
    // For arrays a comma is stepped over as well, so the position moves on towards the next
    // element.
    eat();
  } else if (c == ',' && closer == ']') {
    eat();
    peek_nonws();
  }
  fix_position();
}

bool TextReader::finish() {
  // To be called after the top-level value: anything but the end of the text is an error.
  if (peek_nonws() != -1) return fail_peek("trailing characters");
  return true;
}

// ------------------------------------------------------------------ trees

bool TextReader::read_value(Value& out) {
  // Builds a tree of any kind of value. Nested containers recurse, with enter limiting the depth,
  // and out is assigned just after a value has been read completely.
  const int c = peek_nonws();
  switch (c) {
    case -1: return fail_peek(std::string(kEofValue));
    case 'n':
      eat();
      if (!parse_ident("ull")) return false;
      out = Value();
      return true;
    case 't':
      eat();
      if (!parse_ident("rue")) return false;
      out = Value(true);
      return true;
    case 'f':
      eat();
      if (!parse_ident("alse")) return false;
      out = Value(false);
      return true;
    case '"': {
      eat();
      std::string s;
      if (!parse_string_body(s)) return false;
      out = Value(std::move(s));
      return true;
    }
    case '[': {
      if (!enter()) return false;
      Value::Array items;
      bool first = true;
      bool ok = true;
      for (;;) {
        bool has = false;
        if (!next_element(first, has)) {
          ok = false;
          break;
        }
        if (!has) break;
        Value item;
        if (!read_value(item)) {
          ok = false;
          break;
        }
        items.push_back(std::move(item));
      }
      // Placed before the tests so that the depth is restored after a failed element too.
      leave();
      if (!ok) return false;
      if (!end_array()) return false;
      out = Value(std::move(items));
      return true;
    }
    case '{': {
      if (!enter()) return false;
      Value::Object members;
      bool first = true;
      bool ok = true;
      std::string key;
      for (;;) {
        bool has = false;
        if (!next_key(first, has, key)) {
          ok = false;
          break;
        }
        if (!has) break;
        Value item;
        if (!object_colon() || !read_value(item)) {
          ok = false;
          break;
        }
        // The key is copied because its string is reused for the next member, while the item is
        // fresh in each round and can be moved.
        members.emplace_back(key, std::move(item));
      }
      leave();
      if (!ok) return false;
      if (!end_object()) return false;
      out = Value::object(std::move(members));
      return true;
    }
    default:
      if (c == '-' || is_digit(c)) {
        Number n;
        if (!parse_number(n)) return false;
        // The kind found by parse_number carries over to the tree, so large unsigned integers,
        // negative integers and floats stay distinct.
        switch (n.kind) {
          case Number::Kind::unsigned_integer: out = Value(n.u64); break;
          case Number::Kind::signed_integer: out = Value(n.i64); break;
          case Number::Kind::floating: out = Value(n.f64); break;
        }
        return true;
      }
      return fail_peek(std::string(kExpectedValue));
  }
}

}  // namespace velto::json
