/*
 * Tests the shell's shared behaviour through the headless shell: events, calls and replies, link
 * opening, the main loop, monitors and dialogs, then two helpers for file filters and file
 * streaming. The tests act as the main thread and pump the queue themselves, so they can check the
 * state both before and after queued work has run. Results are read from what the shell and its
 * windows recorded.
 */
#include "velto/shell/headless_shell.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace velto::shell {
namespace {

class HeadlessShellTest : public ::testing::Test {
 protected:
  HeadlessShellTest() : shell_(testing::paths_in(dir_.path())) {}
  // Declared before shell_, which is built from its path and has to be destroyed before the folder
  // goes.
  testing::TempDir dir_;
  HeadlessShell shell_;
};

TEST_F(HeadlessShellTest, EmitToOneWindowReachesOnlyThatWindowInOrder) {
  shell_.create_window(testing::window_config("operator")).value();
  shell_.create_window(testing::window_config("stage-look")).value();
  std::thread other([&] {
    ASSERT_TRUE(shell_.emit_to("operator", "live://state", R"({"seq":1})"));
    ASSERT_TRUE(shell_.emit_to("operator", "live://state", R"({"seq":2})"));
  });
  // Joining first makes sure both events are queued, so the pump below runs exactly two tasks, one
  // per emit.
  other.join();
  EXPECT_EQ(shell_.pump(), 2u);
  ASSERT_EQ(shell_.window("operator")->scripts.size(), 2u);
  EXPECT_NE(shell_.window("operator")->scripts[0].find(R"("payload":{"seq":1})"),
            std::string::npos);
  EXPECT_NE(shell_.window("operator")->scripts[1].find(R"("payload":{"seq":2})"),
            std::string::npos);
  EXPECT_TRUE(shell_.window("stage-look")->scripts.empty());
}

TEST_F(HeadlessShellTest, EmitCarriesAnEnvelopeWithEventIdAndPayload) {
  shell_.create_window(testing::window_config("operator")).value();
  ASSERT_TRUE(shell_.emit("velto://ready", "null"));
  shell_.pump();
  ASSERT_EQ(shell_.emits.size(), 1u);
  // A search from the end limited to position 0 matches only at the start, so this checks the
  // prefix while leaving the id's value open.
  EXPECT_EQ(shell_.emits[0].envelope.rfind(R"({"event":"velto://ready","id":)", 0), 0u);
  EXPECT_NE(shell_.emits[0].envelope.find(R"("payload":null})"), std::string::npos);
}

// No window is created here: a call needs only the label. It is answered at once because the reply
// comes on the main thread.
TEST_F(HeadlessShellTest, CallWithoutAHandlerIsNotFound) {
  auto o = shell_.call("operator", "boot_status");
  EXPECT_TRUE(o->answered);
  EXPECT_EQ(o->json, R"("Command boot_status not found")");
}

TEST_F(HeadlessShellTest, ReplyDroppedUnansweredRejectsTheCall) {
  // The handler lets its Call go out of scope; destroying the unanswered reply is what rejects the
  // call, so a page is not left waiting.
  shell_.set_ipc_handler([](Call) {});
  auto o = shell_.call("operator", "slow_command");
  EXPECT_TRUE(o->answered);
  EXPECT_FALSE(o->ok);
  EXPECT_EQ(o->json, R"("command slow_command was dropped without a reply")");
}

TEST_F(HeadlessShellTest, RejectionTextIsWrittenAsOneEscapedJsonString) {
  // Quote, backslash, newline, tab and a control character need escaping; the accented letter and
  // the slash must pass unchanged. The space after \x01 also ends the hex escape in this literal.
  shell_.set_ipc_handler([](Call c) { c.reply.reject_text("say \"hi\"\\\n\t\x01 é/"); });
  auto o = shell_.call("operator", "quoted_command");
  EXPECT_TRUE(o->answered);
  EXPECT_FALSE(o->ok);
  EXPECT_EQ(o->json, R"("say \"hi\"\\\n\t\u0001 é/")");
}

TEST_F(HeadlessShellTest, EventEnvelopeEscapesTheEventNameAndKeepsThePayloadAsGiven) {
  shell_.create_window(testing::window_config("operator")).value();
  ASSERT_TRUE(shell_.emit_to("operator", "odd\"name", R"({"a":[1,2]})"));
  // An empty payload has to become null, or the envelope would not be valid JSON.
  ASSERT_TRUE(shell_.emit_to("operator", "empty", ""));
  shell_.pump();
  ASSERT_EQ(shell_.emits.size(), 2u);
  const std::string& first = shell_.emits[0].envelope;
  EXPECT_EQ(first.rfind(R"({"event":"odd\"name","id":)", 0), 0u) << first;
  // 23 is the length of the expected tail: 11 characters up to the colon, 11 of payload and the
  // closing brace. The null payload below makes it 11 + 4 + 1 = 16.
  EXPECT_EQ(first.substr(first.size() - 23), R"(,"payload":{"a":[1,2]}})") << first;
  const std::string& second = shell_.emits[1].envelope;
  EXPECT_EQ(second.substr(second.size() - 16), R"(,"payload":null})") << second;
}

TEST_F(HeadlessShellTest, ReplyFromAnotherThreadArrivesThroughTheMainQueue) {
  std::thread worker;
  shell_.set_ipc_handler([&](Call c) {
    worker = std::thread([c = std::move(c)]() mutable { c.reply.resolve("[1,2]"); });
  });
  auto o = shell_.call("operator", "async_command");
  // After the join the reply has certainly been given, so the unanswered outcome shows that it
  // waits in the queue and was not written from the worker.
  worker.join();
  EXPECT_FALSE(o->answered);
  shell_.pump();
  EXPECT_TRUE(o->answered);
  EXPECT_TRUE(o->ok);
  EXPECT_EQ(o->json, "[1,2]");
}

// The second answer is ignored without an error, so a late rejection cannot overwrite a result.
TEST_F(HeadlessShellTest, ReplyDeliversOnlyTheFirstOutcome) {
  shell_.set_ipc_handler([](Call c) {
    c.reply.resolve("1");
    c.reply.reject_text("late");
  });
  auto o = shell_.call("operator", "x");
  EXPECT_TRUE(o->ok);
  EXPECT_EQ(o->json, "1");
}

TEST_F(HeadlessShellTest, LinkOpenerAcceptsOnlyWebMailAndPhoneAddresses) {
  EXPECT_TRUE(shell_.call("operator", "__open_link", R"({"url":"https://example.org/a"})")->ok);
  EXPECT_TRUE(shell_.call("operator", "__open_link", R"({"url":"mailto:a@example.org"})")->ok);
  auto refused = shell_.call("operator", "__open_link", R"({"url":"file:///etc/passwd"})");
  EXPECT_FALSE(refused->ok);
  auto foreign =
      shell_.call("operator", "__open_link", R"({"url":"https://example.org/b"})", false);
  EXPECT_EQ(foreign->json, R"("link address refused")") << "only the application's own pages";
  EXPECT_EQ(shell_.opened_urls,
            (std::vector<std::string>{"https://example.org/a", "mailto:a@example.org"}));
}

TEST_F(HeadlessShellTest, ClosingTheLastWindowEndsRunWithZero) {
  auto code = shell_.run({testing::window_config("operator")}, [&]() -> ShellResult<void> {
    // Posted during setup, before the loop starts, so the window closes in the first pump; that
    // sets exit code 0 and run() returns instead of waiting for ever.
    shell_.post_to_main([&] { (void)shell_.find_window("operator")->close(); });
    return {};
  });
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0);
  EXPECT_FALSE(shell_.post_to_main([] {})) << "the loop has ended";
}

// The error comes back from run() itself, before the loop; otherwise this test would hang, since
// nothing closes the window.
TEST_F(HeadlessShellTest, SetupErrorIsReturnedByRun) {
  auto code = shell_.run({testing::window_config("operator")}, []() -> ShellResult<void> {
    return velto::unexpected(std::string("boom"));
  });
  ASSERT_FALSE(code);
  EXPECT_EQ(code.error().text, "boom");
}

TEST_F(HeadlessShellTest, PrimaryMonitorIsTheOneMarkedPrimary) {
  // The primary monitor is second in the list and away from the origin, so neither the first entry
  // nor position 0,0 can pass for it.
  shell_.set_monitors({MonitorInfo{0, "A", 1280, 1024, 0, 0, 1.0, false},
                       MonitorInfo{1, "B", 1920, 1080, 1280, 0, 1.0, true}});
  EXPECT_EQ(shell_.primary_monitor()->name, "B");
}

TEST_F(HeadlessShellTest, BridgeScriptNamesTheWindowLabel) {
  std::string script = shell_.bridge_script("audience-3");
  EXPECT_NE(script.find(R"(var LABEL = "audience-3";)"), std::string::npos);
  EXPECT_NE(script.find("__VELTO__"), std::string::npos);
}

TEST_F(HeadlessShellTest, FileDialogsTakeQueuedAnswersOnTheMainQueueElseWait) {
  std::vector<std::string> outcomes;
  auto record = [&](ShellResult<std::vector<std::filesystem::path>> r) {
    outcomes.push_back(r ? (r->empty() ? "none" : r->front().string())
                         : "error: " + r.error().text);
  };
  // Two answers for three dialogs: a file and a cancellation are used up in order, and the third
  // dialog finds the list empty.
  shell_.dialog_answers.push_back(std::vector<std::filesystem::path>{"/a.png"});
  shell_.dialog_answers.push_back(velto::unexpected(ShellError::cancelled()));
  FileDialogOptions options;
  options.title = "first";
  shell_.show_file_dialog(options, record);
  shell_.show_file_dialog(FileDialogOptions{}, record);
  shell_.show_file_dialog(FileDialogOptions{}, record);
  EXPECT_TRUE(outcomes.empty()) << "answered before the main queue ran";
  shell_.pump();
  EXPECT_EQ(outcomes, (std::vector<std::string>{"/a.png", "error: dialog cancelled"}));
  ASSERT_EQ(shell_.dialogs.size(), 3u);
  EXPECT_EQ(shell_.dialogs[0].options.title, "first");
  // An answered dialog keeps its options but no callback, so a test cannot answer it twice.
  EXPECT_FALSE(shell_.dialogs[0].done);
  ASSERT_TRUE(shell_.dialogs[2].done) << "the third dialog waits for the test";
  shell_.dialogs[2].done(std::vector<std::filesystem::path>{});
  EXPECT_EQ(outcomes.back(), "none");
}

// Digits and signs stay as they are, and a pattern that already has brackets is not expanded
// again.
TEST(FileFilterGlob, LettersMatchInEitherCase) {
  EXPECT_EQ(any_case_glob("*.png"), "*.[pP][nN][gG]");
  EXPECT_EQ(any_case_glob("*.MP4"), "*.[mM][pP]4");
  EXPECT_EQ(any_case_glob("*"), "*");
  EXPECT_EQ(any_case_glob("*.[jJ]pg"), "*.[jJ]pg");
}

TEST(SchemeResponseBody, FileRangeReaderStreamsOnlyTheRange) {
  testing::TempDir dir;
  testing::write_all(dir.path() / "f.bin", "0123456789");
  // Offset 2 and length 5 cover the digits 2 to 6. The 3 byte buffer forces several reads, and a
  // read of 0 marks the end of the range although the file goes on.
  auto reader = file_range_reader(dir.path() / "f.bin", 2, 5);
  ASSERT_TRUE(reader);
  std::string out;
  char buf[3];
  for (;;) {
    auto n = (*reader)(buf, sizeof buf);
    ASSERT_TRUE(n);
    if (*n == 0) break;
    out.append(buf, *n);
  }
  EXPECT_EQ(out, "23456");
  // A missing file is reported when the reader is made, not at its first read.
  EXPECT_FALSE(file_range_reader(dir.path() / "missing.bin", 0, 1));
}

}  // namespace
}  // namespace velto::shell
