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

#include "velto/app/schema/typescript.hpp"

namespace velto::app::schema::probe {

struct Probe {
  std::string id;
  std::optional<std::uint32_t> count;
};

}  // namespace velto::app::schema::probe

namespace velto::json {
template <>
struct Describe<app::schema::probe::Probe> {
  static const RecordTable<app::schema::probe::Probe>& table() {
    using R = app::schema::probe::Probe;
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

void touch(AppState&) {}
Result<Probe, std::string> get(AppState&, Probe p) { return p; }
shell::Task<std::vector<Probe>> list(AppState&, std::optional<Probe> p) {
  co_return std::vector<Probe>(p ? 1 : 0, p.value_or(Probe{}));
}
Later<std::uint64_t> pick(std::string, std::optional<std::uint64_t>) { return {}; }
Result<void, std::string> close(App&, std::optional<std::uint64_t>, std::optional<std::string>) {
  return {};
}
json::Value echo(json::Value value, double) { return value; }

struct Case {
  commands::CommandRow row;
  std::optional<ChangeNotice> notice;
  std::string wrapper;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {command<Route::kSync, &touch, StateArg>("probe_touch"), std::nullopt,
       "export const probeTouch = () =>\n  call<null>(\"probe_touch\", {});\n"},
      {command<Route::kSync, &get, StateArg, Request<Probe>>("probe_get"), ChangeNotice::kData,
       "export const probeGet = (request: Probe) =>\n"
       "  call<Probe>(\"probe_get\", { request }, \"data\");\n"},
      {command<Route::kAsync, &list, StateArg, OptionalRequest<Probe>>("probe_list"), std::nullopt,
       "export const probeList = (request?: Probe | null) =>\n"
       "  call<Probe[]>(\"probe_list\", { request: request ?? null });\n"},
      {command<Route::kSync, &pick, Request<std::string, "label">,
               OptionalRequest<std::uint64_t, "index">>("probe_pick"),
       ChangeNotice::kCloud,
       "export const probePick = ({ label, index }: { label: string; index?: number | null }) =>\n"
       "  call<number>(\"probe_pick\", namedArgs({ label, index }), \"cloud\");\n"},
      {command<Route::kSync, &close, AppArg, OptionalRequest<std::uint64_t, "monitorIndex">,
               OptionalRequest<std::string, "label">>("probe_close_all"),
       std::nullopt,
       "export const probeCloseAll = ({ monitorIndex, label }: { monitorIndex?: number | null; "
       "label?: string | null } = {}) =>\n"
       "  call<null>(\"probe_close_all\", namedArgs({ monitorIndex, label }));\n"},
      {command<Route::kInline, &echo, Request<json::Value, "value">, Request<double, "tMs">>(
           "probe_echo"),
       std::nullopt,
       "export const probeEcho = ({ value, tMs }: { value: unknown; tMs: number }) =>\n"
       "  call<unknown>(\"probe_echo\", { value, tMs });\n"},
  };
  return table;
}

TEST(CommandWrappers, FollowTheRowsKeysAnswerAndNotice) {
  for (const Case& c : cases()) {
    const PageCommand command{&c.row, c.notice};
    const WireModules modules = wire_modules({}, {&command, 1});
    EXPECT_NE(modules.commands.find("\n" + c.wrapper), std::string::npos)
        << c.row.name << " is written as\n"
        << modules.commands;
    const bool names_probe = c.wrapper.find("Probe") != std::string::npos;
    EXPECT_EQ(modules.commands.find("import type {\n  Probe,\n} from \"./records\";\n") !=
                  std::string::npos,
              names_probe)
        << c.row.name;
    // A record a wrapper names is written into the records module, with its reader.
    EXPECT_EQ(
        modules.records.find("export const Probe: w.RecordReader<Probe>") != std::string::npos,
        names_probe)
        << c.row.name;
    const bool named = c.wrapper.find("namedArgs(") != std::string::npos;
    EXPECT_NE(modules.commands.find(named ? "import { call, namedArgs } from \"../client\";\n"
                                          : "import { call } from \"../client\";\n"),
              std::string::npos)
        << c.row.name;
  }
}

TEST(CommandWrappers, NameEveryRowOnceInTableOrder) {
  std::vector<PageCommand> all;
  for (const Case& c : cases()) all.push_back({&c.row, c.notice});
  const std::string text = wire_modules({}, all).commands;
  std::size_t at = 0;
  for (const Case& c : cases()) {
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
  switch (s.kind) {
    case Kind::other: ADD_FAILURE() << where << " has a type no table describes"; break;
    case Kind::optional:
    case Kind::list:
    case Kind::map: expect_described(s.item(), where, seen); break;
    case Kind::record: {
      const json::RecordLayout& layout = s.record();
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
  std::set<const void*> seen;
  std::set<std::string> wrappers;
  for (const PageCommand& c : page_commands()) {
    const std::string name(c.row->name);
    EXPECT_TRUE(wrappers.insert(wrapper_name(name)).second) << name;
    for (const commands::ArgInfo& arg : c.row->args) {
      const bool key =
          arg.kind == commands::ArgKind::kKey || arg.kind == commands::ArgKind::kOptionalKey;
      ASSERT_EQ(arg.shape != nullptr, key) << name << " " << arg.name;
      if (key) expect_described(arg.shape(), name + " " + std::string(arg.name), seen);
    }
    if (c.row->result != nullptr) expect_described(c.row->result(), name + " answer", seen);
  }
}

}  // namespace
}  // namespace velto::app::schema
