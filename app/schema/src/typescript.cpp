#include "velto/app/schema/typescript.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::app::schema {
namespace {

using Kind = json::TypeShape::Kind;

// `type` or null ("unknown" already takes null).
std::string or_null(const std::string& type) { return type == "unknown" ? type : type + " | null"; }

// A table's name as a TypeScript name: "BootStatus::Ready" -> "BootStatusReady".
std::string ts_name(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c != ':') out += c;
  }
  return out;
}

std::string ts_string(std::string_view text) { return json::to_compact(std::string(text)); }

// A number bound as TypeScript: exact, or a power of two where a literal would lose digits.
std::string bound(std::uint64_t max) {
  if (max == ~std::uint64_t{0}) return "2 ** 64 - 1";
  if (max == (std::uint64_t{1} << 63) - 1) return "2 ** 63 - 1";
  return std::to_string(max);
}

std::string lower_bound(std::int64_t min) {
  if (min == std::numeric_limits<std::int64_t>::min()) return "-(2 ** 63)";
  return std::to_string(min);
}

std::string enum_union(const json::EnumLayout& e) {
  std::string out;
  for (std::size_t i = 0; i < e.names().size(); ++i) {
    if (i > 0) out += " | ";
    out += ts_string(e.names()[i]);
  }
  return out;
}

std::string enum_reader(const json::EnumLayout& e) {
  std::string out = "w.enumeration(";
  for (std::size_t i = 0; i < e.names().size(); ++i) {
    if (i > 0) out += ", ";
    out += ts_string(e.names()[i]);
  }
  return out + ")";
}

class Module {
 public:
  void add_root(const json::TypeShape& shape) { visit(shape); }

  // The TypeScript type of `shape`; the records it names join the module.
  std::string type_text(const json::TypeShape& shape) { return type_of(shape); }

  std::string text() const {
    std::string out =
        "// The back end's wire records that the pages read, and those the command wrappers\n"
        "// (./commands) send and answer with, written from the record tables by\n"
        "// velto_wire_ts (app/schema): do not edit; `cmake --build <build> --target wire_ts`\n"
        "// writes it again, and the test WireModule.IsCurrent fails while it differs.\n"
        "// Each record has a type and a reader of the same name: the reader checks a parsed "
        "value\n"
        "// as the back end's reader does and throws a CheckFailure with the back end's text.\n"
        "// Building a reader has no effect beyond it: the bundle leaves out those no page uses.\n"
        "import * as w from \"../wireReader\";\n";
    return out + body_;
  }

  std::string type_of(const json::TypeShape& s) {
    switch (s.kind) {
      case Kind::boolean: return "boolean";
      case Kind::unsigned_integer:
      case Kind::signed_integer:
      case Kind::f32:
      case Kind::f64: return "number";
      case Kind::string: return "string";
      case Kind::any:
      case Kind::other: return "unknown";
      case Kind::optional: return or_null(type_of(s.item()));
      case Kind::list: {
        std::string item = type_of(s.item());
        if (item.find(' ') != std::string::npos) return "(" + item + ")[]";
        return item + "[]";
      }
      case Kind::map: return "Record<string, " + type_of(s.item()) + ">";
      case Kind::record: return visit_record(s.record());
      case Kind::enumeration: return enum_union(s.enumeration());
      case Kind::tagged: return visit_tagged(s.tagged());
    }
    return "unknown";
  }

  // The reader of `shape`; `module` prefixes the records it names when the reader is written
  // outside records.ts ("r.").
  std::string reader_text(const json::TypeShape& shape, std::string_view module) {
    prefix_ = module;
    std::string out = reader_of(shape);
    prefix_ = "";
    return out;
  }

 private:
  std::string reader_of(const json::TypeShape& s) {
    switch (s.kind) {
      case Kind::boolean: return "w.boolean";
      case Kind::unsigned_integer:
        return "w.unsigned(" + ts_string(s.name) + ", " + bound(s.max) + ")";
      case Kind::signed_integer:
        return "w.signed(" + ts_string(s.name) + ", " + lower_bound(s.min) + ", " + bound(s.max) +
               ")";
      case Kind::f32: return "w.f32";
      case Kind::f64: return "w.f64";
      case Kind::string: return "w.text";
      case Kind::any:
      case Kind::other: return "w.any";
      case Kind::optional: return "w.optional(" + reader_of(s.item()) + ")";
      case Kind::list: return "w.list(" + reader_of(s.item()) + ")";
      case Kind::map: return "w.map(" + reader_of(s.item()) + ")";
      case Kind::record: return referenced([&] { return visit_record(s.record()); });
      case Kind::enumeration: return enum_reader(s.enumeration());
      case Kind::tagged: return referenced([&] { return visit_tagged(s.tagged()); });
    }
    return "w.any";
  }

  // A record's reader as the code being written names it; a record written on the way (into
  // records.ts) names its own fields' readers without the prefix.
  template <class Visit>
  std::string referenced(Visit visit) {
    const std::string_view prefix = prefix_;
    prefix_ = "";
    std::string name = visit();
    prefix_ = prefix;
    return std::string(prefix) + name;
  }

