#include "velto/shell/ipc.hpp"

#include <atomic>
#include <cstdio>

namespace velto::shell {

struct Reply::State {
  std::string command;
  Deliver deliver;
  std::atomic<bool> done{false};

  bool claim() { return !done.exchange(true); }
  ~State() {
    if (!done.load() && deliver) {
      deliver(false, json_quote("command " + command + " was dropped without a reply"));
    }
  }
};

Reply::Reply(std::string command, Deliver deliver) : state_(std::make_shared<State>()) {
  state_->command = std::move(command);
  state_->deliver = std::move(deliver);
}

Reply& Reply::operator=(Reply&& other) noexcept {
  state_ = std::move(other.state_);
  return *this;
}

Reply::~Reply() = default;

void Reply::resolve(std::string json) {
  if (state_ && state_->claim() && state_->deliver) state_->deliver(true, std::move(json));
}

void Reply::reject(std::string json_value) {
  if (state_ && state_->claim() && state_->deliver) state_->deliver(false, std::move(json_value));
}

void Reply::reject_text(const std::string& message) { reject(json_quote(message)); }

bool Reply::answered() const { return !state_ || state_->done.load(); }

std::string json_quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace velto::shell
