// Boot status: how far start-up has come (BootState, registered pending before any command can
// arrive), the answer of the command boot_status, the payload of "velto://boot-error", and the
// lookups of the two managed states every command needs.
//
// Thread-safety: BootState's error is guarded by its mutex, its flags are atomics: start-up
// stores service_in_progress before ready and boot_status reads ready first, so a reader that
// sees ready sees the final flag. The lookups are safe from any thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "velto/app/core/app.hpp"
#include "velto/app/core/state.hpp"
#include "velto/json/json.hpp"

namespace velto::app {

inline constexpr const char* kReadyEvent = "velto://ready";
inline constexpr const char* kBootErrorEvent = "velto://boot-error";

// How far start-up has come; registered (pending) before any command can arrive.
struct BootState {
  std::mutex error_mu;
  std::optional<std::string> error;  // guarded by error_mu; the start-up failure text
  std::atomic<bool> ready{false};
  std::atomic<bool> service_in_progress{false};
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
