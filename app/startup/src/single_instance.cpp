#include "velto/app/startup/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "velto/base/mutex.hpp"

namespace velto::app {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kRequest = "activate\n";
constexpr std::string_view kBroughtForward = "ok\n";
constexpr std::string_view kEnding = "ending\n";
// How long the owner waits for a connected peer to say what it wants.
constexpr int kRequestReadMs = 1000;
// Between two attempts of a launch that found the folder held but nobody answering yet.
constexpr std::chrono::milliseconds kRetryStep{50};

std::string system_text(int error) {
  return std::error_code(error, std::system_category()).message();
}

// An owned file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// The socket's address: its path in the folder, or, when that is too long for a socket address,
// the same file reached through the folder's open descriptor.
std::optional<sockaddr_un> socket_address(const std::filesystem::path& folder, int dir_fd) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = (folder / kInstanceSocketFile).string();
  if (path.size() >= sizeof(addr.sun_path)) {
    path = "/proc/self/fd/" + std::to_string(dir_fd) + "/" + kInstanceSocketFile;
    if (path.size() >= sizeof(addr.sun_path)) return std::nullopt;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

bool peer_is_this_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == geteuid();
}

bool send_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads one short line (with its line feed) until `deadline`; nullopt on time-out, end or error.
std::optional<std::string> read_line(int fd, Clock::time_point deadline) {
  std::string line;
  char buffer[64];
  while (line.size() < 64) {
    // Rounded up: a wait never ends before the deadline.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    line.append(buffer, static_cast<std::size_t>(n));
    if (line.find('\n') != std::string::npos) return line;
  }
  return std::nullopt;
}

struct Locked {
  Fd dir;
  Fd lock;
};

// Takes the lock of `folder`: the descriptors, nullopt when another process holds it, or the
// error text.
struct LockAttempt {
  std::optional<Locked> locked;
  bool held_elsewhere = false;
  std::string error;
};

LockAttempt try_lock(const std::filesystem::path& folder) {
  LockAttempt out;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    out.error = "instance lock " + folder.string() + ": " + ec.message();
    return out;
  }
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) {
    out.error = "instance lock " + folder.string() + ": " + system_text(errno);
    return out;
  }
  Fd lock(::openat(dir.get(), kInstanceLockFile, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock.valid()) {
    out.error =
        "instance lock " + (folder / kInstanceLockFile).string() + ": " + system_text(errno);
    return out;
  }
  while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      out.held_elsewhere = true;
    } else {
      out.error =
          "instance lock " + (folder / kInstanceLockFile).string() + ": " + system_text(errno);
    }
    return out;
  }
  out.locked = Locked{std::move(dir), std::move(lock)};
  return out;
}

