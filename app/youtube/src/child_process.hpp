// One outside program run by the downloader tools and the import: started through the program
// search (a name without "/") or by its path, in a process group of its own so that it can be
// ended with everything it started, its standard input on the null device and its output either
// discarded or piped to us. Every descriptor of ours is closed in the child.
//
// Thread-safety: one owner; the pipe descriptors may be read from other threads while the owner
// waits.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "velto/base/result.hpp"

namespace velto::app {

class ChildProcess {
 public:
  enum class Output { kDiscard, kPipe };

  // Starts `program` with `args`; the error is the error number of the failed start.
  static velto::Result<ChildProcess, int> start(const std::filesystem::path& program,
                                                const std::vector<std::string>& args,
                                                Output output);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  // A child not yet waited for is ended (its whole group) and reaped.
  ~ChildProcess();

  // The read ends of the pipes (-1 unless started with kPipe); the caller may close them early.
  int stdout_fd() const { return out_; }
  int stderr_fd() const { return err_; }
  void close_stdout();
  void close_stderr();

  // Waits for the end: the exit code, or -1 when a signal ended it; the error number when the
  // wait itself failed.
  velto::Result<int, int> wait();
  // The outcome of a bounded wait: whether the child ended, and then its code as wait() gives it.
  struct Waited {
    bool ended = false;
    int code = 0;
  };
  // Waits at most `timeout`; the error number when the wait itself failed.
  velto::Result<Waited, int> wait_for(std::chrono::milliseconds timeout);
  // Waits at most `timeout` for the child to end, without reaping it: until wait() reaps it, its
  // process group can still be ended (kill_group), whatever the child left running in it. True
  // once it has ended; the error number when the check itself failed.
  velto::Result<bool, int> wait_ended_for(std::chrono::milliseconds timeout);
  // Ends the child's whole process group at once (SIGKILL). Safe to call more than once.
  void kill_group();

 private:
  ChildProcess(pid_t pid, int out, int err) : pid_(pid), out_(out), err_(err) {}
  pid_t pid_ = -1;  // -1 once reaped
  int out_ = -1;
  int err_ = -1;
};

}  // namespace velto::app
