/*
 * Builds the texts of JSON errors and the short descriptions of values quoted in them. The found
 * functions turn the value that was met into a phrase, and the message functions join such a
 * phrase, or a field or variant name, to what was expected. Floats pass through display_float,
 * which takes the shortest digits from shortest_digits and lays them out without an exponent. No
 * state is shared, and JsonError::to_string appends the position when one is known.
 */
#include "velto/json/error.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace velto::json {

std::string JsonError::to_string() const {
  if (line == 0) return message;
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

namespace {

// Shortest round-trip digits and the power of ten of the first digit.
struct Digits {
  char digits[32];
  int count = 0;
  int exponent = 0;  // value = 0.d1d2d3... * 10^(exponent + 1)
};

Digits shortest_digits(double value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::scientific);
  Digits d;
  const char* p = buf;
  if (*p == '-') ++p;
  for (; p < res.ptr && *p != 'e'; ++p) {
    if (*p != '.') d.digits[d.count++] = *p;
  }
  if (p < res.ptr && *p == 'e') {
    int e = 0;
    // from_chars rejects a leading plus but accepts a minus, so just the plus is stepped over.
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, e);
    d.exponent = e;
  }
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
  return d;
}

}  // namespace

std::string display_float(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string out;
  // signbit also catches negative zero, which a comparison with 0 would miss.
  if (std::signbit(value)) out += '-';
  const Digits d = shortest_digits(value);
  if (d.count == 1 && d.digits[0] == '0') {
    out += "0.0";
    return out;
  }
  if (d.exponent >= 0) {
    // Digits that run out before the decimal point are padded with zeros: 1500 has digits 15 and
    // exponent 3, so four places give 1500 and then .0 is added. For 12.5 two places are used and
    // the remaining 5 follows the point.
    const int int_len = d.exponent + 1;
    for (int i = 0; i < int_len; ++i) out += i < d.count ? d.digits[i] : '0';
    if (d.count > int_len) {
      out += '.';
      out.append(d.digits + int_len, static_cast<std::size_t>(d.count - int_len));
    } else {
      out += ".0";
    }
  } else {
    out += "0.";
    // The exponent is negative here: 0.0015 has digits 15 and exponent -3, so two zeros go between
    // the point and the digits.
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out.append(d.digits, static_cast<std::size_t>(d.count));
  }
  return out;
}

namespace found {
std::string boolean(bool value) { return value ? "boolean `true`" : "boolean `false`"; }
std::string integer(std::uint64_t value) { return "integer `" + std::to_string(value) + "`"; }
std::string integer(std::int64_t value) { return "integer `" + std::to_string(value) + "`"; }
std::string floating(double value) { return "floating point `" + display_float(value) + "`"; }

std::string string(std::string_view value) {
  // Debug form of a text: quoted, with escapes for quote, backslash and
  // control characters.
  std::string out = "string \"";
  // Unsigned bytes keep the range test below from treating UTF-8 bytes of 0x80 and above as
  // control characters; they are copied unchanged.
  for (unsigned char c : value) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[16];
          std::snprintf(buf, sizeof(buf), "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}
}  // namespace found

namespace message {

std::string invalid_type(std::string_view found, std::string_view expected) {
  std::string out = "invalid type: ";
  out += found;
  out += ", expected ";
  out += expected;
  return out;
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  std::string out = "invalid value: ";
  out += found;
  out += ", expected ";
  out += expected;
  return out;
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  std::string out = "invalid length " + std::to_string(length) + ", expected ";
  out += expected;
  return out;
}

std::string missing_field(std::string_view field) {
  std::string out = "missing field `";
  out += field;
  out += '`';
  return out;
}

std::string duplicate_field(std::string_view field) {
  std::string out = "duplicate field `";
  out += field;
  out += '`';
  return out;
}

// Callers handle the empty list themselves, since this would return a bare prefix with no names
// after it.
std::string one_of(std::span<const std::string_view> names) {
  std::string out;
  if (names.size() == 1) {
    out += '`';
    out += names[0];
    out += '`';
  } else if (names.size() == 2) {
    out += '`';
    out += names[0];
    out += "` or `";
    out += names[1];
    out += '`';
  } else {
    out += "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) out += ", ";
      out += '`';
      out += names[i];
      out += '`';
    }
  }
  return out;
}

std::string unknown_field(std::string_view field, std::span<const std::string_view> expected) {
  std::string out = "unknown field `";
  out += field;
  out += "`, ";
  if (expected.empty()) return out + "there are no fields";
  return out + "expected " + one_of(expected);
}

std::string unknown_variant(std::string_view variant, std::span<const std::string_view> expected) {
  std::string out = "unknown variant `";
  out += variant;
  out += "`, ";
  if (expected.empty()) return out + "there are no variants";
  return out + "expected " + one_of(expected);
}

std::string elements_in_sequence(std::size_t count) {
  if (count == 1) return "1 element in sequence";
  return std::to_string(count) + " elements in sequence";
}

}  // namespace message
}  // namespace velto::json
