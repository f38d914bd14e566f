// The live commands through the whole back end (headless shell, real start-up, dispatcher and
// library database): their answers, the events they send and in which order, their failures,
// and what many threads commanding the engine at once leave behind.
#include "velto/app/commands/live_commands.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "velto/app/context/state.hpp"
#include "velto/app/presentation/stage_overlays.hpp"
#include "velto/app/protocol/style_payloads.hpp"
#include "velto/app/testing/harness.hpp"
#include "velto/app/windows/live_fanout.hpp"
#include "velto/app/windows/output_windows.hpp"
#include "velto/core/text_style.hpp"
#include "velto/db/repo/live_state.hpp"
#include "velto/db/repo/programs.hpp"
#include "velto/db/repo/songs.hpp"
#include "velto/db/statement.hpp"
#include "velto/json/json.hpp"
#include "velto/shell/logging.hpp"

namespace velto::app {
namespace {

using namespace std::chrono_literals;
using testing::Harness;

// Two lines per slide: song A shows 2 slides, B 1 slide, C 3 slides.
constexpr const char* kLyricsA = "[Verse 1]\na1\na2\n\na3\na4";
constexpr const char* kLyricsB = "[Verse 1]\nb1\nb2";
// Slide indexes run on across sections, so the Chorus lines c5 and c6 are slide 2 of song C, not
// slide 0 of a new section.
constexpr const char* kLyricsC = "[Verse 1]\nc1\nc2\n\nc3\nc4\n\n[Chorus]\nc5\nc6";

// Text that does not parse records a failure but still gives back a default value, so the calling
// test goes on to its other checks.
json::Value parse(const std::string& text) {
  auto v = json::parse_value(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : json::Value();
}

// The text at `path` (keys), or "null" when the value there is null.
std::string text_at(const json::Value& root, std::initializer_list<const char*> path) {
  const json::Value* v = &root;
  for (const char* key : path) {
    v = v->find(key);
    // A missing key gives "<absent>" and a JSON null gives "null", so an expectation can tell a
    // member that was left out from one that is there but empty.
    if (v == nullptr) return "<absent>";
  }
  // Strings come back without quotes, and other values as compact JSON. A number therefore
  // compares as it was written: "8.0" and "8" are different answers here.
  return v->is_string() ? v->as_string() : json::write_compact(*v);
}

// Reads both payload shapes, so operator and audience events can be compared with the same call. A
// payload without the member counts as 0.
std::uint64_t seq_of(const std::string& snapshot_json) {
  json::Value v = parse(snapshot_json);
  const json::Value* state = v.find("state");
  if (state == nullptr) state = &v;  // an audience view carries seq at its top level
  const json::Value* seq = state->find("seq");
  return seq == nullptr ? 0 : seq->as_u64();
}

// The "state" member of a snapshot exactly as written (it holds no nested object while both
// overrides are null).
std::string state_member(const std::string& snapshot_json) {
  const std::string open = R"({"state":)";
  // The state object also begins with programId, but there a brace stands before the key. With the
  // comma in the pattern, the first match is the top-level member that follows the state.
  const std::size_t end = snapshot_json.find(R"(,"programId":)");
  if (snapshot_json.rfind(open, 0) != 0 || end == std::string::npos) return "<not a snapshot>";
  // Cuts the text out instead of parsing it, so the comparison also covers member order and number
  // format.
  return snapshot_json.substr(open.size(), end - open.size());
}

// Builds the state text in the exact member order of the answer. entryCount is fixed at 3 and both
// overrides are null, so it fits only the seeded program with no override set.
std::string state_json(const std::string& program, std::uint64_t entry, std::uint64_t slide,
                       std::uint64_t slide_count, std::uint64_t next_entry,
                       std::uint64_t next_slide, bool blackout, bool slide_cleared,
                       bool media_cleared, std::uint64_t seq) {
  auto b = [](bool on) { return on ? "true" : "false"; };
  std::ostringstream o;
  o << R"({"programId":")" << program << R"(","entryCount":3,"entryIndex":)" << entry
    << R"(,"slideIndex":)" << slide << R"(,"slideCount":)" << slide_count << R"(,"nextEntryIndex":)"
    << next_entry << R"(,"nextSlideIndex":)" << next_slide << R"(,"blackout":)" << b(blackout)
    << R"(,"slideCleared":)" << b(slide_cleared) << R"(,"mediaCleared":)" << b(media_cleared)
    << R"(,"backgroundOverride":null,"textOverride":null,"seq":)" << seq << "}";
  return o.str();
}

// The dispatcher matches arguments by parameter name, so the command sits inside a "request"
// object.
std::string command_args(const std::string& command_json) {
  return R"({"request":{"command":)" + command_json + "}}";
}

// Gives each test its own started back end. Most tests first call open_seeded_program, then clear
// the recorded events, so that only what the tested command emits is counted.
class LiveCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so no test sees a null state.
    ASSERT_TRUE(h.wait_ready(30s)) << h.boot_error();
    // This is the same object the commands work on, so a change made through it is seen by the
    // next command.
    state = h.app().states.get<AppState>();
    ASSERT_NE(state, nullptr);
  }

