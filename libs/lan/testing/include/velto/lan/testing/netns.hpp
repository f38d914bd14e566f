// Running a test inside a network namespace of its own, so that it can bind private and public
// addresses (veth pairs) and the fixed LAN port without touching the machine's own interfaces.
//
//   TEST(Binding, TwoPrivateAddresses) {
//     VELTO_IN_NETNS("ip link add va type veth peer name vb", "ip link set va up",
//                    "ip addr add 10.0.0.5/24 dev va");
//     ... runs in the namespace ...
//   }
//
// Outside the namespace the macro runs this very test again, as a child process of
// `unshare -n` (the loopback interface is brought up, then the given `ip` commands run), and
// reports the child's result; the rest of the test body runs only in the child. Without the
// right to make namespaces the test is skipped with the reason.
//
// Thread-safety: call from the test's own thread.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace velto::lan::testing {

inline constexpr const char* kNetnsChildVariable = "VELTO_TEST_IN_NETNS";

inline bool in_netns() { return std::getenv(kNetnsChildVariable) != nullptr; }

struct NetnsRun {
  bool available = false;
  int exit_code = -1;
  std::string output;  // the child's output, or why namespaces are unavailable
};

// Runs `command` through the shell; its exit code and its output (stdout and stderr).
inline NetnsRun run_command(const std::string& command) {
  NetnsRun run;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> chunk{};
  std::size_t n = 0;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
    run.output.append(chunk.data(), n);
  int status = ::pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Runs the current test again in a new network namespace.
inline NetnsRun rerun_current_test_in_netns() {
  NetnsRun probe = run_command("unshare -n true");
  if (probe.exit_code != 0) {
    probe.available = false;
    probe.output = "network namespaces are unavailable (unshare -n failed: " + probe.output + ")";
    return probe;
  }
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string filter = std::string(info->test_suite_name()) + "." + info->name();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  NetnsRun run = run_command(std::string("env ") + kNetnsChildVariable + "=1 unshare -n '" + self +
                             "' --gtest_filter='" + filter + "'");
  run.available = true;
  return run;
}

// In the child: brings loopback up and runs the set-up commands; "" on success, else the
// failing command and its output.
inline std::string configure_netns(std::initializer_list<const char*> commands) {
  NetnsRun lo = run_command("ip link set lo up");
  if (lo.exit_code != 0) return "ip link set lo up: " + lo.output;
  for (const char* command : commands) {
    NetnsRun r = run_command(command);
    if (r.exit_code != 0) return std::string(command) + ": " + r.output;
  }
  return "";
}

}  // namespace velto::lan::testing

#define VELTO_IN_NETNS(...)                                                                      \
  do {                                                                                           \
    if (!::velto::lan::testing::in_netns()) {                                                    \
      ::velto::lan::testing::NetnsRun velto_netns_run =                                          \
          ::velto::lan::testing::rerun_current_test_in_netns();                                  \
      if (!velto_netns_run.available) GTEST_SKIP() << velto_netns_run.output;                    \
      if (velto_netns_run.output.find("[  SKIPPED ] 1 test") != std::string::npos)               \
        GTEST_SKIP() << velto_netns_run.output;                                                  \
      ASSERT_EQ(velto_netns_run.exit_code, 0) << velto_netns_run.output;                         \
      ASSERT_NE(velto_netns_run.output.find("[  PASSED  ] 1 test"), std::string::npos)           \
          << velto_netns_run.output;                                                             \
      return;                                                                                    \
    }                                                                                            \
    const std::string velto_netns_setup = ::velto::lan::testing::configure_netns({__VA_ARGS__}); \
    ASSERT_EQ(velto_netns_setup, "") << "namespace set-up failed";                               \
  } while (false)
