// IPC call records: a page's command call (Call) and its once-only answer (Reply).
//
// Thread-safety: a Reply may be moved to and answered from any thread; the answer is carried to
// the page on the main thread. It delivers exactly one outcome: the first resolve/reject wins; a
// Reply destroyed unanswered rejects with "command {name} was dropped without a reply".
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velto::shell {

class Reply {
 public:
  // `deliver(ok, json)` carries the outcome to the page; it must be callable from any thread.
  using Deliver = std::function<void(bool ok, std::string json)>;

  Reply() = default;
  Reply(std::string command, Deliver deliver);
  Reply(Reply&&) noexcept = default;
  Reply& operator=(Reply&&) noexcept;
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply();

  // `json` is a complete JSON text (use "null" for no result).
  void resolve(std::string json);
  // `json_value` is a JSON text; most errors are strings: use reject_text.
  void reject(std::string json_value);
  void reject_text(const std::string& message);

  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// One page call. Moved, never copied.
struct Call {
  std::string window_label;  // the calling window
  std::string command;       // the key as called: "live_command", "plugin:window|show"
  std::string args_json;     // a JSON object text ("{}" when none)
  bool own_origin = false;   // the page is one of the application's own (velto://localhost/)
  std::vector<std::string> granted_by;  // capability identifiers whose grants let the call pass
  Reply reply;
};

}  // namespace velto::shell
