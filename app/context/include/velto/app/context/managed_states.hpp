// The states registered with the App (ManagedStates): each looked up by its type, such as
// BootState (boot_state.hpp) and AppState (state.hpp). Only what holds one needs its header.
//
// Thread-safety: safe from any thread.
#pragma once

#include <map>
#include <memory>
#include <typeindex>
#include <utility>

#include "velto/base/mutex.hpp"
#include "velto/base/thread_annotations.hpp"

namespace velto::app {

// States registered with the shell, looked up by type. A state is registered once and kept to
// the end of the process.
class ManagedStates {
 public:
  // Registers `state` as the state of type T; false (and nothing changes) when one is already
  // registered.
  template <class T>
  bool manage(std::shared_ptr<T> state) EXCLUDES(mu_) {
    MutexLock lock(mu_);
    return states_.emplace(std::type_index(typeid(T)), std::move(state)).second;
  }
  // The registered state of type T, or nullptr.
  template <class T>
  std::shared_ptr<T> get() const EXCLUDES(mu_) {
    MutexLock lock(mu_);
    auto it = states_.find(std::type_index(typeid(T)));
    if (it == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable Mutex mu_;
  std::map<std::type_index, std::shared_ptr<void>> states_ GUARDED_BY(mu_);
};

}  // namespace velto::app
