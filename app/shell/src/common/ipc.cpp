/*
 * Carries the single answer of a command back through its deliver callback. Resolving, rejecting
 * and dropping all meet in one shared state, whose atomic flag lets the first answer through and
 * ignores later ones.
 */
#include "velto/shell/ipc.hpp"

#include <atomic>

#include "velto/json/json.hpp"

namespace velto::shell {

struct Reply::State {
  std::string command;
  Deliver deliver;
  std::atomic<bool> done{false};

  // exchange() returns the old value, so of two racing callers just one sees false and may
  // deliver.
  bool claim() { return !done.exchange(true); }
  ~State() {
    // Runs when the last owner lets go, so an unanswered command still gets a rejection.
    if (!done.load() && deliver) {
      deliver(false, json::to_compact("command " + command + " was dropped without a reply"));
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

void Reply::reject_text(const std::string& message) { reject(json::to_compact(message)); }

bool Reply::answered() const { return !state_ || state_->done.load(); }

}  // namespace velto::shell
