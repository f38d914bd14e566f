// Shared fixture of the library, program, Bible, stage-theme and custom-deck command tests: the
// whole back end through the test harness (fresh temporary home, real start-up with first-run
// seeding and the built-in KJV, the dispatcher), called as the operator console calls it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "velto/app/context/state.hpp"
#include "velto/app/testing/harness.hpp"
#include "velto/core/live.hpp"
#include "velto/json/json.hpp"

namespace velto::app::test_support {

using namespace std::chrono_literals;

inline json::Value parse_json(const std::string& text) {
  auto v = json::parse_value(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : json::Value();
}

// The member at `path` of `root` (object keys, or array indices written as decimal text), or
// nullptr.
inline const json::Value* at(const json::Value& root,
                             std::initializer_list<std::string_view> path) {
  const json::Value* v = &root;
  for (std::string_view key : path) {
    if (v->is_array()) {
      const std::size_t i = std::stoul(std::string(key));
      if (i >= v->as_array().size()) return nullptr;
      v = &v->as_array()[i];
    } else {
      v = v->find(key);
    }
    if (v == nullptr) return nullptr;
  }
  return v;
}

// The text at `path`; a value that is not text is written as JSON ("null", "3", …), a missing
// one as "<absent>".
inline std::string text_at(const json::Value& root, std::initializer_list<std::string_view> path) {
  const json::Value* v = at(root, path);
  if (v == nullptr) return "<absent>";
  return v->is_string() ? v->as_string() : json::write_compact(*v);
}

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h.wait_ready(60s)) << h.boot_error();
    state = h.app().states.get<AppState>();
    ASSERT_NE(state, nullptr);
    h.pump();
    h.clear_events();
  }

  // `command` from the operator window with {"request": request_json}.
  testing::Reply call(std::string_view command, std::string_view request_json) {
    return h.invoke("operator", command,
                    std::string(R"({"request":)") + std::string(request_json) + "}");
  }
  // `command` from the operator window with no arguments.
  testing::Reply call0(std::string_view command) { return h.invoke("operator", command, "{}"); }

  // The answer of a successful call, parsed.
  json::Value ok(const testing::Reply& r) {
    EXPECT_TRUE(r.ok) << r.json;
    return parse_json(r.json);
  }
  // The error text of a failed call.
  std::string error(const testing::Reply& r) {
    EXPECT_FALSE(r.ok) << r.json;
    auto text = json::from_text<std::string>(r.json);
    EXPECT_TRUE(text) << r.json;
    return text ? *text : r.json;
  }

  // Names of the events sent since the last clear, after delivering what is queued.
  std::vector<std::string> event_names() {
    h.pump();
    std::vector<std::string> out;
    for (const testing::Event& e : h.events()) out.push_back(e.name);
    return out;
  }

  // A song made through library_create_song; its id.
  std::string create_song(std::string_view title, std::string_view lyrics) {
    json::Value v =
        ok(call("library_create_song",
                std::string(R"({"title":)") + json::to_compact(std::string(title)) +
                    R"(,"artist":null,"lyrics":)" + json::to_compact(std::string(lyrics)) + "}"));
    return text_at(v, {"id"});
  }

  std::string current_program_id() { return state->current_program().value_or(""); }

  core::LiveState live_state() { return state->live.state(); }

  std::optional<std::string> live_program() { return state->live.program_id(); }

  testing::Harness h;
  std::shared_ptr<AppState> state;
};

}  // namespace velto::app::test_support
