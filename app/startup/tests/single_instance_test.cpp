// One running process per data folder: the lock, the hand-over to the process that runs, and
// what a holder that goes (ending, or killed) leaves for the next launch.
#include "velto/app/startup/single_instance.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_home.hpp"
#include "velto/base/mutex.hpp"

namespace velto::app {
namespace {

using namespace std::chrono_literals;
using Kind = InstanceStart::Kind;

// A file that cannot be opened gives an empty string, which then shows up as a failed comparison
// in the test.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The folder path is built from home, so home must stay declared first. The folder itself is not
// created here; claiming it does that.
class InstanceFolder : public ::testing::Test {
 protected:
  testing::TempHome home;
  std::filesystem::path folder = home.root() / "data" / "app.velto.desktop";

  // An owner that answers every launch "brought forward" and counts them.
  std::unique_ptr<InstanceOwner> serving_owner(std::atomic<int>& asked) {
    // The handler keeps a reference to the counter, so callers must declare the counter before the
    // owner and thereby let it outlive the owner.
    InstanceStart first = claim_or_hand_over(folder);
    EXPECT_EQ(first.kind, Kind::kOwner) << first.message;
    first.owner->serve([&asked](HandOverAnswer answer) {
      ++asked;
      answer(true);
    });
    // The move is needed because a member of a local object is not moved on return by itself.
    return std::move(first.owner);
  }
};

TEST_F(InstanceFolder, TheFirstLaunchHoldsTheFolderAndListensBesideTheLibrary) {
  InstanceStart start = claim_or_hand_over(folder);
  ASSERT_EQ(start.kind, Kind::kOwner) << start.message;
  ASSERT_NE(start.owner, nullptr);
  EXPECT_EQ(start.owner->socket_error(), "");
  EXPECT_EQ(read_file(folder / kInstanceLockFile), std::to_string(::getpid()) + "\n");
  struct stat st {};
  ASSERT_EQ(::stat((folder / kInstanceSocketFile).c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  // The mask drops the file type bits. 0600 leaves reading and writing to the owner and nothing to
  // group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "only its user may ask it anything";

  start.owner.reset();
  EXPECT_FALSE(std::filesystem::exists(folder / kInstanceSocketFile)) << "removed when it ends";
}

TEST_F(InstanceFolder, LaterLaunchesAreAnsweredByTheRunningOneAndNeverTakeTheFolder) {
  std::atomic<int> asked{0};
  auto owner = serving_owner(asked);
  for (int launch = 1; launch <= 3; ++launch) {
    InstanceStart again = claim_or_hand_over(folder);
    EXPECT_EQ(again.kind, Kind::kHandedOver) << again.message;
    EXPECT_EQ(again.owner, nullptr);
    // The handler counts before it answers, so the number is already exact when the launch
    // returns: 1, 2, then 3.
    EXPECT_EQ(asked.load(), launch);
  }
}

struct SilentCase {
  const char* name;
  bool serving;  // listening, but its handler never answers; else not listening yet
};

// InstanceFolder already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class SilentHolder : public InstanceFolder, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentHolder, IsReportedWithTheFolderAndItsProcessOnceTheWaitIsOver) {
  InstanceStart first = claim_or_hand_over(folder);
  ASSERT_EQ(first.kind, Kind::kOwner);
  struct Held {
    Mutex mu;
    std::vector<HandOverAnswer> unanswered GUARDED_BY(mu);  // answered only when the test ends
  } held;
  if (GetParam().serving) {
    // The answer is stored and not called, which keeps the asking launch waiting. The mutex is
    // there because the handler can run on a different thread from the test.
    first.owner->serve([&](HandOverAnswer answer) {
      MutexLock lock(held.mu);
      held.unanswered.push_back(std::move(answer));
    });
  }
  const auto began = std::chrono::steady_clock::now();
  InstanceStart second = claim_or_hand_over(folder, 300ms);
  EXPECT_GE(std::chrono::steady_clock::now() - began, 300ms);
  EXPECT_EQ(second.kind, Kind::kNoAnswer);
  EXPECT_EQ(second.owner, nullptr);
  // Both claims are made by this process, so the process number in the message is its own.
  EXPECT_EQ(second.message, "Velto is already running on the data folder " + folder.string() +
                                " (process " + std::to_string(::getpid()) +
                                "), but it did not answer within 300 ms. Close that Velto, or "
                                "end its process, then start Velto again.");
  // The handler refers to held, which is destroyed before first, so serving has to stop while held
  // still exists.
  first.owner->stop_serving();
  MutexLock lock(held.mu);
  // A serving holder is asked once for the whole wait; one that is not listening yet is never
  // asked.
  EXPECT_EQ(held.unanswered.size(), GetParam().serving ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, SilentHolder,
                         ::testing::Values(SilentCase{"NotListeningYet", false},
                                           SilentCase{"NeverAnswering", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstanceFolder, AnEndingHolderLeavesTheFolderToTheLaunchThatWaitsForIt) {
  // Covers both ways of ending: no longer listening, and answering false. The new owner is
  // released at the end of each round, which frees the folder for the next one.
  for (bool stops_listening : {true, false}) {
    InstanceStart first = claim_or_hand_over(folder);
    ASSERT_EQ(first.kind, Kind::kOwner);
    if (stops_listening) {
      first.owner->stop_serving();
    } else {
      first.owner->serve([](HandOverAnswer answer) { answer(false); });  // "ending"
    }
    // The thread takes over the owner and gives up the folder after 300 ms, well within the 5 s
    // that the next launch may wait. The lambda is mutable because reset() changes its captured
    // owner.
    std::thread ends([owner = std::move(first.owner)]() mutable {
      std::this_thread::sleep_for(300ms);
      owner.reset();
    });
    InstanceStart next = claim_or_hand_over(folder, 5s);
    // Joined before any ASSERT, since returning early with a joinable thread would terminate the
    // process.
    ends.join();
    EXPECT_EQ(next.kind, Kind::kOwner) << "stops listening: " << stops_listening;
    ASSERT_NE(next.owner, nullptr);
    EXPECT_EQ(next.owner->socket_error(), "");
  }
}

// A process that holds the folder's lock without serving it, as a killed holder leaves it:
// `flock` replaced by `sleep`, which keeps the lock until it is killed.
pid_t hold_lock_elsewhere(const std::filesystem::path& lock_file) {
  // With --no-fork, flock turns into sleep itself, so the returned id is that of the process
  // holding the lock. Exit code 127 is reached only if flock cannot be started.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execlp("flock", "flock", "--no-fork", "-x", lock_file.c_str(), "sleep", "60",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

// A socket file with nobody listening, as a killed holder leaves it.
void leave_stale_socket(const std::filesystem::path& path) {
  // bind creates the file and closing the descriptor does not remove it. As listen is never
  // called, nobody can connect to it.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Copies at most one byte less than the array holds, so the zero from the initialisation still
  // ends the path.
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
}

// Whether another process holds the lock on `lock_file`.
bool held_elsewhere(const std::filesystem::path& lock_file) {
  int fd = ::open(lock_file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  // LOCK_NB makes the attempt return at once, and EWOULDBLOCK separates a held lock from other
  // errors. If the attempt succeeds, closing the descriptor gives the lock back, so asking does
  // not keep it.
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

TEST_F(InstanceFolder, AKilledHolderLeavesNothingThatStopsTheNextLaunch) {
  std::filesystem::create_directories(folder);
  std::ofstream(folder / kInstanceLockFile) << "";
  pid_t holder = hold_lock_elsewhere(folder / kInstanceLockFile);
  ASSERT_GT(holder, 0);
  // Waits up to 500 x 10 ms = 5 s, because the child needs a moment to start flock and take the
  // lock.
  for (int i = 0; i < 500 && !held_elsewhere(folder / kInstanceLockFile); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(held_elsewhere(folder / kInstanceLockFile)) << "flock --no-fork did not start";
  leave_stale_socket(folder / kInstanceSocketFile);
  EXPECT_EQ(claim_or_hand_over(folder, 0ms).kind, Kind::kNoAnswer)
      << "the lock is held and nobody answers";

  ASSERT_EQ(::kill(holder, SIGKILL), 0);
  int status = 0;
  // Waiting for the child makes sure that it is gone, and its lock with it, before the next launch
  // tries.
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);

  InstanceStart next = claim_or_hand_over(folder, 1s);
  ASSERT_EQ(next.kind, Kind::kOwner) << next.message;
  EXPECT_EQ(next.owner->socket_error(), "") << "the stale socket file was replaced";
  next.owner->serve([](HandOverAnswer answer) { answer(true); });
  EXPECT_EQ(claim_or_hand_over(folder).kind, Kind::kHandedOver);
}

// Both results live until the end of the test, so the two folders are held at the same time.
TEST_F(InstanceFolder, EachDataFolderHasItsOwnProcess) {
  InstanceStart a = claim_or_hand_over(home.root() / "a" / "app.velto.desktop");
  InstanceStart b = claim_or_hand_over(home.root() / "b" / "app.velto.desktop");
  EXPECT_EQ(a.kind, Kind::kOwner);
  EXPECT_EQ(b.kind, Kind::kOwner);
}

TEST_F(InstanceFolder, AFolderTooDeepForASocketAddressStillHandsOver) {
  // Set before serving_owner runs, because that helper reads the fixture's folder. The 120 letters
  // make the path longer than a socket address can hold, which the next line confirms.
  folder = home.root() / std::string(120, 'd') / "app.velto.desktop";
  ASSERT_GE(folder.string().size(), sizeof(sockaddr_un::sun_path));
  std::atomic<int> asked{0};
  auto owner = serving_owner(asked);
  EXPECT_EQ(owner->socket_error(), "");
  EXPECT_EQ(claim_or_hand_over(folder).kind, Kind::kHandedOver);
  EXPECT_EQ(asked.load(), 1);
}

TEST_F(InstanceFolder, AFolderThatCannotBeMadeIsReportedAndNotGuarded) {
  std::filesystem::create_directories(home.root());
  // A regular file stands where a parent folder is needed, so the data folder cannot be created.
  std::ofstream(home.root() / "file") << "x";
  InstanceStart start = claim_or_hand_over(home.root() / "file" / "app.velto.desktop");
  EXPECT_EQ(start.kind, Kind::kUnavailable);
  EXPECT_EQ(start.owner, nullptr);
  // rfind with position 0 returns 0 only if the message starts with this text. The rest of the
  // message is left open.
  EXPECT_EQ(start.message.rfind("instance lock " + (home.root() / "file").string(), 0), 0u)
      << start.message;
}

}  // namespace
}  // namespace velto::app