  void visit(const json::TypeShape& s) { (void)type_of(s); }

  // Claims `name` for `table`; two different tables of one name are a fault of the roots.
  bool claim(std::string_view name, const void* table, std::string& ts) {
    ts = ts_name(name);
    auto [it, fresh] = names_.emplace(ts, table);
    if (!fresh && it->second != table) {
      std::fprintf(stderr, "velto_wire_ts: two different tables are named %s\n", ts.c_str());
      std::abort();
    }
    return fresh;
  }

  std::string visit_record(const json::RecordLayout& layout) {
    std::string name;
    if (!claim(layout.name(), &layout, name)) return name;
    // The records it holds come first.
    std::vector<std::pair<std::string, std::string>> fields;  // type, reader
    for (const json::FieldEntry& f : layout.fields()) {
      const json::TypeShape& s = f.shape();
      fields.emplace_back(type_of(s), reader_of(s));
    }
    const json::Value defaults = layout.default_value();
    std::string type = "export interface " + name + " {\n";
    std::string reader = "export const " + name + ": w.RecordReader<" + name +
                         "> = /* @__PURE__ */ w.record(" + ts_string(layout.name()) + ", " +
                         record_flags(layout) + ", [\n";
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const json::FieldEntry& f = layout.fields()[i];
      const bool may_be_absent = f.optional || (f.flags & json::kDefault) != 0;
      type += "  " + std::string(f.name) + (may_be_absent ? "?: " : ": ") + fields[i].first + ";\n";
      reader += "  [" + ts_string(f.name) + ", " + fields[i].second;
      const bool defaulted = (f.flags & json::kDefault) != 0;
      if (f.optional || defaulted) {
        reader += ", ";
        if (f.optional) reader += defaulted ? "w.OPTIONAL | w.DEFAULT" : "w.OPTIONAL";
        if (!f.optional) reader += "w.DEFAULT";
        if (!f.optional) {
          const json::Value* fallback = defaults.is_object() ? defaults.find(f.name) : nullptr;
          reader += ", " + (fallback != nullptr ? json::write_compact(*fallback) : "null");
        }
      }
      reader += "],\n";
    }
    type += "}\n";
    reader += "]);\n";
    body_ += "\n" + type + reader;
    return name;
  }

  static std::string record_flags(const json::RecordLayout& layout) {
    std::string out;
    auto add = [&out](std::string_view flag) {
      if (!out.empty()) out += " | ";
      out += flag;
    };
    if (layout.deny_unknown_fields()) add("w.DENY_UNKNOWN_FIELDS");
    if (layout.struct_variant()) add("w.STRUCT_VARIANT");
    if (layout.object_form_only()) add("w.OBJECT_FORM_ONLY");
    return out.empty() ? "0" : out;
  }

  std::string visit_tagged(const json::TaggedLayout& layout) {
    std::string name;
    if (!claim(layout.name(), &layout, name)) return name;
    std::vector<std::string> held;
    for (const json::VariantEntry& v : layout.variants()) {
      held.push_back(v.layout != nullptr ? visit_record(*v.layout()) : std::string());
    }
    const std::string tag_key = std::string(layout.tag_key());
    std::string type = "export type " + name + " =";
    std::string reader = "export const " + name + ": w.Reader<" + name +
                         "> = /* @__PURE__ */ w.tagged(" + ts_string(layout.name()) + ", " +
                         ts_string(tag_key) + ", [\n";
    for (std::size_t i = 0; i < held.size(); ++i) {
      const std::string tag = ts_string(layout.variants()[i].tag);
      type += "\n  | ";
      if (held[i].empty()) {
        type += "{ " + tag_key + ": " + tag + " }";
      } else {
        type += "({ " + tag_key + ": " + tag + " } & " + held[i] + ")";
      }
      reader += "  [" + tag + ", " + (held[i].empty() ? "null" : held[i]) + "],\n";
    }
    type += ";\n";
    reader += "]);\n";
    body_ += "\n" + type + reader;
    return name;
  }

  std::string body_;
  std::map<std::string, const void*> names_;
  std::string_view prefix_;
};

// What the commands module imports.
struct Uses {
  bool named_args = false;
  bool readers = false;
  bool records = false;
};

// The record and tagged-enum names a type text written from `shape` refers to.
void names_in(const json::TypeShape& s, std::set<std::string>& out) {
  switch (s.kind) {
    case Kind::optional:
    case Kind::list:
    case Kind::map: names_in(s.item(), out); break;
    case Kind::record: out.insert(ts_name(s.record().name())); break;
    case Kind::tagged: out.insert(ts_name(s.tagged().name())); break;
    default: break;
  }
}

