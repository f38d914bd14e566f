// Value types shared by the shell interface: geometry, monitors, window descriptions, window
// events and custom-scheme requests and responses.
//
// Thread-safety: plain values; no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velto/base/result.hpp"

namespace velto::shell {

// What went wrong in a shell operation: its kind, for the callers that act on it (a cancelled
// dialog is not a failure to report), and a text for the operator and the log.
enum class ShellErrorKind {
  failed,     // the operation failed; `text` says why
  cancelled,  // the user dismissed a dialog
};

struct ShellError {
  ShellErrorKind kind = ShellErrorKind::failed;
  std::string text;

  ShellError() = default;
  // A failure with its text: what nearly every shell operation reports.
  // NOLINTNEXTLINE(google-explicit-constructor)
  ShellError(std::string failure) : text(std::move(failure)) {}
  ShellError(ShellErrorKind error_kind, std::string error_text)
      : kind(error_kind), text(std::move(error_text)) {}

  static ShellError cancelled() { return {ShellErrorKind::cancelled, "dialog cancelled"}; }
  bool is_cancelled() const { return kind == ShellErrorKind::cancelled; }

  // Lets a shell error pass on, as its text, to a caller whose results carry texts.
  explicit operator std::string() const { return text; }

  bool operator==(const ShellError&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const ShellError& error) {
    return out << error.text;
  }
};

// Every shell operation that can fail reports a ShellError.
template <class T>
using ShellResult = velto::Result<T, ShellError>;

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Position {
  int x = 0;
  int y = 0;
  bool operator==(const Position&) const = default;
};

// A connected monitor. Position and size are in physical pixels (logical × scale).
struct MonitorInfo {
  std::size_t index = 0;
  std::string name;
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  double scale = 1.0;
  bool primary = false;
  bool contains(Position p) const {
    return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
  }
};

// Everything needed to create a window with a web view. Sizes are logical pixels.
struct WindowConfig {
  std::string label;
  std::string page = "index.html";  // path below the page origin, without leading "/"
  std::string title;
  Size inner_size{800, 600};
  std::optional<Size> min_size;
  std::optional<Position> position;  // physical; absent: the window manager places it
  bool center = false;
  bool visible = true;
  bool resizable = true;
  bool decorations = true;
  bool fullscreen = false;
  bool maximized = false;
  bool focus = true;
};

enum class WindowEventKind { kCloseRequested, kDestroyed, kMoved, kResized, kFocusChanged };

struct WindowEvent {
  WindowEvent() = default;
  WindowEvent(WindowEventKind k) : kind(k) {}  // NOLINT(google-explicit-constructor)
  WindowEventKind kind = WindowEventKind::kMoved;
  Position position;  // kMoved: new outer position (physical)
  Size size;          // kResized: new inner size (physical)
  bool focused = false;
};

// A request to a custom URI scheme, answered on the main thread.
struct SchemeRequest {
  std::string method = "GET";
  std::string uri;   // full address, e.g. "velto://localhost/index.html?x=1"
  std::string path;  // the address's path, still percent-encoded, e.g. "/index.html"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string window_label;  // label of the requesting web view's window ("" when unknown)
  std::optional<std::string> header(std::string_view name) const;
};

// Reads the next bytes of a streamed body into the buffer; returns how many were read
// (0 at the end) or an error text. Called after the handler returned, on a worker thread of the
// GTK shell (one call at a time), so a large body never holds up the main thread.
using BodyReader = std::function<ShellResult<std::size_t>(char* buffer, std::size_t capacity)>;

struct SchemeResponse {
  int status = 200;
  std::string content_type = "application/octet-stream";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;                    // used when `reader` is empty
  BodyReader reader;                   // streamed body
  std::optional<std::int64_t> length;  // streamed body length when known

  static SchemeResponse text(int status, std::string body);
};

using SchemeHandler = std::function<SchemeResponse(const SchemeRequest&)>;

// Streams `length` bytes of a file from `offset`; the file is opened at once.
ShellResult<BodyReader> file_range_reader(const std::filesystem::path& file, std::uint64_t offset,
                                          std::uint64_t length);

struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;  // e.g. "*.png"; letters match in either case
};

// A glob that matches what `pattern` matches with its ASCII letters in either case
// ("*.png" -> "*.[pP][nN][gG]"); a pattern that holds a bracket expression is left as it is.
std::string any_case_glob(std::string_view pattern);

enum class FileDialogKind { kOpen, kOpenMultiple, kSave };

struct FileDialogOptions {
  FileDialogKind kind = FileDialogKind::kOpen;
  std::string title;
  std::string parent_label;  // the window the dialog belongs to ("" for none)
  std::vector<FileFilter> filters;
  std::string default_name;  // kSave only
};

// Outcome of a file dialog: the chosen paths, or an error whose kind is `cancelled` when the
// user dismissed it.
using FileDialogCallback = std::function<void(ShellResult<std::vector<std::filesystem::path>>)>;

}  // namespace velto::shell
