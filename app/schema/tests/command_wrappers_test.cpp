// The pages' command wrappers as the generator writes them from rows of the command table: the
// parameters follow the payload keys, the answer's type is the body's value through its Result,
// Task or Later, the notice comes from the manifest, and every record a wrapper names joins the
// records module.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "velto/app/commands/command_table.hpp"
#include "velto/app/schema/typescript.hpp"

namespace velto::app::schema::probe {

// The one record the sample rows use. A wrapper that mentions it must bring its type, and where
// needed its reader, into the generated modules.
struct Probe {
  std::string id;
  std::optional<std::uint32_t> count;
};

}  // namespace velto::app::schema::probe

namespace velto::json {
// The specialization has to stand before the sample rows below, because their templates ask for
// this record's shape.
template <>
struct Describe<app::schema::probe::Probe> {
  static const RecordTable<app::schema::probe::Probe>& table() {
    using R = app::schema::probe::Probe;
    // kDefault lets count be missing, so the TypeScript type gets count?: number | null, while id
    // stays a required string.
    static const RecordTable<R> t{"Probe",
                                  {field<&R::id>("id"), field<&R::count>("count", kDefault)}};
    return t;
  }
};
}  // namespace velto::json

namespace velto::app::schema {
namespace {

using commands::AppArg;
using commands::command;
using commands::Later;
using commands::OptionalRequest;
using commands::Request;
using commands::StateArg;
using probe::Probe;

// The sample handlers matter for their signatures: the generator reads the rows and never calls
// them. A void answer leaves the row without a result type, which is written as call<null> with no
// reader.
void touch(AppState&) {}
Result<Probe, std::string> get(AppState&, Probe p) { return p; }
shell::Task<std::vector<Probe>> list(AppState&, std::optional<Probe> p) {
  // The count comes first: a given record makes a list of one, none makes an empty list.
  co_return std::vector<Probe>(p ? 1 : 0, p.value_or(Probe{}));
}
// Later is looked through to its value. The full unsigned 64-bit range has no exact JavaScript
// literal, so the expected reader bound is 2 ** 64 - 1.
Later<std::uint64_t> pick(std::string, std::optional<std::uint64_t>) { return {}; }
Result<void, std::string> close(App&, std::optional<std::uint64_t>, std::optional<std::string>) {
  return {};
}
// A raw JSON value is typed unknown, and its reader would accept anything, so the wrapper is
// expected to carry no read option.
json::Value echo(json::Value value, double) { return value; }

struct Case {
  commands::CommandRow row;
  std::string wrapper;
};

using commands::kOperator;
using commands::PageAnswer;

// Between them the rows cover each parameter form: no keys, a lone request required or optional,
// and named keys. With label required and index optional, the object must be passed but goes
// through namedArgs; with both keys optional it also defaults to {}.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {command<Route::kSync, &touch, StateArg>("probe_touch", kOperator),
       "export const probeTouch = () =>\n  call<null>(\"probe_touch\", {});\n"},
      {command<Route::kSync, &get, StateArg, Request<Probe>>("probe_get", kOperator,
                                                             ChangeNotice::kData),
       "export const probeGet = (request: Probe) =>\n"
       "  call<Probe>(\"probe_get\", { request }, { notice: \"data\", read: r.Probe });\n"},
      {command<Route::kAsync, &list, StateArg, OptionalRequest<Probe>>("probe_list", kOperator),
       "export const probeList = (request?: Probe | null) =>\n"
       "  call<Probe[]>(\"probe_list\", { request: request ?? null }, { read: w.list(r.Probe) "
       "});\n"},
      {command<Route::kSync, &pick, Request<std::string, "label">,
               OptionalRequest<std::uint64_t, "index">>("probe_pick", kOperator,
                                                        ChangeNotice::kCloud),
       "export const probePick = ({ label, index }: { label: string; index?: number | null }) =>\n"
       "  call<number>(\"probe_pick\", namedArgs({ label, index }), { notice: \"cloud\", read: "
       "w.unsigned(\"u64\", 2 ** 64 - 1) });\n"},
      {command<Route::kSync, &close, AppArg, OptionalRequest<std::uint64_t, "monitorIndex">,
               OptionalRequest<std::string, "label">>("probe_close_all", kOperator),
       "export const probeCloseAll = ({ monitorIndex, label }: { monitorIndex?: number | null; "
       "label?: string | null } = {}) =>\n"
       "  call<null>(\"probe_close_all\", namedArgs({ monitorIndex, label }));\n"},
      {command<Route::kInline, &echo, Request<json::Value, "value">, Request<double, "tMs">>(
           "probe_echo", kOperator),
       "export const probeEcho = ({ value, tMs }: { value: unknown; tMs: number }) =>\n"
       "  call<unknown>(\"probe_echo\", { value, tMs });\n"},
      {command<Route::kAsync, &list, StateArg, OptionalRequest<Probe>>(
           "probe_hot", kOperator, std::nullopt, PageAnswer::kAsSent),
       "// Its elements are taken as sent: a hot list whose reading would cost more than it\n"
       "// guards.\n"
       "export const probeHot = (request?: Probe | null) =>\n"
       "  call<Probe[]>(\"probe_hot\", { request: request ?? null }, { read: w.listAsSent() "
       "});\n"},
  };
  return table;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(CommandWrappers, FollowTheRowsKeysAnswerNoticeAndReader) {
  for (const Case& c : cases()) {
    // No roots and a single row, so whatever the modules import or define can come from this
    // wrapper alone.
    const WireModules modules = wire_modules({}, {&c.row, 1});
    // The leading newline pins the wrapper to the start of a line.
    EXPECT_TRUE(has(modules.commands, "\n" + c.wrapper)) << c.row.name << " is written as\n"
                                                         << modules.commands;
    // The search is case-sensitive: probeEcho does not count, while a parameter or answer of type
    // Probe does.
    const bool names_probe = has(c.wrapper, "Probe");
    EXPECT_EQ(has(modules.commands, "import type {\n  Probe,\n} from \"./records\";\n"),
              names_probe)
        << c.row.name;
    // A record a wrapper names is written into the records module, with its reader.
    EXPECT_EQ(has(modules.records, "export const Probe: w.RecordReader<Probe>"), names_probe)
        << c.row.name;
    // The wrapper's reader comes from the records module and the readers' runtime.
    EXPECT_EQ(has(modules.commands, "import * as r from \"./records\";\n"),
              has(c.wrapper, "r.Probe"))
        << c.row.name;
    // The two reader imports are independent. probe_get reads with r.Probe and needs no w,
    // probe_pick needs w but not r, and probe_hot imports Probe as a type yet reads with w alone.
    EXPECT_EQ(has(modules.commands, "import * as w from \"../wireReader\";\n"),
              has(c.wrapper, "w."))
        << c.row.name;
    const bool named = has(c.wrapper, "namedArgs(");
    EXPECT_TRUE(has(modules.commands, named ? "import { call, namedArgs } from \"../client\";\n"
                                            : "import { call } from \"../client\";\n"))
        << c.row.name;
  }
}