  // A program of three entries (2, 1 and 3 slides) made the open program and loaded live.
  void open_seeded_program() {
    // Leaves entry 0 as song A, entry 1 as B and entry 2 as C. A fatal failure in here ends only
    // this helper, not the test that called it.
    const db::Database& db = state->db;
    auto song = [&](const char* title, const char* lyrics) {
      return db::create_song(db, state->workspace_id, title, std::nullopt, lyrics, 2, std::nullopt)
          .value()
          .id;
    };
    std::string a = song("Song A", kLyricsA), b = song("Song B", kLyricsB),
                c = song("Song C", kLyricsC);
    program = db::create_program(db, state->workspace_id, "Evening").value().id;
    for (const std::string& s : {a, b, c}) {
      entries.push_back(
          db::add_program_entry(db, program, state->workspace_id, s, std::nullopt).value().id);
    }
    // The open program is recorded twice, in the database and in the running state. The refresh
    // below then loads it live.
    ASSERT_TRUE(db::set_current_program(db, program));
    state->set_current_program(program);
    auto r = h.invoke("operator", "live_refresh_after_program_change", "{}");
    ASSERT_TRUE(r.ok) << r.json;
    // The sequence number after loading is the baseline: the tests expect load_seq plus the number
    // of applied commands, never an absolute number.
    load_seq = seq_of(r.json);
  }

  std::vector<testing::Event> live_events() {
    std::vector<testing::Event> out;
    // Pumping first delivers what is still queued. Without it, the events of the last command
    // could be missing from the result.
    h.pump();
    for (auto& e : h.events()) {
      if (e.name.rfind("live://", 0) == 0) out.push_back(std::move(e));
    }
    return out;
  }

  // Runs raw SQL under the connection lock. The guard is released on return, so the command a test
  // invokes next can take the connection.
  void exec(const std::string& sql) {
    auto guard = db::lock_connection(state->db);
    ASSERT_TRUE(db::execute_batch(guard.connection(), sql)) << sql;
  }

  // The recorded operations add up over the whole test, so one count says little by itself.
  // Callers compare the count before a command with the count after it.
  std::size_t focus_count() {
    std::size_t n = 0;
    for (const auto& op : h.shell().window("operator")->operations) n += op == "focus";
    return n;
  }

