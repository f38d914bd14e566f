/*
 * Sends plugin commands through a headless shell as a page would and checks both the answer and
 * its effect on windows, events, opened addresses and saved window state. Each call passes through
 * the fixture's handler, which gives it to handle_plugin_command or rejects it as not found, and
 * the main-thread queue is pumped before the outcome is read. The tests start from two windows,
 * operator and audience-0. Answers are compared as raw JSON, so a refusal text carries its own
 * quotes.
 */
#include "velto/shell/plugins.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "velto/version.hpp"

namespace velto::shell {
namespace {

class PluginsTest : public ::testing::Test {
 protected:
  PluginsTest() : shell_(testing::paths_in(dir_.path())) {
    settings_ = {"Velto", std::string(kVersion), "app.velto.desktop", {"https://velto.app/help"}};
    shell_.set_ipc_handler([this](Call c) {
      if (is_plugin_command(c.command)) {
        handle_plugin_command(shell_, std::move(c), settings_);
      } else {
        c.reply.reject_text("Command " + c.command + " not found");
      }
    });
    // A raw pointer kept for the whole test. It stays usable because the one window closed in
    // these tests is audience-0.
    op_ = static_cast<HeadlessWindow*>(
        *shell_.create_window(testing::window_config("operator", false)));
    shell_.create_window(testing::window_config("audience-0")).value();
  }

  HeadlessShell::Outcome call(const std::string& label, const std::string& cmd,
                              const std::string& args = "{}") {
    // The pump runs what the command queued for the main thread, so the outcome is complete when
    // it is copied out. An unanswered command fails the test but does not end it.
    auto o = shell_.call(label, cmd, args);
    shell_.pump();
    EXPECT_TRUE(o->answered) << cmd;
    return *o;
  }

  // Declared before the shell, which is built from its path: members are constructed in this order
  // and destroyed in reverse, so the folder outlasts the shell.
  testing::TempDir dir_;
  HeadlessShell shell_;
  PluginSettings settings_;
  HeadlessWindow* op_ = nullptr;
};

TEST_F(PluginsTest, OwnWindowOperationsActOnTheCallingWindow) {
  auto shown = call("operator", "plugin:window|show", R"({"label":"operator"})");
  EXPECT_TRUE(shown.ok);
  EXPECT_TRUE(op_->is_visible());
  auto visible = call("operator", "plugin:window|is_visible", R"({"label":"operator"})");
  EXPECT_EQ(visible.json, "true");
  EXPECT_TRUE(
      call("operator", "plugin:window|set_title", R"({"label":"operator","value":"Song A"})").ok);
  EXPECT_EQ(op_->title(), "Song A");
  EXPECT_TRUE(call("operator", "plugin:window|set_size",
                   R"({"label":"operator","value":{"Physical":{"width":1500,"height":900}}})")
                  .ok);
  EXPECT_EQ(call("operator", "plugin:window|inner_size", R"({"label":"operator"})").json,
            R"({"width":1500,"height":900})");
  // With no label in the arguments, the command acts on the window that called.
  EXPECT_TRUE(call("operator", "plugin:window|hide", "{}").ok);
  EXPECT_FALSE(op_->is_visible());
}

TEST_F(PluginsTest, OperationsOnAnotherWindowAreRefused) {
  auto r = call("operator", "plugin:window|close", R"({"label":"audience-0"})");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.json, R"("window operations are limited to the calling window")");
  EXPECT_NE(shell_.find_window("audience-0"), nullptr);
}

TEST_F(PluginsTest, CloseClosesTheCallingWindow) {
  EXPECT_TRUE(call("audience-0", "plugin:window|close", "{}").ok);
  EXPECT_EQ(shell_.find_window("audience-0"), nullptr);
}

TEST_F(PluginsTest, ListenReturnsDistinctIdsAndEmitReachesEveryWindow) {
  auto a = call("operator", "plugin:event|listen", R"({"event":"live://video-mute"})");
  auto b = call("operator", "plugin:event|listen", R"({"event":"live://video-mute"})");
  EXPECT_TRUE(a.ok);
  EXPECT_NE(a.json, b.json);
  EXPECT_TRUE(call("operator", "plugin:event|emit",
                   R"({"event":"live://video-mute","payload":{"muted":true}})")
                  .ok);
  shell_.pump();
  ASSERT_EQ(shell_.emits.size(), 1u);
  // The empty label stands for all windows: one emit is recorded, and audience-0 gets its script
  // although only the operator listened.
  EXPECT_EQ(shell_.emits[0].label, "");
  EXPECT_EQ(shell_.emits[0].event, "live://video-mute");
  EXPECT_NE(shell_.emits[0].envelope.find(R"("payload":{"muted":true})"), std::string::npos);
  ASSERT_EQ(shell_.window("audience-0")->scripts.size(), 1u);
  EXPECT_NE(shell_.window("audience-0")->scripts[0].find("__veltoDeliver"), std::string::npos);
}

TEST_F(PluginsTest, OpenerOpensOnlyAddressesOfItsAllowList) {
  EXPECT_TRUE(call("operator", "plugin:opener|open_url", R"({"url":"https://velto.app/help"})").ok);
  auto refused = call("operator", "plugin:opener|open_url", R"({"url":"https://evil.example/"})");
  EXPECT_EQ(refused.json, R"("Not allowed to open url https://evil.example/")");
  EXPECT_EQ(shell_.opened_urls, std::vector<std::string>{"https://velto.app/help"});
}

TEST_F(PluginsTest, UnimplementedShellCommandsAreNotFound) {
  // The fixture's fallback uses the same wording, so the expected text holds whichever branch
  // turns the command away.
  auto r = call("operator", "plugin:image|from_path", R"({"path":"/etc/passwd"})");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.json, R"("Command plugin:image|from_path not found")");
}

TEST_F(PluginsTest, MalformedArgumentsAreRefusedWithAText) {
  // An array is valid JSON, so this reaches the check of the arguments' shape and not just the
  // parser.
  auto r = call("operator", "plugin:window|show", "[1,2]");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.json, R"("invalid args for command plugin:window|show: expected a JSON object")");
}

TEST_F(PluginsTest, RestoreStateSkipsWindowsOutsideTheFilter) {
  shell_.window_state().set_label_filter([](const std::string& l) { return l == "operator"; });
  // A window outside the filter is skipped without an error: the call still answers ok.
  EXPECT_TRUE(call("audience-0", "plugin:window-state|restore_state", R"({"flags":39})").ok);
  EXPECT_TRUE(call("operator", "plugin:window-state|save_window_state", R"({"flags":63})").ok);
  EXPECT_TRUE(std::filesystem::exists(shell_.window_state().file()));
}

}  // namespace
}  // namespace velto::shell
