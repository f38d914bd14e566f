#include "velto/app/media/byte_range.hpp"

namespace velto::app {

ByteRange parse_byte_range(std::optional<std::string_view> header, std::uint64_t length) {
  const RangeAsk ask = read_range_header(header, length);
  // Any "bytes=" value is answered as a range, the whole file when it names no bounds.
  return ByteRange{ask.form != RangeAsk::Form::kNone, ask.start, ask.end};
}

bool range_satisfiable(const ByteRange& range, std::uint64_t length) {
  return range.start < length && range.end >= range.start;
}

}  // namespace velto::app