  // Declared first and so destroyed last: the fixture's reference to the state is dropped before
  // the harness goes away.
  Harness h;
  std::shared_ptr<AppState> state;
  std::string program;
  // Entry ids in program order, so entries[1] is the id of the entry showing song B.
  std::vector<std::string> entries;
  std::uint64_t load_seq = 0;
};

TEST_F(LiveCommandsTest, StepsThroughTheProgramAnsweringAndEmittingEachSnapshotInOrder) {
  open_seeded_program();
  h.open_window("audience-1");
  h.clear_events();

  // One command with what it must answer: the state as raw text, then the texts of the live and
  // the next slide, where "null" stands for a JSON null.
  struct Step {
    std::string command;
    std::string state;
    std::string live_text;
    std::string next_text;
  };
  const std::uint64_t s = load_seq;
  const std::string p = program;
  // Each step starts from the state the one before left. set_next moves only the cue to entry 2,
  // slide 2, and the following next jumps there. On the last slide the cue points at the slide
  // itself, and another next stays put. Going to entry 9, which does not exist, moves nothing
  // either, yet both still raise seq by one. Blackout and a cleared slide layer hide the live text
  // but not the next text. The final go_to brings the slide layer back and leaves the media layer
  // cleared.
  const std::vector<Step> steps = {
      {R"({"type":"go_to","entry_index":0,"slide_index":0})",
       state_json(p, 0, 0, 2, 0, 1, false, false, false, s + 1), "a1\na2", "a3\na4"},
      {R"({"type":"next"})", state_json(p, 0, 1, 2, 1, 0, false, false, false, s + 2), "a3\na4",
       "b1\nb2"},
      {R"({"type":"next"})", state_json(p, 1, 0, 1, 2, 0, false, false, false, s + 3), "b1\nb2",
       "c1\nc2"},
      {R"({"type":"prev"})", state_json(p, 0, 1, 2, 1, 0, false, false, false, s + 4), "a3\na4",
       "b1\nb2"},
      {R"({"type":"set_next","entry_index":2,"slide_index":2})",
       state_json(p, 0, 1, 2, 2, 2, false, false, false, s + 5), "a3\na4", "c5\nc6"},
      {R"({"type":"next"})", state_json(p, 2, 2, 3, 2, 2, false, false, false, s + 6), "c5\nc6",
       "c5\nc6"},
      {R"({"type":"next"})", state_json(p, 2, 2, 3, 2, 2, false, false, false, s + 7), "c5\nc6",
       "c5\nc6"},
      {R"({"type":"blackout","on":true})", state_json(p, 2, 2, 3, 2, 2, true, false, false, s + 8),
       "null", "c5\nc6"},
      {R"({"type":"blackout","on":false})",
       state_json(p, 2, 2, 3, 2, 2, false, false, false, s + 9), "c5\nc6", "c5\nc6"},
      {R"({"type":"clear_layer","layer":"slide"})",
       state_json(p, 2, 2, 3, 2, 2, false, true, false, s + 10), "null", "c5\nc6"},
      {R"({"type":"clear_layer","layer":"media"})",
       state_json(p, 2, 2, 3, 2, 2, false, true, true, s + 11), "null", "c5\nc6"},
      {R"({"type":"go_to","entry_index":9,"slide_index":0})",
       state_json(p, 2, 2, 3, 2, 2, false, true, true, s + 12), "null", "c5\nc6"},
      {R"({"type":"go_to","entry_index":1,"slide_index":0})",
       state_json(p, 1, 0, 1, 2, 0, false, false, true, s + 13), "b1\nb2", "c1\nc2"},
  };

  std::vector<std::string> answers;
  for (const Step& step : steps) {
    auto r = h.invoke("operator", "live_command", command_args(step.command));
    ASSERT_TRUE(r.ok) << step.command << " -> " << r.json;
    // Compared as text, so a renamed, added or reordered state member fails here even if its value
    // is right.
    EXPECT_EQ(state_member(r.json), step.state) << step.command;
    json::Value v = parse(r.json);
    EXPECT_EQ(text_at(v, {"cues", "liveText"}), step.live_text) << step.command;
    EXPECT_EQ(text_at(v, {"cues", "nextText"}), step.next_text) << step.command;
    EXPECT_EQ(text_at(v, {"programTitle"}), "Evening");
    answers.push_back(r.json);
  }
  json::Value last = parse(answers.back());
  EXPECT_EQ(text_at(last, {"background", "source"}), "void");  // the media layer is cleared

  // Per command: "live://state" to the operator, then "live://audience" to the audience window,
  // carrying exactly what the command answered.
  std::vector<testing::Event> events = live_events();
  // Only the operator and one audience window are open, which makes two events a command: the
  // thirteen steps give 26, with step i at positions 2i and 2i + 1.
  ASSERT_EQ(events.size(), 2 * steps.size());
  std::uint64_t last_seq = load_seq;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const testing::Event& st = events[2 * i];
    const testing::Event& au = events[2 * i + 1];
    EXPECT_EQ(st.window_label, "operator");
    EXPECT_EQ(st.name, "live://state");
    // The event must carry the very text of the answer, so a window that listens and a caller that
    // reads the reply end up with the same snapshot.
    EXPECT_EQ(st.payload_json, answers[i]);
    EXPECT_EQ(au.window_label, "audience-1");
    EXPECT_EQ(au.name, "live://audience");
    EXPECT_GT(seq_of(st.payload_json), last_seq);
    // The audience payload has another shape, so only its sequence number is compared with the
    // operator's.
    EXPECT_EQ(seq_of(au.payload_json), seq_of(st.payload_json));
    last_seq = seq_of(st.payload_json);
  }
  // The row holds the last state.
  core::LiveState row = db::load_live_state(state->db).value();
  // Thirteen applied steps after loading give s + 13, so the steps that moved nothing were counted
  // in the stored row as well.
  EXPECT_EQ(row.seq, s + 13);
  EXPECT_EQ(row.entry_index, 1u);
  EXPECT_EQ(row.live_entry_id, entries[1]);
}

TEST_F(LiveCommandsTest, LiveCommandsBringTheOperatorWindowForward) {
  open_seeded_program();
  const std::size_t before = focus_count();
  ASSERT_TRUE(h.invoke("operator", "live_command", command_args(R"({"type":"next"})")).ok);
  // The focus operation is counted only after a pump, since it may still be queued when the
  // command has answered.
  h.pump();
  EXPECT_EQ(focus_count(), before + 1);
}

