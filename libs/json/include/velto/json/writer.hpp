// Writer: appends JSON tokens to one growing string, in the compact layout (no
// white space) or the indented layout (2 spaces per level, "key": value, an
// empty object or array written {} / []).
//
// Strings: quotation mark and reverse solidus escaped, \n \r \t \b \f short
// escapes, other bytes below 0x20 as \u00XX; everything else ("/" and non-ASCII
// included) unchanged. Floats: shortest round-trip digits, whole values end
// ".0", exponent form outside the plain range (1e+13, 1.5e+20, 1e-7); a value
// that is not finite is written as null.
//
// Thread-safety: one Writer per thread; it borrows the output string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velto::json {

enum class Layout : std::uint8_t { compact, indented };

class Writer {
 public:
  // `level`: the indentation level of the line holding the first opening
  // bracket (used when a record is written nested inside an enclosing file).
  explicit Writer(std::string& out, Layout layout = Layout::compact, int level = 0)
      : out_(out), layout_(layout), level_(level) {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void null() { out_ += "null"; }
  void boolean(bool b) { out_ += b ? "true" : "false"; }
  void integer(std::uint64_t n);
  void integer(std::int64_t n);
  void f32(float f);   // E (power of ten of the first digit) in [-6, 12]: plain
  void f64(double d);  // E in [-5, 15]: plain
  void string(std::string_view s);

  void begin_object();
  void key(std::string_view k);  // the separator before it, then the key and colon
  void end_object();
  void begin_array();
  void element();  // call before each array element
  void end_array();

  Layout layout() const { return layout_; }
  std::string& out() { return out_; }

 private:
  void newline_indent();

  std::string& out_;
  Layout layout_;
  int level_;
  bool first_ = true;  // no member yet in the innermost open container
};

// Helpers writing into a string (appending).
void append_escaped_string(std::string& out, std::string_view s);
void append_f32(std::string& out, float f);
void append_f64(std::string& out, double d);

}  // namespace velto::json
