// The answer to WebKitGTK's media player for an application's own schemes. WebKitGTK hands the
// address of an audio or video element to GStreamer, which has no source for a scheme registered
// with the web context; the shell's GStreamer source (app/shell/gst/velto_media_src.cpp, loaded in
// the web process) asks this server instead, over a Unix socket in a folder only the user can open.
// Each connection carries one request framed as HTTP/1.1 ("GET <whole address> HTTP/1.1", headers,
// an empty line); it is answered through the scheme's handler on the main thread, exactly as
// WebKit's own scheme requests are, its body streamed (body_stream.hpp), then the connection is
// closed.
//
// Thread-safety: created, used and destroyed on the thread whose main context runs it (the main
// thread in the shell); body reads run on GIO's worker threads.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "velto/shell/types.hpp"

typedef struct _GSocketService GSocketService;

namespace velto::shell {

// Answers one request (the scheme's handler; 404 for a scheme that has none).
using PlayerAnswer = std::function<SchemeResponse(const SchemeRequest&)>;

class PlayerSocket {
 public:
  // Listens on a new socket in a new private temporary folder. Errors: "player socket: {error}".
  static ShellResult<std::unique_ptr<PlayerSocket>> start(PlayerAnswer answer);
  // Stops listening, ends open connections, removes the socket and its folder.
  ~PlayerSocket();
  PlayerSocket(const PlayerSocket&) = delete;
  PlayerSocket& operator=(const PlayerSocket&) = delete;

  const std::string& path() const { return path_; }

  struct State;

 private:
  PlayerSocket() = default;
  GSocketService* service_ = nullptr;
  std::shared_ptr<State> state_;
  std::string dir_;
  std::string path_;
};

// The start of an HTTP/1.1 answer for `response`: status line, Content-Type (when set), its
// headers, Content-Length (when known) and "Connection: close", then the empty line.
std::string player_answer_head(const SchemeResponse& response);

// The request a connection carried, from its lines (request line first, then headers, without
// line ends); nullopt when the request line is not "<method> <address> HTTP/1.x".
std::optional<SchemeRequest> parse_player_request(const std::vector<std::string>& lines);

}  // namespace velto::shell
