// Standard input and output of the page-test back ends (lan/lan_page_rig.cpp,
// online/online_page_rig.cpp): one JSON record a line each way. The commands are read on a
// thread of their own, so the main thread keeps pumping the harness between them.
#pragma once

#include <cstdio>
#include <deque>
#include <iostream>
#include <string>
#include <thread>

#include "velto/base/mutex.hpp"
#include "velto/json/json.hpp"

namespace velto::app::testing {

// Writes one record as a line and flushes it, so the test reading the pipe sees it at once.
inline void say(const json::Value& record) {
  std::fputs((json::write_compact(record) + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// {"<key>":<the JSON text>}; a text that is no JSON is carried as a string.
inline json::Value wrapped(const char* key, const std::string& json_text) {
  auto parsed = json::parse_value(json_text);
  json::Value v = json::Value::object();
  v.set(key, parsed ? *parsed : json::Value(json_text));
  return v;
}

// {"error":"<text>"}
inline json::Value error_record(const std::string& text) {
  json::Value v = json::Value::object();
  v.set("error", json::Value(text));
  return v;
}

// Lines from standard input; "quit" follows the last one.
class StdinLines {
 public:
  StdinLines()
      : reader_([this] {
          std::string line;
          while (std::getline(std::cin, line)) push(line);
          push("quit");
        }) {}
  // The reader may be blocked in getline; the process ends without waiting for it.
  ~StdinLines() { reader_.detach(); }
  StdinLines(const StdinLines&) = delete;
  StdinLines& operator=(const StdinLines&) = delete;

  bool next(std::string& out) {
    MutexLock lock(mu_);
    if (lines_.empty()) return false;
    out = std::move(lines_.front());
    lines_.pop_front();
    return true;
  }

 private:
  void push(std::string line) {
    MutexLock lock(mu_);
    lines_.push_back(std::move(line));
  }
  Mutex mu_;
  std::deque<std::string> lines_ GUARDED_BY(mu_);
  std::thread reader_;
};

}  // namespace velto::app::testing
