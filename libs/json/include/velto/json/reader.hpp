// The two reading contexts used by codecs:
//  - TextReader: text mode. One pass over JSON text in document order, values
//    decoded straight into fields, extra values skipped iteratively at any
//    depth. Errors carry " at line L column C".
//  - TreeReader: tree mode. Reads from a parsed Value; errors carry no position.
// Codecs (codec.hpp) are written against these; most code only needs the
// from_text / from_value functions of json.hpp.
//
// Positions follow one rule: a syntax error, or a refused value, is placed
// where reading stopped; an error about a record as a whole (missing,
// duplicate or unknown field, invalid length) is placed at the end of that
// record once its closing bracket is read.
//
// Thread-safety: one reader per thread; it borrows the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "velto/json/error.hpp"
#include "velto/json/value.hpp"

namespace velto::json {

// A JSON number as read from text: integers without fraction and exponent
// that fit 64 bits stay integers (non-negative unsigned, negative signed; -0
// is a float), everything else is a double.
struct Number {
  enum class Kind : std::uint8_t { unsigned_integer, signed_integer, floating };
  Kind kind = Kind::unsigned_integer;
  std::uint64_t u64 = 0;
  std::int64_t i64 = 0;
  double f64 = 0.0;

  std::string describe() const;  // integer `5`, floating point `1.5`
};

class TextReader {
 public:
  static constexpr int kMaxDepth = 128;  // the 128th nested level fails

  explicit TextReader(std::string_view text) : text_(text) {}
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // --- errors. Every reading function returns false after setting an error.
  bool has_error() const { return has_error_; }
  const JsonError& error() const { return error_; }
  // Error without a position yet (an error about a record as a whole).
  bool fail(std::string message);
  // Error at the current index / including the next byte.
  bool fail_here(std::string message);
  bool fail_peek(std::string message);
  // Gives a position-less error the current position.
  void fix_position();

  // --- scanning
  // Skips white space (space, tab, line feed, carriage return); returns the
  // next byte, or -1 at the end of the text.
  int peek_nonws() {
    while (index_ < text_.size()) {
      const char c = text_[index_];
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
      ++index_;
    }
    return -1;
  }
  void eat() { ++index_; }
  std::size_t index() const { return index_; }

  // --- values. Each skips leading white space.
  // `expected` names the wanted type in an invalid-type message ("a boolean").
  bool read_bool(bool& out, std::string_view expected = "a boolean");
  bool read_number(Number& out, std::string_view expected);
  bool read_string(std::string& out, std::string_view expected = "a string");
  // A unit value: null, else "invalid type: {found}, expected {expected}".
  bool read_null(std::string_view expected = "unit");
  // Reads null (true, is_null set) or leaves the next value unread (is_null false).
  bool read_null_if_present(bool& is_null);
  // Refuses whatever value comes next: "invalid type: {found}, expected {expected}",
  // or a syntax error when the value is malformed.
  bool invalid_type(std::string_view expected);
  // Reads and discards one well-formed value of any type and depth, without recursion.
  bool skip_value();
  // Reads one value into a tree (nesting counts toward the depth limit).
  bool read_value(Value& out);
  // After the top-level value: only white space may follow, else "trailing characters".
  bool finish();

  // --- containers (the caller has peeked '[' or '{').
  bool enter();  // depth check then consumes the bracket
  void leave() { ++remaining_depth_; }
  // Object entries. next_key: `has` false at "}"; keys are decoded into `key`.
  bool next_key(bool& first, bool& has, std::string& key);
  bool object_colon();
  bool end_object();  // "}" or the errors of a badly closed object
  // Array elements. next_element: `has` false at "]"; leaves the element unread.
  bool next_element(bool& first, bool& has);
  bool end_array();  // "]" or the errors of a badly closed array
  // For a record whose reading failed: the end step of the container (white
  // space, the closing bracket when it is next), then the position.
  void close_after_error(char closer);

 private:
  // Before an object member or array element that is not the closer: the `,`
  // (none before the first); `c` is then the character after it.
  bool member_separator(bool& first, char closer, int& c);
  bool parse_number(Number& out);  // at a '-' or digit
  bool parse_ident(std::string_view rest);
  bool parse_string_body(std::string& out);  // after the opening quote
  bool skip_string_body();
  bool skip_number();
  void position_at(std::size_t index, JsonError& e) const;

  std::string_view text_;
  std::size_t index_ = 0;
  int remaining_depth_ = kMaxDepth;
  bool has_error_ = false;
  JsonError error_;
};

class TreeReader {
 public:
  TreeReader() = default;
  // Content mode: values that were buffered from a tagged enum, where a unit
  // value may also be an empty object.
  explicit TreeReader(bool content_mode) : content_mode_(content_mode) {}

  bool fail(std::string message) {
    error_.message = std::move(message);
    return false;
  }
  bool invalid_type(const Value& v, std::string_view expected) {
    return fail(message::invalid_type(v.describe(), expected));
  }
  const JsonError& error() const { return error_; }
  JsonError take_error() { return std::move(error_); }
  bool content_mode() const { return content_mode_; }
  void set_content_mode(bool on) { content_mode_ = on; }

 private:
  JsonError error_;
  bool content_mode_ = false;
};

}  // namespace velto::json
