// The command dispatcher and the command table: name matching, routes, argument order, the one
// reply per call, and the table checked against the window permissions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <set>
#include <string>
#include <thread>

#include "app_test_support.hpp"
#include "velto/app/commands/command_table.hpp"
#include "velto/app/commands/dispatcher.hpp"
#include "velto/app/context/acl.hpp"
#include "velto/app/context/config.hpp"
#include "velto/app/testing/harness.hpp"
#include "velto/base/mutex.hpp"
#include "velto/db/repo/media.hpp"

namespace velto::app {
namespace {

using commands::ArgKind;
using commands::CommandRow;
using commands::Route;
using testing::app_info_json;
using testing::Harness;
using testing::HarnessOptions;

// Upper bound handed to wait_ready by the tests that need a finished start-up; a harness that
// never becomes ready fails its test with boot_error in the message.
constexpr std::chrono::seconds kReady{60};

// Only wraps the text and escapes nothing, so it fits expected texts without quotes or
// backslashes. Expectations that hold either are spelled out as raw literals instead.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A harness whose start-up never runs, so AppState is not managed. That is enough for name lookup
// and for bodies without a state argument, and it is what makes the "state not managed" texts
// below come out.
HarnessOptions not_started() {
  HarnessOptions o;
  o.start = false;
  return o;
}

// --- name matching ---

TEST(FindCommand, FindsEveryRowByItsExactName) {
  for (const CommandRow& row : commands::command_table()) {
    const CommandRow* found = commands::find_command(row.name);
    ASSERT_NE(found, nullptr) << row.name;
    EXPECT_EQ(found->name, row.name);
  }
}

// Each entry is a near miss of one kind: wrong case, a space at either end, a character too many
// or too few, a hyphen for an underscore, or no text at all.
TEST(FindCommand, NamesThatAreNotExactlyACommandAreUnknown) {
  for (const char* name : {"System_ping", "SYSTEM_PING", "system_ping ", " system_ping",
                           "system_pingg", "system_pin", "", "boot_st", "system_get_app_info_x",
                           "lan_sto", "a_name_that_is_far_too_long_for_any_command",
                           "windows_toggle_audience_fullscreenX", "system-ping"}) {
    EXPECT_EQ(commands::find_command(name), nullptr) << '"' << name << '"';
  }
  // The explicit length of 12 keeps the trailing NUL: "boot_status" has 11 characters. A lookup
  // that stopped at the first NUL, as C string functions do, would wrongly match here.
  std::string with_nul("boot_status\0", 12);
  EXPECT_EQ(commands::find_command(with_nul), nullptr);
}

// The index holds whatever rows a family lists: a long name (a later command, a typo in a row)
// is found like any other, never silently left out.
TEST(CommandIndex, FindsRowsOfAnyNameLength) {
  const CommandRow base = commands::command_table().front();
  // The lengths are 1, 8, 64, 65 and 208, so the index is tried on both sides of 64 and far past
  // it. This vector outlives the rows and the index, which keeps the text alive even where a row
  // only views its name.
  std::vector<std::string> names = {"a", "lan_stop", std::string(64, 'x'), std::string(65, 'y'),
                                    std::string(200, 'z') + "_command"};
  std::vector<CommandRow> rows;
  for (const std::string& name : names) {
    CommandRow row = base;
    row.name = name;
    rows.push_back(row);
  }
  const commands::CommandIndex index(rows);
  for (const std::string& name : names) {
    const CommandRow* found = index.find(name);
    ASSERT_NE(found, nullptr) << name.size() << " bytes";
    EXPECT_EQ(found->name, name);
  }
  // 65 times x shares its first 64 characters with a listed name and its length with another, yet
  // must miss. 66 times y misses in the same way, so a match on a cut-off prefix or on length
  // alone would show here.
  EXPECT_EQ(index.find(std::string(65, 'x')), nullptr);
  EXPECT_EQ(index.find(std::string(66, 'y')), nullptr);
  EXPECT_EQ(index.find(""), nullptr);
}

// A false return means the call was not consumed: its command is unchanged and its reply is still
// open, so the caller keeps the duty to answer it.
TEST(InvokeHandler, UnknownNameLeavesTheCallUntouched) {
  Harness h(not_started());
  std::atomic<int> deliveries{0};
  shell::Call call;
  call.window_label = "operator";
  call.command = "Boot_status";
  call.args_json = "{}";
  call.reply = shell::Reply(call.command, [&](bool, std::string) { ++deliveries; });
  EXPECT_FALSE(invoke_handler(h.app(), call));
  EXPECT_EQ(call.command, "Boot_status");
  EXPECT_FALSE(call.reply.answered());
  // Answering now proves that the reply still works after the refused dispatch, and the count of
  // one shows that invoke_handler had not delivered anything itself.
  call.reply.resolve("null");
  EXPECT_EQ(deliveries.load(), 1);
}

// invoke_direct goes past the window permissions, so the name reaches the dispatcher and the
// not-found text comes back. Compare the next test, where the same "foo" is stopped earlier and
// gets another text.
TEST(InvokeHandler, UnknownNameOnDirectDispatchIsNotFound) {
  Harness h(not_started());
  for (const char* name : {"foo", "system_ping ", "System_get_app_info", ""}) {
    auto r = h.invoke_direct("operator", name, "{}");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.json, quoted(command_not_found(name)));
  }
  // The loop above builds its expectation with command_not_found itself, so a changed wording
  // would pass there. This literal pins the wording.
  EXPECT_EQ(h.invoke_direct("operator", "foo", "{}").json, quoted("Command foo not found"));
}

TEST(InvokeHandler, UnknownNameThroughThePermissionCheckIsRefused) {
  Harness h(not_started());
  auto r = h.invoke("operator", "foo", "{}");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.json, quoted("Command foo not allowed by ACL"));
}

