/*
 * Lists the Bible translations embedded in the program and unpacks the Brotli-compressed JSON of
 * one on request. The table holds views of the embedded bytes, so nothing is decompressed until
 * bundled_translation_json is given an entry. Each call decodes afresh into a string the caller
 * owns.
 */
#include "velto/db/bundled_bibles.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstdint>

// Start and end of each compressed text, defined by the generated
// bundled_bibles_data.cpp (an .incbin of the build's brotli output).
extern "C" const unsigned char velto_bible_kjv_begin[];
extern "C" const unsigned char velto_bible_kjv_end[];

namespace velto::db {
namespace {

std::span<const unsigned char> blob(const unsigned char* begin, const unsigned char* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}

const std::array<BuiltinTranslation, 1>& table() {
  // Static storage keeps the span handed out by builtin_translations valid after the call returns.
  static const std::array<BuiltinTranslation, 1> kTable = {{
      {"KJV", "King James Version", "en",
       "King James Version (1611); text from Debian's bible-kjv-text (Bible Retrieval System, Chip "
       "Chapin)",
       "Public Domain", blob(velto_bible_kjv_begin, velto_bible_kjv_end)},
  }};
  return kTable;
}

}  // namespace

std::span<const BuiltinTranslation> builtin_translations() { return table(); }

DbResult<std::string> bundled_translation_json(const BuiltinTranslation& translation) {
  auto fail = [&] {
    return DbError::internal("built-in bible " + std::string(translation.abbr) +
                             " does not decompress");
  };
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return unexpected(fail());

  std::string out;
  // Starts at four times the compressed size, at least 65536 bytes: 10000 bytes in give 65536,
  // 20000 give 80000.
  out.resize(std::max<std::size_t>(translation.compressed_json.size() * 4, 1 << 16));
  std::size_t available_in = translation.compressed_json.size();
  const std::uint8_t* next_in = translation.compressed_json.data();
  std::size_t written = 0;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    // Without this growth a full buffer would offer the decoder no room and the loop would never
    // end.
    if (written == out.size()) out.resize(out.size() * 2);
    std::size_t available_out = out.size() - written;
    // Taken anew each round, since resize may move the buffer.
    auto* next_out = reinterpret_cast<std::uint8_t*>(out.data() + written);
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    written = out.size() - available_out;
  }
  BrotliDecoderDestroyInstance(state);
  // Truncated input ends the loop as NEEDS_MORE_INPUT; bytes left over after a complete stream
  // fail too.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return unexpected(fail());
  out.resize(written);
  return out;
}

}  // namespace velto::db
