// Helpers for the tests of the online services: an environment variable set for a scope, a task
// run to its end from a test's thread, a connector that records the client options asked of it
// (and may shorten their timeout), and a fixture with a fresh library, a lyrics slot and an HTTPS
// connector that reaches only the fixture's stand-in server on loopback.
#pragma once

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_home.hpp"
#include "velto/app/context/lyrics_slot.hpp"
#include "velto/app/net/curl_connector.hpp"
#include "velto/app/net/http_client.hpp"
#include "velto/app/net/testing/https_stand_in.hpp"
#include "velto/app/online/desktop_config.hpp"
#include "velto/app/online/lyrics_cache.hpp"
#include "velto/base/mutex.hpp"
#include "velto/db/repo/settings.hpp"
#include "velto/json/json.hpp"
#include "velto/shell/runtime.hpp"

namespace velto::app::testing {

// An answer of the LRCLIB search with two usable records, in the service's order.
inline constexpr const char* kLrclibTwoRecords =
    R"([{"id":11,"trackName":"Amazing Grace","artistName":"John Newton","albumName":null,)"
    R"("plainLyrics":"Amazing grace\nhow sweet the sound","syncedLyrics":null,"duration":200},)"
    R"js({"id":12,"trackName":"Amazing Grace (live)","artistName":"Choir","albumName":"Live",)js"
    R"("plainLyrics":"Amazing grace"}])";

// Sets (or, with nullopt, unsets) an environment variable until the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    if (value) {
      setenv(name_.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

namespace detail {
template <class T>
shell::Task<void> deliver(shell::Task<T> task, std::promise<T>* out) {
  out->set_value(co_await std::move(task));
}
inline shell::Task<void> deliver_void(shell::Task<void> task, std::promise<void>* out) {
  co_await std::move(task);
  out->set_value();
}
}  // namespace detail

// Runs `task` on the runtime and waits for its end.
template <class T>
T run_task(shell::Runtime& runtime, shell::Task<T> task) {
  std::promise<T> promise;
  auto future = promise.get_future();
  runtime.spawn(detail::deliver(std::move(task), &promise));
  return future.get();
}
inline void run_task(shell::Runtime& runtime, shell::Task<void> task) {
  std::promise<void> promise;
  auto future = promise.get_future();
  runtime.spawn(detail::deliver_void(std::move(task), &promise));
  future.get();
}

// Hands clients of `inner` out, after noting the options asked for; with `timeout` set, the
// clients get that timeout instead (so a stall is met in a fraction of a second).
class RecordingConnector final : public net::HttpConnector {
 public:
  explicit RecordingConnector(std::shared_ptr<const net::HttpConnector> inner)
      : inner_(std::move(inner)) {}

  velto::Result<std::unique_ptr<net::HttpClient>, net::HttpError> make_client(
      const net::ClientOptions& options) const override {
    net::ClientOptions used = options;
    {
      MutexLock lock(mu_);
      asked_.push_back(options);
      if (timeout_) used.timeout = *timeout_;
    }
    return inner_->make_client(used);
  }

  void shorten_timeout(std::chrono::milliseconds timeout) {
    MutexLock lock(mu_);
    timeout_ = timeout;
  }
  std::vector<net::ClientOptions> asked() const {
    MutexLock lock(mu_);
    return asked_;
  }

 private:
  std::shared_ptr<const net::HttpConnector> inner_;
  mutable Mutex mu_;
  mutable std::vector<net::ClientOptions> asked_ GUARDED_BY(mu_);
  std::optional<std::chrono::milliseconds> timeout_ GUARDED_BY(mu_);
};

// A fresh library, the lyrics slot start-up would fill from it, a connector that reaches the
// stand-in, and "VELTO_DESKTOP_CONFIG_URL" pointed at the stand-in's "/api/desktop/config".
class OnlineFixture : public ::testing::Test {
 protected:
  OnlineFixture()
      : connector_(std::make_shared<RecordingConnector>(
            net::make_curl_connector(runtime_, {server_.ca_pem(), true}))),
        config_url_(kEnvDesktopConfigUrl, server_.url("/api/desktop/config")) {
    auto opened = db::open_library_database(home_.root() / "velto.db");
    EXPECT_TRUE(opened.has_value());
    db_ = std::move(*opened);
    reload_lyrics();
  }

  // The lyrics slot as the next start-up over the library fills it.
  void reload_lyrics() { lyrics_.set(load_cached_lyrics_config(db_)); }

  void store(std::string_view key, const std::string& json_text) {
    auto v = json::parse_value(json_text);
    ASSERT_TRUE(v.has_value()) << json_text;
    ASSERT_TRUE(db::set_setting(db_, key, *v).has_value());
  }
  // The stored JSON text of `key` ("null" when none).
  std::string stored(std::string_view key) {
    auto v = db::get_setting(db_, key);
    return v ? json::write_compact(*v) : "<error>";
  }

  void fetch() { run_task(runtime_, fetch_desktop_config(db_, lyrics_, connector_.get())); }

  TempHome home_;
  shell::Runtime runtime_{2, 2};
  net::testing::HttpsStandIn server_{
      [](const net::testing::StandInRequest&) { return net::testing::json_reply("", 404); }};
  std::shared_ptr<RecordingConnector> connector_;
  ScopedEnv config_url_;
  db::Database db_;
  LyricsSlot lyrics_;
};

}  // namespace velto::app::testing
