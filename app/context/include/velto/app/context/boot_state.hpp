// Boot status: how far start-up has come (BootState, registered pending before any command can
// arrive), the answer of the command boot_status, the payload of "velto://boot-error", and the
// lookups of the two managed states every command needs.
//
// Thread-safety: BootState is safe from any thread. Its error has its own lock, its flags are
// atomics: mark_ready stores the service flag before ready and boot_status reads ready first, so
// a reader that sees ready sees the final flag. The lookups are safe from any thread.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "velto/app/context/app.hpp"
#include "velto/app/context/state.hpp"
#include "velto/base/mutex.hpp"
#include "velto/base/thread_annotations.hpp"
#include "velto/json/json.hpp"

namespace velto::app {

inline constexpr const char* kReadyEvent = "velto://ready";
inline constexpr const char* kBootErrorEvent = "velto://boot-error";

// How far start-up has come; registered (pending) before any command can arrive.
class BootState {
 public:
  // Start-up succeeded: stores the service flag, then ready.
  void mark_ready(bool service_in_progress) {
    service_in_progress_.exchange(service_in_progress, std::memory_order_seq_cst);
    ready_.exchange(true, std::memory_order_seq_cst);
  }
  // Start-up failed with `error`.
  void set_error(std::string error) EXCLUDES(error_mu_) {
    MutexLock lock(error_mu_);
    error_ = std::move(error);
  }

  bool ready() const { return ready_.load(std::memory_order_seq_cst); }
  bool service_in_progress() const { return service_in_progress_.load(std::memory_order_seq_cst); }
  std::optional<std::string> error() const EXCLUDES(error_mu_) {
    MutexLock lock(error_mu_);
    return error_;
  }

 private:
  mutable Mutex error_mu_;
  std::optional<std::string> error_ GUARDED_BY(error_mu_);  // the start-up failure text
  std::atomic<bool> ready_{false};
  std::atomic<bool> service_in_progress_{false};
};

// The answer of the command boot_status: {"kind":"pending"},
// {"kind":"ready","serviceInProgress":b} or {"kind":"error","message":text}.
struct BootStatus {
  struct Pending {
    friend bool operator==(const Pending&, const Pending&) = default;
  };
  struct Ready {
    bool serviceInProgress = false;
    friend bool operator==(const Ready&, const Ready&) = default;
  };
  struct Error {
    std::string message;
    friend bool operator==(const Error&, const Error&) = default;
  };
  using Variant = std::variant<Pending, Ready, Error>;
  Variant value;
  friend bool operator==(const BootStatus&, const BootStatus&) = default;
};

// Payload of "velto://boot-error".
struct BootErrorEvent {
  std::string message;
};

std::string serialize_boot_status(const BootStatus& status);
std::string serialize_boot_error_event(const BootErrorEvent& event);

// The registered BootState / AppState of the application, or nullptr.
std::shared_ptr<BootState> managed_boot_state(App& app);
std::shared_ptr<AppState> managed_app_state(App& app);

// The body of the command boot_status; never fails.
BootStatus boot_status(BootState& boot);

}  // namespace velto::app

template <>
struct velto::json::Describe<velto::app::BootStatus::Ready> {
  static const RecordTable<velto::app::BootStatus::Ready>& table();
};
template <>
struct velto::json::Describe<velto::app::BootStatus::Error> {
  static const RecordTable<velto::app::BootStatus::Error>& table();
};
template <>
struct velto::json::Describe<velto::app::BootStatus::Variant> {
  static const TaggedTable<velto::app::BootStatus::Variant>& table();
};
template <>
struct velto::json::Describe<velto::app::BootErrorEvent> {
  static const RecordTable<velto::app::BootErrorEvent>& table();
};
