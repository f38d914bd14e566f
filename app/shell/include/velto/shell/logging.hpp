// Logging: one spdlog logger per target ("velto_lib", "velto_lib::startup", ...), writing to
// standard output and, once init_logging ran, to <log dir>/velto.log with size-bounded rotation.
// Level Info: Debug and Trace records are dropped. Never log secrets (PINs, tokens, passwords).
//
// Thread-safety: logger() and the loggers are thread-safe; init_logging is called once on the
// main thread before other threads log.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#include "velto/shell/types.hpp"

namespace velto::shell {

inline constexpr std::size_t kLogFileMaxBytes = 5 * 1024 * 1024;
inline constexpr std::size_t kLogFileCount = 3;

// Adds the rotating file "velto.log" in `log_dir` (created when missing) to every logger.
ShellResult<void> init_logging(const std::filesystem::path& log_dir);
// The logger of a target; created on first use.
std::shared_ptr<spdlog::logger> logger(const std::string& target);
void flush_logs();

}  // namespace velto::shell

// A shell error in a log line reads as its text.
template <>
struct fmt::formatter<velto::shell::ShellError> : fmt::formatter<std::string_view> {
  template <class FormatContext>
  auto format(const velto::shell::ShellError& error, FormatContext& ctx) const {
    return fmt::formatter<std::string_view>::format(error.text, ctx);
  }
};
