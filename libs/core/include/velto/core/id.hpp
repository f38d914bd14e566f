// Record identifiers: UUID version 7 written as 36 lower-case characters in the
// groups 8-4-4-4-12 ("0192f0c1-7d2a-7b3c-9e4f-0123456789ab").
//
// The first 48 bits hold the Unix time in milliseconds, then the version and
// variant bits, a 42-bit counter and 32 random bits from the operating system.
// The counter lives in one process-wide context, so the ids made by one process
// sort (as strings) in the order in which they were made, also within one
// millisecond and also across threads.
//
// Thread-safety: `new_id` may be called from any thread; the shared counter
// context is guarded by its own lock.
#pragma once

#include <string>

namespace velto::core {

// A fresh record id. Never fails: a clock before the Unix epoch reads as 0 and
// a clock that steps back keeps the last time used, so the order still holds;
// if the OS random source fails, the random bits come from a fallback
// generator (uniqueness within the process rests on the time and counter).
std::string new_id();

}  // namespace velto::core