TEST_F(LiveCommandsTest, OneEmitReachesOperatorStageLookAndEveryAudienceWindowAfterTheLanState) {
  open_seeded_program();
  // Only "audience-0", "audience-2" and "audience-" count as audience windows. The prefix with its
  // hyphen is required, case matters, and nothing need follow it, so "audience" and "Audience-1"
  // get no event.
  for (const char* label :
       {"stage-look", "audience-0", "audience-2", "audience-", "audience", "Audience-1"}) {
    h.open_window(label);
  }
  h.clear_events();
  auto r = h.invoke("operator", "live_command", command_args(R"({"type":"next"})"));
  ASSERT_TRUE(r.ok) << r.json;

  std::vector<testing::Event> events = live_events();
  // One event for the operator, one for the stage look and three for the audience windows.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].window_label, "operator");
  EXPECT_EQ(events[1].window_label, "stage-look");
  EXPECT_EQ(events[0].payload_json, r.json);
  EXPECT_EQ(events[1].payload_json, r.json);
  std::vector<std::string> audience;
  for (std::size_t i = 2; i < events.size(); ++i) {
    EXPECT_EQ(events[i].name, "live://audience");
    EXPECT_EQ(events[i].payload_json, events[2].payload_json);
    audience.push_back(events[i].window_label);
  }
  // Sorted because the order among the audience windows is not part of what is checked. That they
  // come after the operator and the stage look is.
  std::sort(audience.begin(), audience.end());
  EXPECT_EQ(audience, (std::vector<std::string>{"audience-", "audience-0", "audience-2"}));

  // The LAN channel holds the state of this snapshot.
  auto snapshot = current_live_snapshot(state->live, state->db);
  // Computed afresh from the current state rather than taken from the answer, then turned into the
  // LAN form for the comparison.
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(state->lan_state.borrow(), lan_remote_state_of(*snapshot));
}

TEST_F(LiveCommandsTest, WithoutAStageLookWindowTheStateGoesToTheOperatorOnly) {
  open_seeded_program();
  h.clear_events();
  ASSERT_TRUE(h.invoke("operator", "live_command", command_args(R"({"type":"next"})")).ok);
  std::vector<testing::Event> events = live_events();
  // With no audience window open either, the operator's event is the only one left.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].window_label, "operator");
}

TEST_F(LiveCommandsTest, AFailingRowWriteAnswersTheErrorLeavesTheStateAndEmitsNothing) {
  open_seeded_program();
  // Taken before the events are cleared, because live_snapshot emits too and would otherwise spoil
  // the check for no events.
  auto before = h.invoke("operator", "live_snapshot", "{}");
  ASSERT_TRUE(before.ok);
  // The trigger makes every update of the live_state row abort, which stands in for a write that
  // fails at the database while reads go on working.
  exec(
      "CREATE TRIGGER live_state_full BEFORE UPDATE ON live_state "
      "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  h.clear_events();
  const std::size_t focus_before = focus_count();

  auto r = h.invoke("operator", "live_command", command_args(R"({"type":"next"})"));
  EXPECT_FALSE(r.ok);
  // Errors are answered as a JSON string, so the quotes are part of the expected text. The
  // trigger's own message follows the "sqlite: " prefix.
  EXPECT_EQ(r.json, "\"sqlite: disk is full\"");
  h.pump();
  EXPECT_TRUE(live_events().empty());
  // A command that failed must not pull the operator window forward either.
  EXPECT_EQ(focus_count(), focus_before);

  exec("DROP TRIGGER live_state_full");
  auto after = h.invoke("operator", "live_snapshot", "{}");
  ASSERT_TRUE(after.ok);
  // The whole snapshot is compared, seq included, so the failed step neither moved the position
  // nor used up a number.
  EXPECT_EQ(after.json, before.json);
}

TEST_F(LiveCommandsTest, AnUnreadableCommandIsRefusedBeforeTheBodyRuns) {
  open_seeded_program();
  h.clear_events();
  auto r = h.invoke("operator", "live_command", command_args(R"({"type":"jump"})"));
  EXPECT_FALSE(r.ok);
  // Only the beginning is compared, because the parser's reason for rejecting the request follows
  // it.
  EXPECT_EQ(r.json.rfind("\"invalid args `request` for command `live_command`: ", 0), 0u) << r.json;
  EXPECT_TRUE(live_events().empty());
}

TEST_F(LiveCommandsTest, LiveSnapshotResendsTheStateWithoutChangingIt) {
  open_seeded_program();
  h.open_window("stage-look");
  h.clear_events();
  auto first = h.invoke("operator", "live_snapshot", "{}");
  ASSERT_TRUE(first.ok);
  // The answer still carries the number from loading: sending the state again is not a change.
  EXPECT_EQ(seq_of(first.json), load_seq);
  std::vector<testing::Event> events = live_events();
  // One event each for the operator and the stage look, although nothing changed, so a window can
  // ask for the state at any time.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].payload_json, first.json);
  EXPECT_EQ(db::load_live_state(state->db).value().seq, load_seq);
}

TEST_F(LiveCommandsTest, LiveSnapshotBringsTheOperatorForwardOnlyWhenTheOperatorAsked) {
  open_seeded_program();
  h.open_window("stage-look");
  // Runs whatever the set-up left queued before the baseline is counted, so that it is not taken
  // for an effect of the commands below.
  h.pump();
  std::size_t before = focus_count();
  // The label of the calling window decides: the same command asked for by the stage look must
  // leave the operator window where it is.
  ASSERT_TRUE(h.invoke("stage-look", "live_snapshot", "{}").ok);
  h.pump();
  EXPECT_EQ(focus_count(), before);
  ASSERT_TRUE(h.invoke("operator", "live_snapshot", "{}").ok);
  h.pump();
  EXPECT_EQ(focus_count(), before + 1);
}

TEST_F(LiveCommandsTest, RefreshAfterAnAppendedEntryRaisesTheCountButNotSeq) {
  open_seeded_program();
  // Goes to the last slide of the program, where the cue has nowhere further to point. This one
  // command accounts for the + 1 below.
  ASSERT_TRUE(h.invoke("operator", "live_command",
                       command_args(R"({"type":"go_to","entry_index":2,"slide_index":2})"))
                  .ok);
  const std::uint64_t seq = load_seq + 1;
  std::string song = db::create_song(state->db, state->workspace_id, "Song D", std::nullopt,
                                     "[Verse 1]\nd1\nd2", 2, std::nullopt)
                         .value()
                         .id;
  ASSERT_TRUE(db::add_program_entry(state->db, program, state->workspace_id, song, std::nullopt));
  auto r = h.invoke("operator", "live_refresh_after_program_change", "{}");
  ASSERT_TRUE(r.ok) << r.json;
  json::Value v = parse(r.json);
  EXPECT_EQ(text_at(v, {"state", "entryCount"}), "4");
  EXPECT_EQ(text_at(v, {"state", "seq"}), std::to_string(seq));
  // Before the refresh the cue was the last slide itself, c5 and c6. With a fourth entry behind
  // it, the cue is worked out again and moves on to song D.
  EXPECT_EQ(text_at(v, {"cues", "nextText"}), "d1\nd2");
}

TEST_F(LiveCommandsTest, RefreshWithoutAnOpenProgramAnswersNoProgram) {
  // Nothing was seeded, so this only makes sure that the state names no open program. The error is
  // "no program", unlike the "no program loaded" that the live commands answer.
  state->set_current_program(std::nullopt);
  auto r = h.invoke("operator", "live_refresh_after_program_change", "{}");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.json, "\"no program\"");
}

