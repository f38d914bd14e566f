// The LAN slot of the application state: the handle of the running LAN remote server, if any.
// lan_start puts a handle in; stop_lan_server (and a later lan_start) takes it out. Dropping a
// handle shuts its server down without waiting for it.
//
// Thread-safety: LanSlot is safe from any thread; its lock is held only to swap the handle,
// never across a wait, and never together with another lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velto/base/mutex.hpp"

namespace velto::lan {
class LanServer;  // velto/lan/server.hpp; only lan_start and the slot itself see it whole
}  // namespace velto::lan

namespace velto::app {

// One listener of a running server.
struct LanListenEntry {
  std::string address;  // dotted decimal
  std::string url;      // "http://{address}:{port}"
  std::uint16_t port = 0;
};

struct LanServerHandle {
  std::vector<LanListenEntry> listen;  // in the order of the listeners (ascending address)
  std::string pin;                     // the session PIN; never logged
  std::unique_ptr<lan::LanServer> server;

  // Out of line: dropping the server needs its whole type (lan_slot.cpp).
  ~LanServerHandle();
};

class LanSlot {
 public:
  // Puts `handle` in and answers the handle that was there (nullptr when none).
  std::unique_ptr<LanServerHandle> put(std::unique_ptr<LanServerHandle> handle);
  // Takes the handle out (nullptr when none); the slot is empty afterwards.
  std::unique_ptr<LanServerHandle> take();
  bool running() const;

 private:
  mutable Mutex mu_;
  std::unique_ptr<LanServerHandle> handle_ GUARDED_BY(mu_);
};

}  // namespace velto::app
