// One running application per data folder. The process that runs on a data folder holds an
// exclusive lock on the file "velto.lock" in it for as long as it lives, and listens on the
// Unix socket "velto.sock" beside it. A later launch on the same folder finds the lock taken;
// instead of opening the library a second time it asks the running process, over the socket, to
// bring its console to the front, and ends.
//
// The lock belongs to the open file, which no child process inherits: the kernel lets go of it
// when the process ends in any way, so a killed process leaves nothing that stops the next
// launch (its socket file is replaced by the next owner). Several folders (the tests' temporary
// data folders) never meet: everything is keyed by the folder.
//
// The exchange: the new launch connects and writes "activate\n". The running process serves
// only a peer of its own user; it brings its console forward on its main thread and answers
// "ok\n". A process that is ending has stopped listening; the new launch then waits for the lock
// to come free and takes the folder itself.
//
// Thread-safety: InstanceOwner answers requests on a thread of its own, which calls the handler;
// the handler's answer may be given from any thread. claim_or_hand_over blocks its caller for at
// most its wait.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace velto::app {

inline constexpr const char* kInstanceLockFile = "velto.lock";
inline constexpr const char* kInstanceSocketFile = "velto.sock";
// How long a second launch waits for the running process to answer.
inline constexpr std::chrono::milliseconds kHandOverWait{5000};

// The answer to one request: true once the console came forward, false when it cannot (the
// application is ending). Called at most once, from any thread.
using HandOverAnswer = std::function<void(bool brought_forward)>;
// Called on the serving thread for each request of a launch; answers through its argument.
using HandOverHandler = std::function<void(HandOverAnswer answer)>;

// The data folder held by this process: the lock and the listening socket. Destroying it stops
// serving, removes the socket file and lets go of the lock.
class InstanceOwner {
 public:
  ~InstanceOwner();
  InstanceOwner(const InstanceOwner&) = delete;
  InstanceOwner& operator=(const InstanceOwner&) = delete;

  // Starts answering requests with `handler`; requests that came before wait until then.
  // Once only.
  void serve(HandOverHandler handler);
  // Stops listening (idempotent): later launches wait for the lock. Requests already handed to
  // the handler are still answered.
  void stop_serving();

  const std::filesystem::path& folder() const;
  // Why requests cannot be served ("" when they can): the socket could not be set up.
  const std::string& socket_error() const;

  struct Impl;
  explicit InstanceOwner(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

struct InstanceStart {
  enum class Kind {
    kOwner,        // this process holds the folder (`owner`)
    kHandedOver,   // the running process brought its console forward
    kNoAnswer,     // the folder is held, but its process did not answer within the wait
    kUnavailable,  // the lock file cannot be used; the folder is not guarded
  };
  Kind kind = Kind::kUnavailable;
  std::unique_ptr<InstanceOwner> owner;
  // kNoAnswer and kUnavailable: what went wrong, for the user (kNoAnswer) or the log.
  std::string message;
};

// Takes `folder` (created when missing) for this process, or, when another process holds it,
// asks that process to bring its console forward, waiting at most `wait` for its answer. When
// the holder ends meanwhile, the folder is taken for this process instead.
InstanceStart claim_or_hand_over(const std::filesystem::path& folder,
                                 std::chrono::milliseconds wait = kHandOverWait);

}  // namespace velto::app