TEST(InvokeHandler, ARefusedWindowGetsTheAclText) {
  Harness h(not_started());
  EXPECT_EQ(h.invoke("audience-2", "system_get_app_info", "{}").json,
            quoted("Command system_get_app_info not allowed by ACL"));
  // Window labels are compared with case: "Operator" is not "operator", so even boot_status is
  // refused.
  EXPECT_EQ(h.invoke("Operator", "boot_status", "{}").json,
            quoted("Command boot_status not allowed by ACL"));
  // Direct dispatch skips the check: the dispatcher itself looks only at the name.
  EXPECT_EQ(h.invoke_direct("audience-2", "system_get_app_info", "{}").json, app_info_json());
}

// The reply writes to plain locals with no lock and no waiting. That works because a synchronous
// command has to deliver its answer before invoke_handler returns, which is the rule tested here.
TEST(InvokeHandler, SynchronousCommandsAnswerBeforeItReturns) {
  Harness h(not_started());
  shell::Call call;
  call.window_label = "operator";
  call.command = "system_get_app_info";
  call.args_json = "{}";
  bool ok = false;
  std::string json;
  int deliveries = 0;
  call.reply = shell::Reply(call.command, [&](bool o, std::string j) {
    ok = o;
    json = std::move(j);
    ++deliveries;
  });
  EXPECT_TRUE(invoke_handler(h.app(), call));
  EXPECT_EQ(deliveries, 1);
  EXPECT_TRUE(ok);
  EXPECT_EQ(json, app_info_json());
}

// --- the glue, on rows made for the test ---

struct Echo {
  std::string text;
};

// One list shared by every test in the process and never emptied on its own. A test that checks it
// must clear it first, or it sees entries left by earlier tests.
std::vector<std::string>& trace() {
  static std::vector<std::string> t;
  return t;
}

// Leaves a mark in trace() when it runs, so a test can tell a call refused while its arguments
// were read from one whose body ran.
std::string take_text(std::string text) {
  trace().push_back("body " + text);
  return "got " + text;
}

