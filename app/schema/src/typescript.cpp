#include "velto/app/schema/typescript.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::app::schema {
namespace {

using Kind = json::TypeShape::Kind;

// A table's name as a TypeScript name: "BootStatus::Ready" -> "BootStatusReady".
std::string ts_name(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c != ':') out += c;
  }
  return out;
}

std::string quoted(std::string_view text) { return json::to_compact(std::string(text)); }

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
    out += quoted(e.names()[i]);
  }
  return out;
}

std::string enum_reader(const json::EnumLayout& e) {
  std::string out = "w.enumeration(";
  for (std::size_t i = 0; i < e.names().size(); ++i) {
    if (i > 0) out += ", ";
    out += quoted(e.names()[i]);
  }
  return out + ")";
}

class Module {
 public:
  void add_root(const json::TypeShape& shape) { visit(shape); }

  std::string text() const {
    std::string out =
        "// The back end's wire records as the pages read them, written from the record tables by\n"
        "// velto_wire_ts (app/schema): do not edit; `cmake --build <build> --target wire_ts`\n"
        "// writes it again, and the test WireModule.IsCurrent fails while it differs.\n"
        "// Each record has a type and a reader of the same name: the reader checks a parsed "
        "value\n"
        "// as the back end's reader does and throws a CheckFailure with the back end's text.\n"
        "import * as w from \"../wireReader\";\n";
    return out + body_;
  }

 private:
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
      case Kind::optional: return type_of(s.item()) + " | null";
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

  std::string reader_of(const json::TypeShape& s) {
    switch (s.kind) {
      case Kind::boolean: return "w.boolean";
      case Kind::unsigned_integer:
        return "w.unsigned(" + quoted(s.name) + ", " + bound(s.max) + ")";
      case Kind::signed_integer:
        return "w.signed(" + quoted(s.name) + ", " + lower_bound(s.min) + ", " + bound(s.max) + ")";
      case Kind::f32: return "w.f32";
      case Kind::f64: return "w.f64";
      case Kind::string: return "w.text";
      case Kind::any:
      case Kind::other: return "w.any";
      case Kind::optional: return "w.optional(" + reader_of(s.item()) + ")";
      case Kind::list: return "w.list(" + reader_of(s.item()) + ")";
      case Kind::map: return "w.map(" + reader_of(s.item()) + ")";
      case Kind::record: return visit_record(s.record());
      case Kind::enumeration: return enum_reader(s.enumeration());
      case Kind::tagged: return visit_tagged(s.tagged());
    }
    return "w.any";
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
    std::string reader = "export const " + name + ": w.RecordReader<" + name + "> = w.record(" +
                         quoted(layout.name()) + ", " + record_flags(layout) + ", [\n";
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const json::FieldEntry& f = layout.fields()[i];
      const bool may_be_absent = f.optional || (f.flags & json::kDefault) != 0;
      type += "  " + std::string(f.name) + (may_be_absent ? "?: " : ": ") + fields[i].first + ";\n";
      reader += "  [" + quoted(f.name) + ", " + fields[i].second;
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
    std::string reader = "export const " + name + ": w.Reader<" + name + "> = w.tagged(" +
                         quoted(layout.name()) + ", " + quoted(tag_key) + ", [\n";
    for (std::size_t i = 0; i < held.size(); ++i) {
      const std::string tag = quoted(layout.variants()[i].tag);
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
};

}  // namespace

std::string typescript_module(std::span<const PageRecord> roots) {
  Module m;
  for (const PageRecord& r : roots) m.add_root(r.shape());
  return m.text();
}

}  // namespace velto::app::schema
