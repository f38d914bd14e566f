/*
 * Hands out one logger per target name, all writing to a common set of sinks. Standard output is
 * there from the start, so logging works before init_logging adds the rotating file. The
 * registry's mutex guards both lists.
 */
#include "velto/shell/logging.hpp"

#include <system_error>
#include <vector>

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "velto/base/mutex.hpp"

namespace velto::shell {
namespace {

struct Registry {
  Mutex mu;
  std::vector<spdlog::sink_ptr> sinks GUARDED_BY(mu);
  std::vector<std::shared_ptr<spdlog::logger>> loggers GUARDED_BY(mu);
  Registry() { sinks.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>()); }
};

Registry& registry() {
  static Registry* r = new Registry();  // never destroyed: loggers outlive static teardown
  return *r;
}

constexpr const char* kPattern = "[%Y-%m-%d][%H:%M:%S][%n][%^%l%$] %v";

}  // namespace

ShellResult<void> init_logging(const std::filesystem::path& log_dir) {
  std::error_code ec;
  std::filesystem::create_directories(log_dir, ec);
  if (ec) return velto::unexpected("create log dir " + log_dir.string() + ": " + ec.message());
  spdlog::sink_ptr file;
  try {
    file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>((log_dir / "velto.log").string(),
                                                                  kLogFileMaxBytes, kLogFileCount);
  } catch (const std::exception& e) {
    // An open failure comes as an exception; it is turned into an error before the registry is
    // touched.
    return velto::unexpected(std::string("open log file: ") + e.what());
  }
  // Existing loggers set the pattern only on the sinks they had when created, so the new sink
  // needs it here.
  file->set_pattern(kPattern);
  auto& r = registry();
  MutexLock lock(r.mu);
  r.sinks.push_back(file);
  // Each logger holds its own copy of the sink list, so the file must be added to existing ones
  // too.
  for (auto& l : r.loggers) l->sinks().push_back(file);
  return {};
}

std::shared_ptr<spdlog::logger> logger(const std::string& target) {
  auto& r = registry();
  MutexLock lock(r.mu);
  for (auto& l : r.loggers) {
    if (l->name() == target) return l;
  }
  auto l = std::make_shared<spdlog::logger>(target, r.sinks.begin(), r.sinks.end());
  l->set_level(spdlog::level::info);
  l->set_pattern(kPattern);
  l->flush_on(spdlog::level::info);  // records reach the file at once; volume is low
  r.loggers.push_back(l);
  return l;
}

void flush_logs() {
  auto& r = registry();
  MutexLock lock(r.mu);
  for (auto& l : r.loggers) l->flush();
}

}  // namespace velto::shell
