/*
 * Looks up and stores the session key's text in the desktop keyring without letting a stuck
 * keyring hold the caller. Both operations hand their blocking libsecret call to run_bounded,
 * which runs it on a detached thread and waits up to a deadline. Caller and thread share one Call
 * object, whose mutex guards the result and the done flag. On a time-out the call is cancelled and
 * its late result is dropped.
 */
#include "keyring.hpp"

#include <libsecret/secret.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "velto/base/mutex.hpp"

namespace velto::app::secrets {
namespace {

// Static, since callers get a pointer that a detached thread may still use later. The zeroed
// attribute slots after the first one end the list.
const SecretSchema* session_key_schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "app.velto.desktop.SecretKey";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

// Lookup and store must pass the same purpose, or a stored key is not found again.
constexpr const char* kPurpose = "cloud-session";

// Shared between the caller and the helper thread; the last owner frees it.
template <class T>
struct Call {
  Mutex mutex;
  CondVar done_cv;
  bool done GUARDED_BY(mutex) = false;
  T result GUARDED_BY(mutex){};
  GCancellable* cancellable = g_cancellable_new();
  ~Call() { g_object_unref(cancellable); }
};

// Runs `body` on a helper thread; none when it does not finish in time.
template <class T>
std::optional<T> run_bounded(std::function<T(GCancellable*)> body,
                             std::chrono::milliseconds timeout) {
  auto call = std::make_shared<Call<T>>();
  std::thread([call, body = std::move(body)] {
    // Runs without the lock, so the caller can reach its wait and time out while the keyring is
    // still busy.
    T result = body(call->cancellable);
    MutexLock lock(call->mutex);
    call->result = std::move(result);
    call->done = true;
    call->done_cv.notify_all();
  }).detach();
  // One fixed deadline for the whole wait: a spurious wake-up loops again but does not extend it.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  MutexLock lock(call->mutex);
  while (!call->done) {
    // done is checked again after a time-out, so a result that lands right at the deadline is
    // still used.
    if (call->done_cv.wait_until(call->mutex, deadline) == std::cv_status::timeout && !call->done) {
      g_cancellable_cancel(call->cancellable);
      return std::nullopt;
    }
  }
  return std::move(call->result);
}

}  // namespace

bool keyring_available() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return bus != nullptr && bus[0] != '\0';
}

std::optional<std::optional<std::string>> keyring_lookup(std::chrono::milliseconds timeout) {
  using Answer = std::optional<std::optional<std::string>>;
  auto answer = run_bounded<Answer>(
      [](GCancellable* cancellable) -> Answer {
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_sync(session_key_schema(), cancellable, &error,
                                                    "purpose", kPurpose, nullptr);
        if (error != nullptr) {
          g_error_free(error);
          return std::nullopt;
        }
        // The typed empty value fills the outer optional: answered, no key. A plain std::nullopt
        // would mean no answer.
        if (secret == nullptr) return std::optional<std::string>{};
        std::string text(secret);
        secret_password_free(secret);
        return std::optional<std::string>(std::move(text));
      },
      timeout);
  if (!answer) return std::nullopt;
  return *answer;
}

bool keyring_store(const std::string& key_text, std::chrono::milliseconds timeout) {
  // The key text is captured by copy because the helper thread may outlive this call.
  auto stored = run_bounded<bool>(
      [key_text](GCancellable* cancellable) {
        GError* error = nullptr;
        const gboolean ok = secret_password_store_sync(
            session_key_schema(), SECRET_COLLECTION_DEFAULT, "Velto cloud session key",
            key_text.c_str(), cancellable, &error, "purpose", kPurpose, nullptr);
        if (error != nullptr) g_error_free(error);
        return ok == TRUE;
      },
      timeout);
  return stored.value_or(false);
}

}  // namespace velto::app::secrets