TEST_F(LiveCommandsTest, TextStyleOverridesAreNormalisedAndNeverFocusTheOperator) {
  open_seeded_program();
  struct Case {
    std::uint16_t weight;
    float size;
    std::uint16_t stored_weight;
    const char* stored_size;
  };
  // The weights lie on both sides of the rounding limits: 549 becomes 400, 550 and 649 become 600,
  // and 650 becomes 700. A size of 3 is kept, while 12 is cut to the upper limit of 8.
  const Case cases[] = {
      {549, 3, 400, "3.0"}, {550, 3, 600, "3.0"}, {649, 3, 600, "3.0"}, {650, 12, 700, "8.0"}};
  const std::size_t focus_before = focus_count();
  for (const Case& c : cases) {
    protocol::SlideTextStylePayload style =
        protocol::text_style_payload(core::default_text_style());
    style.weight = c.weight;
    style.sizeRem = c.size;
    // textCase and the older-style flag below contradict each other on purpose. The stored style
    // must have uppercase set, so textCase wins.
    style.textCase = core::TextCase::uppercase;
    style.uppercase = false;
    auto r = h.invoke("operator", "live_set_text_style",
                      R"({"request":{"style":)" + json::to_compact(style) + "}}");
    ASSERT_TRUE(r.ok) << r.json;
    json::Value v = parse(r.json);
    EXPECT_EQ(text_at(v, {"state", "textOverride", "weight"}), std::to_string(c.stored_weight));
    EXPECT_EQ(text_at(v, {"state", "textOverride", "sizeRem"}), c.stored_size);
    EXPECT_EQ(text_at(v, {"state", "textOverride", "uppercase"}), "true");
    // The style in effect, not only the stored override, must name the override as its source.
    EXPECT_EQ(text_at(v, {"textStyle", "source"}), "override");
  }
  auto cleared = h.invoke("operator", "live_clear_text_style", "{}");
  ASSERT_TRUE(cleared.ok);
  EXPECT_EQ(text_at(parse(cleared.json), {"state", "textOverride"}), "null");
  h.pump();
  // Four style changes and one clear came from the operator window itself, and none of them may
  // count as a reason to focus it.
  EXPECT_EQ(focus_count(), focus_before);
}

