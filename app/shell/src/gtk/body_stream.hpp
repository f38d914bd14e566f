// A GInputStream that pulls a scheme response body from a BodyReader, so large bodies are
// streamed instead of held in memory.
//
// Thread-safety: the stream is read by WebKit on the main thread.
#pragma once

#include <gio/gio.h>

#include "velto/shell/types.hpp"

namespace velto::shell {

// Returns a new stream (caller owns one reference).
GInputStream* make_body_stream(BodyReader reader);

}  // namespace velto::shell