// The failure text holds double quotes on purpose, so that the glue has to escape it when it
// becomes a JSON string. Any other text gives the ping count, a number.
velto::Result<std::uint64_t, std::string> fail_or_count(App&, AppState& state, std::string text) {
  if (text == "fail") return velto::unexpected(std::string("it failed: \"quoted\""));
  return state.ping_count();
}

// Suspends before it looks at the text, so the answer comes from a resumed coroutine. The
// parameter is taken by value, which keeps the text in the coroutine frame across the suspension.
shell::Task<velto::Result<std::string, std::string>> async_body(std::string text) {
  co_await shell::sleep_for(std::chrono::milliseconds(5));
  if (text == "fail") co_return velto::unexpected(std::string("async failure"));
  co_return "async " + text;
}

shell::Task<void> async_void_body() { co_return; }

// Negates its input, so the answer cannot be mistaken for the argument merely echoed back.
bool flag_body(bool on) { return !on; }

std::optional<std::string> maybe_body(std::optional<std::string> in) { return in; }

// Shared between the reply, which may run on a runtime thread, and the test that polls for it. A
// non-zero deliveries is the signal that ok and json have been written.
struct Outcome {
  std::atomic<int> deliveries{0};
  std::atomic<bool> ok{false};
  std::string json;
  // Serialises replies. Not GUARDED_BY: the test reads json once `deliveries` says a reply came.
  Mutex mu;
};

shell::Call make_call(const std::string& command, const std::string& args,
                      const std::shared_ptr<Outcome>& out) {
  shell::Call call;
  call.window_label = "operator";
  call.command = command;
  call.args_json = args;
  // The closure holds its own shared_ptr, so a reply that arrives after the test has given up
  // waiting still writes to live memory.
  call.reply = shell::Reply(command, [out](bool ok, std::string json) {
    MutexLock lock(out->mu);
    out->ok = ok;
    out->json = std::move(json);
    // Counted last: the waiting thread reads json without the mutex as soon as it sees the count,
    // so raising it before json is stored would be a data race.
    ++out->deliveries;
  });
  return call;
}

// Runs `row` as the dispatcher would and waits for its answer.
std::shared_ptr<Outcome> run_row(Harness& h, const CommandRow& row, const std::string& args) {
  auto out = std::make_shared<Outcome>();
  shell::Call call = make_call(std::string(row.name), args, out);
  // The route decides which function pointer may be used. An async row has only a task and its run
  // is null, so calling the wrong one would crash the test.
  if (row.route == Route::kAsync) {
    h.app().runtime.spawn(row.task(&h.app(), std::move(call)));
  } else {
    row.run(h.app(), std::move(call));
  }
  // Polling is needed for async rows, whose answer can come after spawn returns. On a timeout the
  // outcome is returned with deliveries still 0 and the caller's expectations fail, so nothing
  // hangs.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (out->deliveries.load() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Nothing more may arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  return out;
}

TEST(Glue, TakesPlainKeysAndWritesTheResult) {
  Harness h(not_started());
  // The types after the body say where its parameters come from, in order. Request with a name
  // reads that key of the payload; without a name, as in later tests, the key is "request".
  const CommandRow row =
      commands::command<Route::kSync, &take_text, commands::Request<std::string, "text">>(
          "t", commands::kOperator);
  // The escapes make a full round trip: the payload decodes to a "b", the body adds "got " in
  // front, and writing the result escapes the quotes again.
  auto out = run_row(h, row, R"({"text":"a \"b\""})");
  EXPECT_EQ(out->deliveries.load(), 1);
  EXPECT_TRUE(out->ok);
  EXPECT_EQ(out->json, R"("got a \"b\"")");
  ASSERT_EQ(row.args.size(), 1u);
  EXPECT_EQ(row.args[0].kind, ArgKind::kKey);
  EXPECT_EQ(row.args[0].name, "text");
}