TEST(CommandWrappers, NameEveryRowOnceInTableOrder) {
  std::vector<commands::CommandRow> all;
  for (const Case& c : cases()) all.push_back(c.row);
  const std::string text = wire_modules({}, all).commands;
  std::size_t at = 0;
  for (const Case& c : cases()) {
    // Searching from the end of the previous wrapper makes a wrapper written too early count as
    // missing. The assertion stops the test there, since the next start is worked out from this
    // position.
    const std::size_t found = text.find(c.wrapper, at);
    ASSERT_NE(found, std::string::npos) << c.row.name << " missing or out of order";
    EXPECT_EQ(text.find(c.wrapper, found + 1), std::string::npos) << c.row.name << " twice";
    at = found + c.wrapper.size();
  }
}

// Every record, enum and value that a command's payload or answer reaches is described by a
// table: a type the tables do not know would reach the pages as `unknown`.
void expect_described(const json::TypeShape& s, const std::string& where,
                      std::set<const void*>& seen) {
  using Kind = json::TypeShape::Kind;
  // Walks a shape down to its leaves, with where growing into a path such as a command, its key
  // and then each field. Kind::any passes through the default case, as it is a deliberate raw
  // value; only Kind::other fails.
  switch (s.kind) {
    case Kind::other: ADD_FAILURE() << where << " has a type no table describes"; break;
    case Kind::optional:
    case Kind::list:
    case Kind::map: expect_described(s.item(), where, seen); break;
    case Kind::record: {
      const json::RecordLayout& layout = s.record();
      // Layouts are known by address. Stopping at a seen one ends the recursion for records that
      // contain themselves, and reports a bad field once, under the first path that reached it.
      if (!seen.insert(&layout).second) break;
      for (const json::FieldEntry& f : layout.fields()) {
        expect_described(f.shape(), where + "." + std::string(f.name), seen);
      }
      break;
    }
    case Kind::tagged: {
      const json::TaggedLayout& layout = s.tagged();
      if (!seen.insert(&layout).second) break;
      for (const json::VariantEntry& v : layout.variants()) {
        // A variant without a layout has only its tag, so there are no fields to follow.
        if (v.layout == nullptr) continue;
        for (const json::FieldEntry& f : v.layout()->fields()) {
          expect_described(f.shape(), where + "." + std::string(f.name), seen);
        }
      }
      break;
    }
    default: break;
  }
}

TEST(CommandWrappers, EveryCommandsPayloadAndAnswerAreDescribed) {
  // Shared by all commands, so a record used by many of them is walked once.
  std::set<const void*> seen;
  std::set<std::string> wrappers;
  for (const commands::CommandRow& row : commands::command_table()) {
    const std::string name(row.name);
    // Distinct command names can still collide as wrappers: a_b and a__b both become aB, which
    // would export one name twice.
    EXPECT_TRUE(wrappers.insert(wrapper_name(name)).second) << name;
    for (const commands::ArgInfo& arg : row.args) {
      const bool key =
          arg.kind == commands::ArgKind::kKey || arg.kind == commands::ArgKind::kOptionalKey;
      // Payload keys must have a shape and other arguments must not. This has to be an assertion,
      // because the next line calls the shape pointer.
      ASSERT_EQ(arg.shape != nullptr, key) << name << " " << arg.name;
      if (key) expect_described(arg.shape(), name + " " + std::string(arg.name), seen);
    }
    if (row.result != nullptr) expect_described(row.result(), name + " answer", seen);
  }
}

}  // namespace
}  // namespace velto::app::schema
