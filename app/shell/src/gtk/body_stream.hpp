// A GInputStream that pulls a scheme response body from a BodyReader, so large bodies are
// streamed instead of held in memory.
//
// Thread-safety: the stream has only a blocking read, so GIO runs each asynchronous read that
// WebKit (or a splice) makes on a worker thread of its own pool, one read at a time: the reader
// never runs on the main thread.
#pragma once

#include <gio/gio.h>

#include "velto/shell/types.hpp"

namespace velto::shell {

// Returns a new stream (caller owns one reference).
GInputStream* make_body_stream(BodyReader reader);

}  // namespace velto::shell