// One wrapper. Its parameters follow the row's payload keys: none; a lone "request" key takes
// the record itself (an optional one, left off, is sent as null); other keys come as one object
// whose fields are the keys (an optional key left undefined is left out of the payload, and the
// object may be left off when every key is optional). Its answer is read by the reader of the
// row's result type, unless the row takes it as sent.
std::string wrapper(const commands::CommandRow& row, Module& records, std::set<std::string>& names,
                    Uses& uses) {
  std::vector<const commands::ArgInfo*> keys;
  for (const commands::ArgInfo& arg : row.args) {
    if (arg.kind == commands::ArgKind::kKey || arg.kind == commands::ArgKind::kOptionalKey) {
      keys.push_back(&arg);
    }
  }
  auto type_of_key = [&](const commands::ArgInfo& arg) {
    names_in(arg.shape(), names);
    return records.type_text(arg.shape());
  };
  std::string params;
  std::string payload;
  if (keys.empty()) {
    payload = "{}";
  } else if (keys.size() == 1 && keys[0]->name == "request") {
    const std::string type = type_of_key(*keys[0]);
    if (keys[0]->kind == commands::ArgKind::kOptionalKey) {
      params = "request?: " + or_null(type);
      payload = "{ request: request ?? null }";
    } else {
      params = "request: " + type;
      payload = "{ request }";
    }
  } else {
    std::string fields;
    std::string names_list;
    bool every_optional = true;
    bool any_optional = false;
    for (const commands::ArgInfo* key : keys) {
      const bool optional = key->kind == commands::ArgKind::kOptionalKey;
      every_optional = every_optional && optional;
      any_optional = any_optional || optional;
      const std::string type = type_of_key(*key);
      if (!fields.empty()) fields += "; ";
      if (!names_list.empty()) names_list += ", ";
      fields += std::string(key->name) + (optional ? "?: " + or_null(type) : ": " + type);
      names_list += key->name;
    }
    params = "{ " + names_list + " }: { " + fields + " }" + (every_optional ? " = {}" : "");
    payload = "{ " + names_list + " }";
    if (any_optional) {
      payload = "namedArgs(" + payload + ")";
      uses.named_args = true;
    }
  }
  std::string result = "null";
  std::string read;
  if (row.result != nullptr) {
    names_in(row.result(), names);
    result = records.type_text(row.result());
    const std::string reader = records.reader_text(row.result(), "r.");
    if (row.answer == commands::PageAnswer::kRead) {
      if (reader != "w.any") read = reader;
    } else if (row.result().kind == json::TypeShape::Kind::list) {
      read = "w.listAsSent()";
    }
  }
  std::string options;
  if (row.notice) options = "notice: " + ts_string(notice_name(*row.notice));
  if (!read.empty()) {
    if (!options.empty()) options += ", ";
    options += "read: " + read;
    uses.records = uses.records || read.find("r.") != std::string::npos;
    uses.readers = uses.readers || read.find("w.") != std::string::npos;
  }
  std::string out;
  if (row.result != nullptr && row.answer == commands::PageAnswer::kAsSent) {
    out +=
        "// Its elements are taken as sent: a hot list whose reading would cost more than it\n"
        "// guards.\n";
  }
  return out + "export const " + wrapper_name(row.name) + " = (" + params + ") =>\n  call<" +
         result + ">(" + ts_string(row.name) + ", " + payload +
         (options.empty() ? "" : ", { " + options + " }") + ");\n";
}

std::string commands_module(std::span<const commands::CommandRow> rows, Module& records) {
  std::set<std::string> names;
  Uses uses;
  std::string body;
  for (const commands::CommandRow& row : rows) body += wrapper(row, records, names, uses);
  std::string out =
      "// The back end's commands as the pages call them, written from the command table by\n"
      "// velto_wire_ts (app/schema): do not edit; `cmake --build <build> --target wire_ts`\n"
      "// writes it again, and the test WireModule.IsCurrent fails while it differs.\n"
      "// One wrapper per command, named after it: a lone `request` key takes the record itself\n"
      "// (an optional one left off is sent as null); named keys come as one object, and an\n"
      "// optional key left undefined is left out. A wrapper raises the command's change notice\n"
      "// once it succeeded, and reads the answer with its record's reader (./records): an\n"
      "// answer that does not read rejects with \"<command> answered unexpectedly (…)\".\n";
  out += std::string("import { call") + (uses.named_args ? ", namedArgs" : "") +
         " } from \"../client\";\n";
  if (uses.readers) out += "import * as w from \"../wireReader\";\n";
  if (uses.records) out += "import * as r from \"./records\";\n";
  if (!names.empty()) {
    out += "import type {\n";
    for (const std::string& name : names) out += "  " + name + ",\n";
    out += "} from \"./records\";\n";
  }
  return out + "\n" + body;
}

}  // namespace

std::string wrapper_name(std::string_view command) {
  std::string out;
  bool upper = false;
  for (char c : command) {
    if (c == '_') {
      upper = true;
      continue;
    }
    out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    upper = false;
  }
  return out;
}

WireModules wire_modules(std::span<const PageRecord> roots,
                         std::span<const commands::CommandRow> commands) {
  Module records;
  for (const PageRecord& r : roots) records.add_root(r.shape());
  WireModules out;
  out.commands = commands_module(commands, records);
  out.records = records.text();
  return out;
}

}  // namespace velto::app::schema
