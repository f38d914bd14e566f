// Bytes written as lower-case hexadecimal digits, two a byte (digests, identifiers).
//
// Thread-safety: pure function.
#pragma once

#include <span>
#include <string>

namespace velto {

std::string to_hex(std::span<const unsigned char> bytes);

}  // namespace velto