TEST_F(LiveCommandsTest, ABackgroundOverrideIsKeptAsSentAndReleasedByClear) {
  open_seeded_program();
  h.open_window("stage-look");
  h.pump();
  const std::size_t focus_before = focus_count();
  // The values are stored without rounding or clamping, unlike a text style: a dim of 200 comes
  // back as 200 from the state, from the background in effect and from the database row.
  auto r = h.invoke(
      "stage-look", "live_set_background",
      R"({"request":{"background":{"kind":"color","ref":"#102030","dim":200,"blur":30,"fit":"contain"}}})");
  ASSERT_TRUE(r.ok) << r.json;
  json::Value v = parse(r.json);
  EXPECT_EQ(text_at(v, {"state", "backgroundOverride", "dim"}), "200");
  EXPECT_EQ(text_at(v, {"background", "background", "dim"}), "200");
  EXPECT_EQ(text_at(v, {"background", "source"}), "override");
  EXPECT_EQ(db::load_live_state(state->db).value().background_override->dim, 200);

  auto cleared = h.invoke("stage-look", "live_clear_background", "{}");
  ASSERT_TRUE(cleared.ok);
  EXPECT_EQ(text_at(parse(cleared.json), {"state", "backgroundOverride"}), "null");
  // Once the override is gone, the background is resolved from the song again, so clearing falls
  // back and does not leave the output empty.
  EXPECT_EQ(text_at(parse(cleared.json), {"background", "source"}), "song");
  h.pump();
  EXPECT_EQ(focus_count(), focus_before);
}

TEST_F(LiveCommandsTest, SmokeModeLogsEachAppliedCommandOnlyForTheExactValueOne) {
  open_seeded_program();
  auto out = std::make_shared<std::ostringstream>();
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(*out);
  // Prints the message alone, without time or level, so the captured text can be compared exactly.
  sink->set_pattern("%v");
  // The logger is looked up by name, and this name must be the one the command logs under, or the
  // sink stays empty.
  auto logger = shell::logger("velto_lib::commands::live_cmd");
  logger->sinks().push_back(sink);
  auto go = [&](std::uint64_t slide) {
    return h.invoke("operator", "live_command",
                    command_args(R"({"type":"go_to","entry_index":2,"slide_index":)" +
                                 std::to_string(slide) + "}"));
  };
  // The variable is changed between commands in one process, so the command has to look at it on
  // each call. Unset and "11" must both log nothing.
  unsetenv("VELTO_SMOKE");
  ASSERT_TRUE(go(0).ok);
  setenv("VELTO_SMOKE", "11", 1);
  ASSERT_TRUE(go(1).ok);
  setenv("VELTO_SMOKE", "1", 1);
  ASSERT_TRUE(go(2).ok);
  // With logging on, a command whose row write fails must still log nothing, since only an applied
  // command counts.
  exec(
      "CREATE TRIGGER live_state_full BEFORE UPDATE ON live_state "
      "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  EXPECT_FALSE(go(1).ok);
  unsetenv("VELTO_SMOKE");
  // The sink added above is still the last one, so pop_back takes off exactly that one, and later
  // messages no longer reach the stream.
  logger->sinks().pop_back();
  // The three go_to commands that succeeded raised seq to load_seq + 3, and only the third ran
  // with the value "1".
  EXPECT_EQ(out->str(),
            "live_command_applied seq=" + std::to_string(load_seq + 3) + " slide_index=2\n");
}

TEST_F(LiveCommandsTest, SavingOverlaysNormalisesThemAndEmitsWithoutChangingSeq) {
  open_seeded_program();
  h.open_window("audience-1");
  h.clear_events();
  const std::size_t focus_before = focus_count();
  // Each number is out of range to show its limit: x rises from -80 to -50, y falls from 130 to
  // 100, the width rises from 0 to 2, the height falls from 250 to 100 and the font size rises
  // from 4 to 8. Both opacities stop at 100. A name of blanks is replaced by one that suits an
  // image overlay.
  auto r = h.invoke("operator", "overlays_save", R"({"request":{"overlays":[
      {"id":"o1","name":"   ","kind":"image","enabled":true,"xPct":-80,"yPct":130,"wPct":0,
       "hPct":250,"opacity":150,"fontSizePt":4,"backgroundOpacity":101}]}})");
  ASSERT_TRUE(r.ok) << r.json;
  json::Value v = parse(r.json);
  // Overlays are not part of the live position, so saving them sends a new snapshot under the old
  // number.
  EXPECT_EQ(text_at(v, {"state", "seq"}), std::to_string(load_seq));
  const json::Value& overlay = v.find("overlays")->as_array().at(0);
  EXPECT_EQ(text_at(overlay, {"name"}), "Logo Overlay");
  EXPECT_EQ(text_at(overlay, {"xPct"}), "-50.0");
  EXPECT_EQ(text_at(overlay, {"yPct"}), "100.0");
  EXPECT_EQ(text_at(overlay, {"wPct"}), "2.0");
  EXPECT_EQ(text_at(overlay, {"hPct"}), "100.0");
  EXPECT_EQ(text_at(overlay, {"opacity"}), "100");
  EXPECT_EQ(text_at(overlay, {"fontSizePt"}), "8.0");
  EXPECT_EQ(text_at(overlay, {"backgroundOpacity"}), "100");

  std::vector<testing::Event> events = live_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].payload_json, r.json);
  // The audience window gets the normalised overlay as well, not the values that were sent.
  EXPECT_NE(events[1].payload_json.find(R"("name":"Logo Overlay")"), std::string::npos);
  h.pump();
  EXPECT_EQ(focus_count(), focus_before);

  // The list sent replaces the stored one, so an empty list removes the overlay saved above.
  auto empty = h.invoke("operator", "overlays_save", R"({"request":{"overlays":[]}})");
  ASSERT_TRUE(empty.ok);
  EXPECT_EQ(text_at(parse(empty.json), {"overlays"}), "[]");
}

