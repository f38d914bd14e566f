/*
 * Holds the newest state as one shared text and wakes followers by bell, without handing them the
 * message: a woken session reads current() and compares versions. Bells ring under the mutex, so
 * once unfollow returns no publish or close can still touch that bell.
 */
#include "state_hub.hpp"

namespace velto::lan {

StateHub::StateHub(const LanRemoteState& initial)
    : current_{0, std::make_shared<const std::string>(state_message(initial))} {}

StateHub::Message StateHub::current() const {
  MutexLock lock(mu_);
  return current_;
}

bool StateHub::closed() const {
  MutexLock lock(mu_);
  return closed_;
}

void StateHub::publish(const LanRemoteState& state) {
  // Built before the lock, so readers wait only for the swap.
  auto text = std::make_shared<const std::string>(state_message(state));
  MutexLock lock(mu_);
  current_ = Message{current_.version + 1, std::move(text)};
  for (Bell* bell : followers_) ring(*bell);
}

void StateHub::close() {
  MutexLock lock(mu_);
  closed_ = true;
  for (Bell* bell : followers_) ring(*bell);
}

void StateHub::follow(Bell* bell) {
  MutexLock lock(mu_);
  followers_.insert(bell);
}

void StateHub::unfollow(Bell* bell) {
  MutexLock lock(mu_);
  followers_.erase(bell);
}

std::size_t StateHub::followers() const {
  MutexLock lock(mu_);
  return followers_.size();
}

}  // namespace velto::lan
