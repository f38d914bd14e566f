/*
 * Serves one HTTP/1.1 style request per Unix socket connection without blocking the main loop.
 * start() makes the folder, the socket and the service; each incoming socket becomes a heap
 * Connection that is handed as user data from one GIO callback to the next. Lines are read until
 * an empty one, the request is parsed and answered, the head is written, then the body is spliced
 * out. One asynchronous operation is pending per Connection at a time, and the callback that ends
 * the chain deletes it.
 */
#include "gtk/player_socket.hpp"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <glib/gstdio.h>
#include <libsoup/soup.h>

#include <string_view>
#include <vector>

#include "gtk/body_stream.hpp"

namespace velto::shell {

// Shared by the server, its service and the open connections, so the handler and the cancellable
// outlive PlayerSocket until the last pending callback has run.
struct PlayerSocket::State {
  PlayerAnswer answer;
  GCancellable* cancel = g_cancellable_new();  // ends every open connection
  ~State() { g_object_unref(cancel); }
};

namespace {

// A request is a handful of short lines; anything larger is refused.
constexpr std::size_t kMaxRequestLines = 64;
constexpr std::size_t kMaxRequestBytes = 16 * 1024;

struct Connection {
  std::shared_ptr<PlayerSocket::State> state;
  GSocketConnection* socket;
  GDataInputStream* in;
  std::vector<std::string> lines;
  std::size_t bytes = 0;
  std::string head;  // kept alive while it is written

  // The "incoming" signal only lends the socket, so the Connection takes a reference of its own to
  // keep it past on_incoming.
  Connection(std::shared_ptr<PlayerSocket::State> s, GSocketConnection* c)
      : state(std::move(s)), socket(G_SOCKET_CONNECTION(g_object_ref(c))) {
    in = g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(socket)));
    // Line ends are stripped on reading, so the empty line after the headers arrives with length
    // zero.
    g_data_input_stream_set_newline_type(in, G_DATA_STREAM_NEWLINE_TYPE_CR_LF);
  }
  ~Connection() {
    g_io_stream_close(G_IO_STREAM(socket), nullptr, nullptr);
    g_object_unref(in);
    g_object_unref(socket);
  }
};

void read_next_line(Connection* c);

// Ends the chain. The result is dropped because the connection is closed in the same way whether
// the body went out whole, failed or was cancelled.
void body_sent(GObject* out, GAsyncResult* result, gpointer data) {
  auto* c = static_cast<Connection*>(data);
  (void)g_output_stream_splice_finish(G_OUTPUT_STREAM(out), result, nullptr);
  delete c;
}

void head_sent(GObject* out, GAsyncResult* result, gpointer data);

void answer(Connection* c) {
  std::optional<SchemeRequest> request = parse_player_request(c->lines);
  SchemeResponse response =
      request ? c->state->answer(*request) : SchemeResponse::text(400, "malformed request");
  GInputStream* body = nullptr;
  if (response.reader) {
    body = make_body_stream(std::move(response.reader));
  } else {
    // The body moves to the heap because the stream is read after `response` is gone; the GBytes
    // deletes the string with its last reference.
    auto* copy = new std::string(std::move(response.body));
    // Taken from the moved string, replacing a length the handler may have set: a body of "hello"
    // is announced as 5.
    response.length = static_cast<std::int64_t>(copy->size());
    GBytes* bytes = g_bytes_new_with_free_func(
        copy->data(), copy->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, copy);
    body = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
  }
  // The asynchronous write does not copy its buffer, so the head has to live in the Connection.
  c->head = player_answer_head(response);
  // The socket takes over the only reference to the body, which is thus released even when the
  // head cannot be written and the splice never starts.
  g_object_set_data_full(G_OBJECT(c->socket), "velto-body", body, g_object_unref);
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(c->socket));
  g_output_stream_write_all_async(out, c->head.data(), c->head.size(), G_PRIORITY_DEFAULT,
                                  c->state->cancel, head_sent, c);
}

void head_sent(GObject* out, GAsyncResult* result, gpointer data) {
  auto* c = static_cast<Connection*>(data);
  if (!g_output_stream_write_all_finish(G_OUTPUT_STREAM(out), result, nullptr, nullptr)) {
    delete c;
    return;
  }
  auto* body = G_INPUT_STREAM(g_object_get_data(G_OBJECT(c->socket), "velto-body"));
  // The body's reads run on GIO's worker threads: the main thread never waits for the disk.
  g_output_stream_splice_async(
      G_OUTPUT_STREAM(out), body,
      static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE |
                                            G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
      G_PRIORITY_DEFAULT, c->state->cancel, body_sent, c);
}

