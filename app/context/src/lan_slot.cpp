/*
 * Keeps at most one LAN server handle behind a mutex; put and take return the previous handle, so
 * it is destroyed after the lock is released.
 */
#include "velto/app/context/lan_slot.hpp"

#include "velto/lan/server.hpp"

namespace velto::app {

LanServerHandle::~LanServerHandle() = default;

std::unique_ptr<LanServerHandle> LanSlot::put(std::unique_ptr<LanServerHandle> handle) {
  MutexLock lock(mu_);
  std::swap(handle, handle_);
  return handle;
}

std::unique_ptr<LanServerHandle> LanSlot::take() {
  MutexLock lock(mu_);
  return std::move(handle_);
}

bool LanSlot::running() const {
  MutexLock lock(mu_);
  return handle_ != nullptr;
}

}  // namespace velto::app