TEST(Glue, StateIsLookedUpBeforeTheRequestAndTheBodyDoesNotRun) {
  Harness h(not_started());
  const CommandRow row =
      commands::command<Route::kSync, &fail_or_count, commands::AppArg, commands::StateArg,
                        commands::Request<std::string>>("x", commands::kOperator);
  // This payload has no request key either, so two arguments would fail. The state stands first in
  // the row, so its error is the one reported.
  auto out = run_row(h, row, "[]");
  EXPECT_EQ(out->deliveries.load(), 1);
  EXPECT_FALSE(out->ok);
  EXPECT_EQ(out->json, quoted("state not managed for field `state` on command `x`. You must call "
                              "`.manage()` before using this command"));
}

TEST(Glue, TheFirstArgumentThatFailsEndsTheCall) {
  Harness h(not_started());
  // Earlier tests in the same process may have run take_text, and their entries would spoil the
  // emptiness check at the end.
  trace().clear();
  const CommandRow row =
      commands::command<Route::kSync, &take_text, commands::Request<std::string, "text">>(
          "t", commands::kOperator);
  auto wrong_type = run_row(h, row, R"({"text":1})");
  EXPECT_FALSE(wrong_type->ok);
  // Only the start is pinned: it names the key and the command, while the detail after the colon
  // is left free.
  EXPECT_THAT(wrong_type->json, ::testing::StartsWith("\"invalid args `text` for command `t`: "));
  // Text that starts with a control byte is treated as a bytes payload, not as broken JSON, and so
  // gets its own error text.
  auto bytes = run_row(h, row, "\x01 not json");
  EXPECT_EQ(bytes->json,
            quoted("invalid args `text` for command `t`: command t expected a value for "
                   "key text but the IPC call used a bytes payload"));
  EXPECT_TRUE(trace().empty());
}

TEST(Glue, BodyFailureTextBecomesAJsonString) {
  // A started harness is needed here, since the state argument would otherwise fail before the
  // body is reached.
  Harness h;
  ASSERT_TRUE(h.wait_ready(kReady)) << h.boot_error();
  const CommandRow row =
      commands::command<Route::kSync, &fail_or_count, commands::AppArg, commands::StateArg,
                        commands::Request<std::string>>("x", commands::kOperator);
  auto failed = run_row(h, row, R"({"request":"fail"})");
  EXPECT_FALSE(failed->ok);
  EXPECT_EQ(failed->json, R"("it failed: \"quoted\"")");
  auto counted = run_row(h, row, R"({"request":"count"})");
  EXPECT_TRUE(counted->ok);
  // A number is written bare, without quotes, and it is 0 because nothing has pinged this new
  // harness.
  EXPECT_EQ(counted->json, "0");
}

TEST(Glue, FlagsAndOptionalValuesAreWrittenAsJson) {
  Harness h(not_started());
  const CommandRow flag =
      commands::command<Route::kSync, &flag_body, commands::Request<bool, "on">>(
          "f", commands::kOperator);
  EXPECT_EQ(run_row(h, flag, R"({"on":true})")->json, "false");
  const CommandRow maybe =
      commands::command<Route::kSync, &maybe_body, commands::OptionalRequest<std::string>>(
          "m", commands::kOperator);
  // A missing key and an explicit null both reach the body as an empty optional, and an empty
  // optional is written as null.
  EXPECT_EQ(run_row(h, maybe, "{}")->json, "null");
  EXPECT_EQ(run_row(h, maybe, R"({"request":null})")->json, "null");
  EXPECT_EQ(run_row(h, maybe, R"({"request":"x"})")->json, R"("x")");
}

