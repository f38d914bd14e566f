/*
 * Runs one outside program and keeps hold of it until its end has been collected. start() prepares
 * pipes, signal state, process group and standard descriptors, then spawns; the object it returns
 * owns the process id and the read ends. wait() and wait_for() reap the child and set pid_ to -1,
 * while wait_ended_for() only looks, so kill_group() still has a group to signal before the final
 * wait(). The destructor does whatever of this is left.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace velto::app {
namespace {

// Leaves -1 behind, so a second close of the same descriptor does nothing and cannot hit a number
// that has been reused.
void close_fd(int& fd) {
  if (fd >= 0) ::close(std::exchange(fd, -1));
}

// A real exit code is 0 to 255, so -1 cannot be confused with one.
int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// The spawn attributes and file actions, released on every way out.
struct SpawnSetup {
  posix_spawnattr_t attr{};
  posix_spawn_file_actions_t actions{};
  SpawnSetup() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

velto::Result<ChildProcess, int> ChildProcess::start(const std::filesystem::path& program,
                                                     const std::vector<std::string>& args,
                                                     Output output) {
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  auto close_all = [&] {
    for (int* fd : {&out_pipe[0], &out_pipe[1], &err_pipe[0], &err_pipe[1]}) close_fd(*fd);
  };
  if (output == Output::kPipe) {
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
      // errno is saved before close_all(), whose close() calls may overwrite it. When the second
      // pipe2 failed, the first pair is already open and is closed there.
      const int err = errno;
      close_all();
      return velto::unexpected(err);
    }
  }

  SpawnSetup setup;
  // A group of its own: the child and whatever it starts (the media tool) end together.
  short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  posix_spawnattr_setflags(&setup.attr, flags);
  // Group 0 asks for a new group whose id is the child's process id; kill_group() relies on this
  // when it signals -pid_.
  posix_spawnattr_setpgroup(&setup.attr, 0);
  sigset_t none;
  sigemptyset(&none);
  // Blocked and ignored signals are inherited through exec, so the mask is emptied and the actions
  // below are reset; our own settings would otherwise carry over into the child.
  posix_spawnattr_setsigmask(&setup.attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&setup.attr, &defaults);

  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  if (output == Output::kPipe) {
    // The duplicates on 1 and 2 lack close-on-exec and survive the exec. Actions run in the order
    // added, so closing 3 and up must come after these.
    posix_spawn_file_actions_adddup2(&setup.actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&setup.actions, err_pipe[1], 2);
  } else {
    posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
  }
  // Descriptors of the rest of the process that lack close-on-exec stay out of the child.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

  // argv points into these strings, so the list must be complete before the pointers are taken and
  // must live until the spawn returns.
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  storage.push_back(program.string());
  for (const std::string& a : args) storage.push_back(a);
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int rc =
      ::posix_spawnp(&pid, storage[0].c_str(), &setup.actions, &setup.attr, argv.data(), environ);
  // Our copies of the write ends must go, or a reader would not see the end of the output when the
  // child exits.
  close_fd(out_pipe[1]);
  close_fd(err_pipe[1]);
  if (rc != 0) {
    close_all();
    return velto::unexpected(rc);
  }
  return ChildProcess(pid, out_pipe[0], err_pipe[0]);
}

// The moved-from object keeps only -1, so its destructor closes and kills nothing.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      out_(std::exchange(other.out_, -1)),
      err_(std::exchange(other.err_, -1)) {}

ChildProcess::~ChildProcess() {
  close_stdout();
  close_stderr();
  if (pid_ > 0) {
    // Killing comes first, since waiting for a child that does not end by itself would block
    // forever.
    kill_group();
    (void)wait();
  }
}

void ChildProcess::close_stdout() { close_fd(out_); }
void ChildProcess::close_stderr() { close_fd(err_); }

velto::Result<int, int> ChildProcess::wait() {
  if (pid_ <= 0) return velto::unexpected(ECHILD);
  int status = 0;
  for (;;) {
    const pid_t got = ::waitpid(pid_, &status, 0);
    if (got == pid_) break;
    if (got < 0 && errno == EINTR) continue;
    const int err = got < 0 ? errno : ECHILD;
    pid_ = -1;
    return velto::unexpected(err);
  }
  pid_ = -1;
  return exit_code(status);
}

velto::Result<ChildProcess::Waited, int> ChildProcess::wait_for(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return velto::unexpected(ECHILD);
  // A timeout of zero still checks once. The pauses then run 1, 2, 4, 8, 16, 32 and 50 ms, each
  // cut to the time left, so a quick end is noticed early and a long wait costs little.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      pid_ = -1;
      return Waited{true, exit_code(status)};
    }
    if (got < 0 && errno != EINTR) {
      const int err = errno;
      pid_ = -1;
      return velto::unexpected(err);
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return Waited{};
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

velto::Result<bool, int> ChildProcess::wait_ended_for(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return velto::unexpected(ECHILD);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    siginfo_t info{};
    // WNOWAIT leaves the ended child unreaped, which keeps its id reserved. With WNOHANG, si_pid
    // stays 0 while the child runs, hence the zeroed info.
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      return velto::unexpected(errno);
    }
    if (info.si_pid == pid_) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

// Without the check, a pid_ of -1 would make this kill(1, SIGKILL), aimed at process 1.
void ChildProcess::kill_group() {
  // The group's id is the child's; it stays valid until the child is reaped.
  if (pid_ > 0) ::kill(-pid_, SIGKILL);
}

}  // namespace velto::app