// The threads call the command function directly while the main thread pumps. If two commands
// worked from the same state, a sequence number would appear twice, and if emitting were not kept
// in step with applying, the numbers would arrive out of order.
TEST_F(LiveCommandsTest, EightThreadsCommandingForTwoSecondsLoseNoUpdateAndEmitInSeqOrder) {
  open_seeded_program();
  h.open_window("audience-1");
  h.clear_events();
  const std::uint64_t start = load_seq;
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> applied{0};
  std::atomic<std::uint64_t> failed{0};
  std::vector<std::thread> threads;
  const char* kinds[] = {R"({"type":"next"})", R"({"type":"prev"})",
                         R"({"type":"blackout","on":true})", R"({"type":"blackout","on":false})"};
  for (int t = 0; t < 8; ++t) {
    // t is copied because the loop goes on changing it, while everything else is shared by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      // Eight threads over four kinds means two threads for each command, so like commands compete
      // with each other too.
      protocol::LiveCommandRequest request = json::from_text<protocol::LiveCommandRequest>(
                                                 std::string(R"({"command":)") + kinds[t % 4] + "}")
                                                 .value();
      while (!stop.load()) {
        auto r = commands::live_command(h.app(), *state, request);
        (r ? applied : failed).fetch_add(1);
      }
    });
  }
  const auto until = std::chrono::steady_clock::now() + 2s;
  while (std::chrono::steady_clock::now() < until) h.pump(5ms);
  stop = true;
  // All threads must have ended before the last pump, so that it delivers the remaining events and
  // the counters no longer change.
  for (auto& t : threads) t.join();
  h.pump(200ms);

  EXPECT_EQ(failed.load(), 0u);
  // More than eight shows that the threads did not stop after one command each.
  ASSERT_GT(applied.load(), 8u);
  std::vector<std::uint64_t> state_seqs, audience_seqs;
  for (const auto& e : live_events()) {
    (e.name == "live://state" ? state_seqs : audience_seqs).push_back(seq_of(e.payload_json));
  }
  // Each applied command must give exactly one event per window: none merged, none dropped.
  ASSERT_EQ(state_seqs.size(), applied.load());
  ASSERT_EQ(audience_seqs.size(), applied.load());
  for (std::size_t i = 0; i < state_seqs.size(); ++i) {
    // Strictly rising by one: every command computed from the one before it.
    EXPECT_EQ(state_seqs[i], start + 1 + i) << "state event " << i;
    EXPECT_EQ(audience_seqs[i], start + 1 + i) << "audience event " << i;
  }
  // The row must end at the start plus the applied commands: from 1, for example, 500 commands
  // must leave 501.
  EXPECT_EQ(db::load_live_state(state->db).value().seq, start + applied.load());
  auto now = h.invoke("operator", "live_snapshot", "{}");
  ASSERT_TRUE(now.ok);
  EXPECT_EQ(seq_of(now.json), start + applied.load());
}

TEST_F(LiveCommandsTest, TheInitialAudienceStateGoesToOneOpenAudienceWindow) {
  open_seeded_program();
  h.open_window("audience-1");
  h.open_window("audience-2");
  h.clear_events();
  // A label with no open window is an error that names it, and no event is sent. The single event
  // counted below belongs to the second call.
  auto missing = emit_initial_audience_state(h.app(), *state, "audience-3");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "audience window audience-3 is not open");
  ASSERT_TRUE(emit_initial_audience_state(h.app(), *state, "audience-2"));
  std::vector<testing::Event> events = live_events();
  // Neither the other audience window nor the operator hears of it, unlike a normal emit, which
  // goes to all of them.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].window_label, "audience-2");
  EXPECT_EQ(events[0].name, "live://audience");
  EXPECT_EQ(seq_of(events[0].payload_json), load_seq);
}

