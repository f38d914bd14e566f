// StateRegistry: the managed states of the application, looked up by type (BootState, AppState,
// …). A state is registered once and kept until the process ends.
//
// Thread-safety: all members are safe from any thread; the registered objects guard themselves.
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace velto::app {

class StateRegistry {
 public:
  // Registers `state` unless a state of type T is already registered; returns whether it did.
  template <class T>
  bool manage(std::shared_ptr<T> state) {
    std::lock_guard lock(mu_);
    return states_.emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::move(state)))
        .second;
  }
  // The registered state of type T, or nullptr.
  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mu_);
    auto it = states_.find(std::type_index(typeid(T)));
    return it == states_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mu_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace velto::app
