// LogCapture: collects the records of some log targets while it lives, one
// line per record in the given pattern ("target|level|message" unless told
// otherwise), for tests that check what the application logs.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <spdlog/sinks/ringbuffer_sink.h>

#include "velto/shell/logging.hpp"

namespace velto::app::testing {

class LogCapture {
 public:
  explicit LogCapture(std::vector<std::string> targets, const std::string& pattern = "%n|%l|%v") {
    sink_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(2000);
    sink_->set_pattern(pattern);
    for (const auto& t : targets) {
      auto l = shell::logger(t);
      l->sinks().push_back(sink_);
      loggers_.push_back(l);
    }
  }
  ~LogCapture() {
    for (auto& l : loggers_) {
      auto& sinks = l->sinks();
      sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    }
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The records so far, without line ends.
  std::vector<std::string> lines() const {
    std::vector<std::string> out = sink_->last_formatted();
    for (auto& line : out) {
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    }
    return out;
  }
  bool contains(const std::string& line) const {
    auto all = lines();
    return std::find(all.begin(), all.end(), line) != all.end();
  }
  std::size_t count_starting(const std::string& prefix) const {
    auto all = lines();
    return static_cast<std::size_t>(std::count_if(
        all.begin(), all.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }
  bool any_starting(const std::string& prefix) const { return count_starting(prefix) > 0; }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
  std::vector<std::shared_ptr<spdlog::logger>> loggers_;
};

}  // namespace velto::app::testing