TEST_F(LiveCommandsTest, TheInstalledOutputWindowServicesServeTheLiveState) {
  open_seeded_program();
  install_output_window_services(h.app(), live_output_window_services());
  h.open_window("audience-1");
  h.open_window("stage-look");
  h.clear_events();
  // The functions are fetched back from the app, so the test calls what was installed and not the
  // free functions directly.
  OutputWindowServices services = output_windows(h.app())->services();
  ASSERT_TRUE(services.emit_initial_audience_state(h.app(), *state, "audience-1"));
  services.emit_stage_look_live_state(h.app(), *state);
  std::vector<testing::Event> events = live_events();
  // Each service addresses one window only, so two calls give two events even though the operator
  // window exists as well.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].window_label, "audience-1");
  EXPECT_EQ(events[1].window_label, "stage-look");
  EXPECT_EQ(events[1].name, "live://state");
  EXPECT_EQ(seq_of(events[1].payload_json), load_seq);
}

TEST_F(LiveCommandsTest, WindowSignalsGoToTheOperator) {
  // No program is opened here: these signals tell about windows and need no live state.
  h.clear_events();
  emit_audience_window_event(h.app(), true, "audience-4");
  emit_stage_look_window_event(h.app(), false);
  std::vector<testing::Event> signals;
  h.pump();
  for (auto& e : h.events()) {
    if (e.name.rfind("windows://", 0) == 0) signals.push_back(e);
  }
  ASSERT_EQ(signals.size(), 2u);
  EXPECT_EQ(signals[0].window_label, "operator");
  EXPECT_EQ(signals[0].name, "windows://audience");
  EXPECT_EQ(signals[0].payload_json, R"({"open":true,"windowLabel":"audience-4"})");
  EXPECT_EQ(signals[1].name, "windows://stage-look");
  // There is one stage look window, so its signal has no label, while an audience signal must say
  // which window it means.
  EXPECT_EQ(signals[1].payload_json, R"({"open":false})");
}

TEST(LiveFanOutBeforeStartUp, EmitsToTheWindowsAndPublishesNothing) {
  testing::HarnessOptions options;
  // The app is not started and the test registers no state, so the emit has to manage with the
  // windows alone. The snapshot is made by hand for the same reason.
  options.start = false;
  Harness h(options);
  h.open_window("audience-0");
  h.clear_events();
  protocol::LiveSnapshotView snapshot;
  snapshot.state.seq = 5;
  emit_live_state(h.app(), snapshot);
  std::vector<std::string> got;
  h.pump();
  for (const auto& e : h.events()) {
    if (e.name.rfind("live://", 0) == 0) got.push_back(e.window_label + " " + e.name);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"operator live://state", "audience-0 live://audience"}));
}

// Builds a state by hand over an empty library, with a program id that matches nothing, so each
// command finds a state but no program to show.
TEST(LiveCommandsWithoutProgram, CommandsAnswerNoProgramLoadedAndOverlaysStayStored) {
  testing::HarnessOptions options;
  options.start = false;
  Harness h(options);
  auto db = db::open_library_database(h.data_dir() / "empty.db");
  ASSERT_TRUE(db);
  auto state = std::make_shared<AppState>("ws", *db, shell::Watch<LanRemoteState>(LanRemoteState{}),
                                          "no-such-program");
  // The commands look the state up in the app, so it must be registered before the first call.
  ASSERT_TRUE(h.app().states.manage(state));

  for (const char* name : {"live_snapshot", "live_clear_background", "live_clear_text_style"}) {
    auto r = h.invoke("operator", name, "{}");
    EXPECT_FALSE(r.ok) << name;
    EXPECT_EQ(r.json, "\"no program loaded\"") << name;
  }
  auto r = h.invoke("operator", "live_command", command_args(R"({"type":"next"})"));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.json, "\"no program loaded\"");
  auto saved = h.invoke("operator", "overlays_save", R"({"request":{"overlays":[
      {"id":"o1","name":"Title","kind":"text","enabled":true,"xPct":1,"yPct":2,"wPct":30,
       "hPct":40,"opacity":90}]}})");
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(saved.json, "\"no program loaded\"");
  // The save answered an error, yet the overlay is in the database: it is stored before the
  // snapshot for the answer is built, and the failure does not undo it.
  std::vector<protocol::StageOverlayView> stored = load_stage_overlays(*db);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].name, "Title");
  h.pump();
  // None of the failed commands, the overlay save included, may have sent a live event.
  for (const auto& e : h.events()) EXPECT_NE(e.name.rfind("live://", 0), 0u) << e.name;
}

}  // namespace
}  // namespace velto::app