void line_read(GObject* in, GAsyncResult* result, gpointer data) {
  auto* c = static_cast<Connection*>(data);
  gsize length = 0;
  char* line =
      g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(in), result, &length, nullptr);
  if (line == nullptr) {  // closed, cancelled or failed before the request was whole
    delete c;
    return;
  }
  std::string text(line, length);
  g_free(line);
  if (text.empty()) {
    answer(c);
    return;
  }
  c->bytes += text.size();
  c->lines.push_back(std::move(text));
  // 64 lines pass and the 65th drops the connection without an answer. The byte count leaves out
  // line ends.
  if (c->lines.size() > kMaxRequestLines || c->bytes > kMaxRequestBytes) {
    delete c;
    return;
  }
  read_next_line(c);
}

void read_next_line(Connection* c) {
  g_data_input_stream_read_line_async(c->in, G_PRIORITY_DEFAULT, c->state->cancel, line_read, c);
}

// `data` is the pointer owned by the service; copying it gives the new Connection its own share of
// the state.
gboolean on_incoming(GSocketService*, GSocketConnection* socket, GObject*, gpointer data) {
  auto* state = static_cast<std::shared_ptr<PlayerSocket::State>*>(data);
  read_next_line(new Connection(*state, socket));
  return TRUE;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<SchemeRequest> parse_player_request(const std::vector<std::string>& lines) {
  if (lines.empty()) return std::nullopt;
  std::string_view first = lines[0];
  const std::size_t a = first.find(' ');
  const std::size_t b = first.rfind(' ');
  if (a == std::string_view::npos || a == b || first.substr(b + 1, 7) != "HTTP/1.") {
    return std::nullopt;
  }
  SchemeRequest r;
  r.method = std::string(first.substr(0, a));
  r.uri = std::string(first.substr(a + 1, b - a - 1));
  // The encoded flag keeps percent escapes, so a path "/a%20b" reaches the handler as written.
  GUri* uri = g_uri_parse(r.uri.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (uri == nullptr) return std::nullopt;
  r.path = g_uri_get_path(uri);
  g_uri_unref(uri);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    // Only the first colon separates, so "Host: a:1" gives the value "a:1".
    r.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                           std::string(trim(line.substr(colon + 1))));
  }
  return r;
}

std::string player_answer_head(const SchemeResponse& response) {
  const char* phrase = soup_status_get_phrase(static_cast<guint>(response.status));
  std::string head =
      "HTTP/1.1 " + std::to_string(response.status) + " " + (phrase ? phrase : "Unknown") + "\r\n";
  if (!response.content_type.empty()) head += "Content-Type: " + response.content_type + "\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  // Without a length the reader finds the end of the body by the connection closing, as the next
  // header announces.
  if (response.length) head += "Content-Length: " + std::to_string(*response.length) + "\r\n";
  head += "Connection: close\r\n\r\n";
  return head;
}

ShellResult<std::unique_ptr<PlayerSocket>> PlayerSocket::start(PlayerAnswer answer) {
  GError* error = nullptr;
  char* dir = g_dir_make_tmp("velto-player-XXXXXX", &error);  // mode 0700
  if (dir == nullptr) {
    std::string text = std::string("player socket: ") + error->message;
    g_error_free(error);
    return velto::unexpected(std::move(text));
  }
  std::unique_ptr<PlayerSocket> socket(new PlayerSocket());
  // Stored before anything else can fail, so that the destructor removes the folder on a later
  // error return.
  socket->dir_ = dir;
  g_free(dir);
  socket->path_ = socket->dir_ + "/player.sock";
  socket->state_ = std::make_shared<State>();
  socket->state_->answer = std::move(answer);

  GSocketService* service = g_socket_service_new();
  GSocketAddress* address = g_unix_socket_address_new(socket->path_.c_str());
  const gboolean added =
      g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                    G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error);
  g_object_unref(address);
  if (!added) {
    std::string text = std::string("player socket: ") + error->message;
    g_error_free(error);
    g_object_unref(service);
    return velto::unexpected(std::move(text));
  }
  // Freed with the service, so the pointer given to the signal handler stays valid as long as the
  // service can emit.
  auto* held = new std::shared_ptr<State>(socket->state_);
  g_object_set_data_full(G_OBJECT(service), "velto-state", held,
                         [](gpointer p) { delete static_cast<std::shared_ptr<State>*>(p); });
  g_signal_connect(service, "incoming", G_CALLBACK(on_incoming), held);
  g_socket_service_start(service);
  socket->service_ = service;
  return socket;
}

// New connections are shut out before the open ones are cancelled; their callbacks run later from
// the main context and delete the Connections. The socket file goes first because rmdir removes
// only an empty folder.
PlayerSocket::~PlayerSocket() {
  if (service_) {
    g_socket_service_stop(service_);
    g_socket_listener_close(G_SOCKET_LISTENER(service_));
    g_object_unref(service_);
  }
  if (state_) g_cancellable_cancel(state_->cancel);
  if (!path_.empty()) g_unlink(path_.c_str());
  if (!dir_.empty()) g_rmdir(dir_.c_str());
}

}  // namespace velto::shell