// The process id the owner wrote into the lock file, when it can be read.
std::optional<long> holder_pid(const std::filesystem::path& folder) {
  Fd fd(::open((folder / kInstanceLockFile).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) return std::nullopt;
  char text[24] = {};
  ssize_t n = ::read(fd.get(), text, sizeof text - 1);
  if (n <= 0) return std::nullopt;
  long pid = 0;
  for (ssize_t i = 0; i < n && text[i] != '\n'; ++i) {
    if (text[i] < '0' || text[i] > '9' || pid > 1'000'000'000) return std::nullopt;
    pid = pid * 10 + (text[i] - '0');
  }
  return pid > 0 ? std::optional<long>(pid) : std::nullopt;
}

std::string wait_text(std::chrono::milliseconds wait) {
  if (wait.count() % 1000 != 0) return std::to_string(wait.count()) + " ms";
  const auto seconds = wait.count() / 1000;
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

enum class Asked { kBroughtForward, kNotServed };

// One request to the process holding `folder`: connect, ask, wait for the answer until
// `deadline`. Anything but "ok" (nobody listening, a refusal, an ending process, no answer in
// time) is kNotServed.
Asked ask_holder(const std::filesystem::path& folder, Clock::time_point deadline) {
  Fd dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return Asked::kNotServed;
  std::optional<sockaddr_un> addr = socket_address(folder, dir.get());
  if (!addr) return Asked::kNotServed;
  Fd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!sock.valid()) return Asked::kNotServed;
  // A listening socket takes the connection into its queue at once (even while its process is
  // stopped); a full queue refuses it (EAGAIN), which counts as not served.
  if (::connect(sock.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) {
    return Asked::kNotServed;
  }
  if (!peer_is_this_user(sock.get()) || !send_all(sock.get(), kRequest)) return Asked::kNotServed;
  std::optional<std::string> answer = read_line(sock.get(), deadline);
  return answer && *answer == kBroughtForward ? Asked::kBroughtForward : Asked::kNotServed;
}

}  // namespace

struct InstanceOwner::Impl {
  std::filesystem::path folder;
  Fd dir;
  Fd lock;
  // Set up before serving starts; the serving thread reads them, and stop closes the listener
  // (and removes the socket file) under mu only after that thread has ended.
  Fd listener;
  Fd wake;  // an eventfd: written once to end the serving thread
  std::string socket_error;
  Mutex mu;
  std::thread thread GUARDED_BY(mu);
  bool serving GUARDED_BY(mu) = false;

  void open_socket() {
    std::optional<sockaddr_un> addr = socket_address(folder, dir.get());
    if (!addr) {
      socket_error = "the folder's path is too long for a socket";
      return;
    }
    wake = Fd(::eventfd(0, EFD_CLOEXEC));
    Fd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!wake.valid() || !sock.valid()) {
      socket_error = system_text(errno);
      return;
    }
    // A socket file left by a process that was killed: the lock is ours, so nobody uses it.
    (void)::unlinkat(dir.get(), kInstanceSocketFile, 0);
    if (::bind(sock.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0 ||
        ::fchmodat(dir.get(), kInstanceSocketFile, S_IRUSR | S_IWUSR, 0) != 0 ||
        ::listen(sock.get(), 8) != 0) {
      socket_error = system_text(errno);
      (void)::unlinkat(dir.get(), kInstanceSocketFile, 0);
      return;
    }
    listener = std::move(sock);
  }

  void serve_loop(const HandOverHandler& handler) {
    for (;;) {
      pollfd fds[2] = {{listener.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
      int ready = ::poll(fds, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || fds[1].revents != 0) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      auto conn = std::make_shared<Fd>(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!conn->valid() || !peer_is_this_user(conn->get())) continue;
      std::optional<std::string> request =
          read_line(conn->get(), Clock::now() + std::chrono::milliseconds(kRequestReadMs));
      if (!request || *request != kRequest) continue;
      auto once = std::make_shared<std::once_flag>();
      handler([conn, once](bool brought_forward) {
        std::call_once(*once, [&] {
          (void)send_all(conn->get(), brought_forward ? kBroughtForward : kEnding);
          conn->reset();
        });
      });
    }
  }

  void stop() {
    MutexLock held(mu);
    if (thread.joinable()) {
      const std::uint64_t one = 1;
      (void)!::write(wake.get(), &one, sizeof one);
      thread.join();
    }
    if (listener.valid()) {
      listener.reset();
      (void)::unlinkat(dir.get(), kInstanceSocketFile, 0);
    }
    serving = false;
  }
};

InstanceOwner::InstanceOwner(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

InstanceOwner::~InstanceOwner() { impl_->stop(); }

void InstanceOwner::serve(HandOverHandler handler) {
  MutexLock lock(impl_->mu);
  if (impl_->serving || !impl_->listener.valid()) return;
  impl_->serving = true;
  Impl* impl = impl_.get();
  impl_->thread = std::thread([impl, handler = std::move(handler)] { impl->serve_loop(handler); });
}

void InstanceOwner::stop_serving() { impl_->stop(); }

const std::filesystem::path& InstanceOwner::folder() const { return impl_->folder; }

const std::string& InstanceOwner::socket_error() const { return impl_->socket_error; }

InstanceStart claim_or_hand_over(const std::filesystem::path& folder,
                                 std::chrono::milliseconds wait) {
  const Clock::time_point deadline = Clock::now() + wait;
  for (;;) {
    LockAttempt attempt = try_lock(folder);
    if (attempt.locked) {
      auto impl = std::make_unique<InstanceOwner::Impl>();
      impl->folder = folder;
      impl->dir = std::move(attempt.locked->dir);
      impl->lock = std::move(attempt.locked->lock);
      // Who holds the folder, for the message of a launch that gets no answer.
      const std::string pid = std::to_string(::getpid()) + "\n";
      if (::ftruncate(impl->lock.get(), 0) == 0) {
        (void)!::pwrite(impl->lock.get(), pid.data(), pid.size(), 0);
      }
      impl->open_socket();
      InstanceStart out;
      out.kind = InstanceStart::Kind::kOwner;
      out.owner = std::make_unique<InstanceOwner>(std::move(impl));
      return out;
    }
    if (!attempt.held_elsewhere) {
      InstanceStart out;
      out.kind = InstanceStart::Kind::kUnavailable;
      out.message = std::move(attempt.error);
      return out;
    }
    // The lock is tried once more when the wait is over (its holder may have just ended), but
    // the holder is not asked again.
    if (Clock::now() >= deadline) break;
    if (ask_holder(folder, deadline) == Asked::kBroughtForward) {
      InstanceStart out;
      out.kind = InstanceStart::Kind::kHandedOver;
      return out;
    }
    const Clock::time_point now = Clock::now();
    if (now < deadline) {
      std::this_thread::sleep_for(std::min<Clock::duration>(kRetryStep, deadline - now));
    }
  }
  InstanceStart out;
  out.kind = InstanceStart::Kind::kNoAnswer;
  const std::optional<long> pid = holder_pid(folder);
  out.message = "Velto is already running on the data folder " + folder.string() +
                (pid ? " (process " + std::to_string(*pid) + ")" : std::string()) +
                ", but it did not answer within " + wait_text(wait) +
                ". Close that Velto, or end its process, then start Velto again.";
  return out;
}

}  // namespace velto::app