TEST(Glue, AsyncRowsAnswerFromTheirTaskExactlyOnce) {
  Harness h(not_started());
  const CommandRow row =
      commands::command<Route::kAsync, &async_body, commands::Request<std::string>>(
          "a", commands::kOperator);
  EXPECT_EQ(row.run, nullptr);
  ASSERT_NE(row.task, nullptr);
  auto ok = run_row(h, row, R"({"request":"go"})");
  EXPECT_EQ(ok->deliveries.load(), 1);
  EXPECT_TRUE(ok->ok);
  EXPECT_EQ(ok->json, R"("async go")");
  auto failed = run_row(h, row, R"({"request":"fail"})");
  EXPECT_EQ(failed->deliveries.load(), 1);
  EXPECT_FALSE(failed->ok);
  EXPECT_EQ(failed->json, R"("async failure")");
  // An object where a string is expected fails while the arguments are read, inside the spawned
  // task. It still has to give one reply, not none and not a second one from the body.
  auto malformed = run_row(h, row, R"({"request":{}})");
  EXPECT_EQ(malformed->deliveries.load(), 1);
  EXPECT_FALSE(malformed->ok);
  EXPECT_THAT(malformed->json, ::testing::StartsWith("\"invalid args `request` for command `a`: "));
  // A body that returns nothing still answers, with null, so the caller is not left waiting.
  const CommandRow nothing =
      commands::command<Route::kAsync, &async_void_body>("v", commands::kOperator);
  auto done = run_row(h, nothing, "{}");
  EXPECT_EQ(done->deliveries.load(), 1);
  EXPECT_EQ(done->json, "null");
}

TEST(Glue, AsyncStateFailureComesFromTheTask) {
  Harness h(not_started());
  auto out = std::make_shared<Outcome>();
  shell::Call call = make_call("system_ui_ready", "{}", out);
  // True means only that the command was found and taken over. The failure arrives later through
  // the reply, so the return value says nothing about success.
  EXPECT_TRUE(invoke_handler(h.app(), call));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (out->deliveries.load() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(out->deliveries.load(), 1);
  EXPECT_FALSE(out->ok);
  EXPECT_EQ(out->json, quoted("state not managed for field `state` on command `system_ui_ready`. "
                              "You must call `.manage()` before using this command"));
}

// --- the table against the window permissions ---

TEST(CommandTable, NamesAreUniqueAndSnakeCase) {
  std::set<std::string_view> seen;
  for (const CommandRow& row : commands::command_table()) {
    EXPECT_TRUE(seen.insert(row.name).second) << "twice: " << row.name;
    // Both bounds are inclusive: "lan_stop" has 8 characters and
    // "windows_toggle_audience_fullscreen" has 34. A new command outside that range, or with a
    // digit in its name, fails here.
    EXPECT_GE(row.name.size(), 8u) << row.name;
    EXPECT_LE(row.name.size(), 34u) << row.name;
    for (char c : row.name) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_') << row.name;
  }
}

// Arguments are read in row order and the first failure ends the call. Keeping the state first
// means that a call made too early reports the missing state, whatever is wrong with its payload.
TEST(CommandTable, StateArgumentsComeBeforeRequestArguments) {
  for (const CommandRow& row : commands::command_table()) {
    bool seen_key = false;
    for (const auto& arg : row.args) {
      if (arg.kind == ArgKind::kKey || arg.kind == ArgKind::kOptionalKey) seen_key = true;
      if (arg.kind == ArgKind::kState || arg.kind == ArgKind::kBoot) {
        EXPECT_FALSE(seen_key) << row.name << ": a state after a payload key";
      }
    }
  }
}

// --- bodies that live in their glue ---

namespace glue_bodies {

// Each test gets a fixture object of its own and with it a new harness, so media rows do not leak
// between tests. A failed assertion in SetUp keeps the test body from running.
class GlueBodies : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(h.wait_ready(kReady)) << h.boot_error(); }
  // Dereferences the managed pointer without a check, so it may be used only once SetUp has seen
  // the harness ready.
  AppState& state() { return *h.app().states.get<AppState>(); }
  Harness h;
};

TEST_F(GlueBodies, MediaListIsEmptyOnANewLibrary) {
  auto r = h.invoke("operator", "media_list", "{}");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.json, "[]");
}

TEST_F(GlueBodies, MediaListGivesEachItemItsAddressNewestFirst) {
  auto first = db::insert_media_item(state().db, state().workspace_id, "image", "aa.png",
                                     std::string(64, 'a'), "image/png", 10);
  ASSERT_TRUE(first);
  // Keeps the two items' creation times apart. With equal times, newest first would not define an
  // order.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto second = db::insert_media_item(state().db, state().workspace_id, "video", "bb.mp4",
                                      std::string(64, 'b'), "video/mp4", 20);
  ASSERT_TRUE(second);
  auto r = h.invoke("stage-look", "media_list", "{}");
  EXPECT_TRUE(r.ok);
  // The exact text also fixes the key order, and it shows that the address ends in the item's id
  // and not in its file name "bb.mp4".
  EXPECT_EQ(r.json, R"([{"id":")" + second->id +
                        R"(","kind":"video","mime":"video/mp4","bytes":20,"sha256":")" +
                        std::string(64, 'b') + R"(","url":"http://velto-media.localhost/)" +
                        second->id + R"("},{"id":")" + first->id +
                        R"(","kind":"image","mime":"image/png","bytes":10,"sha256":")" +
                        std::string(64, 'a') + R"(","url":"http://velto-media.localhost/)" +
                        first->id + R"("}])");
}

TEST_F(GlueBodies, MediaDeleteAnswersNullThenMedia) {
  auto item = db::insert_media_item(state().db, state().workspace_id, "image", "cc.png",
                                    std::string(64, 'c'), "image/png", 1);
  ASSERT_TRUE(item);
  const std::string args = R"({"request":{"id":")" + item->id + R"("}})";
  auto deleted = h.invoke("operator", "media_delete", args);
  EXPECT_TRUE(deleted.ok);
  EXPECT_EQ(deleted.json, "null");
  // The same request sent twice is not a quiet success: the row is already gone, so the second
  // call fails with the bare word media.
  auto again = h.invoke("operator", "media_delete", args);
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.json, quoted("media"));
  EXPECT_EQ(h.invoke("operator", "media_list", "{}").json, "[]");
}

TEST_F(GlueBodies, MediaDeleteWithoutRequestNamesTheMissingKey) {
  EXPECT_EQ(h.invoke("operator", "media_delete", "{}").json,
            quoted("invalid args `request` for command `media_delete`: command media_delete "
                   "missing required key request"));
}

TEST_F(GlueBodies, LyricsConfigLeavesTheServiceAddressOut) {
  auto r = h.invoke("operator", "lyrics_config_get", "{}");
  EXPECT_TRUE(r.ok);
  // Comparing the whole reply makes any further field a failure, which is how the absence of the
  // address is checked.
  EXPECT_EQ(r.json, R"({"enabled":true,"provider":"lrclib","maxResults":5})");
}

TEST(GlueBodiesBeforeStartUp, BibleParseRefAnswersWithoutTheState) {
  Harness h(not_started());
  auto none =
      h.invoke("operator", "bible_parse_ref", R"({"request":{"input":"no reference here"}})");
  // Text without a reference is a normal result: the call succeeds with null.
  EXPECT_TRUE(none.ok);
  EXPECT_EQ(none.json, "null");
  auto ref = h.invoke("operator", "bible_parse_ref", R"({"request":{"input":"John 3:16"}})");
  EXPECT_TRUE(ref.ok);
  EXPECT_THAT(ref.json, ::testing::StartsWith(R"({"bookSlug":")"));
  EXPECT_THAT(ref.json, ::testing::HasSubstr(R"("chapter":3,"verseStart":16,)"));
  EXPECT_EQ(h.invoke("operator", "media_list", "{}").json,
            quoted("state not managed for field `state` on command `media_list`. You must call "
                   "`.manage()` before using this command"));
  // The number 5 is no valid request either, but the state is read first, so the payload is never
  // complained about.
  EXPECT_EQ(h.invoke("operator", "media_delete", R"({"request":5})").json,
            quoted("state not managed for field `state` on command `media_delete`. You must call "
                   "`.manage()` before using this command"));
}

}  // namespace glue_bodies

}  // namespace
}  // namespace velto::app
