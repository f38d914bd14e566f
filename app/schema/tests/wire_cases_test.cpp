// The back end's side of the shared case table (apps/ui/tests/wire/cases.json): every case is
// read by the record's own table in tree mode and must be taken or refused with the text the
// table says; the pages' generated readers run the same table (apps/ui/tests/unit/wireCases).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "velto/app/schema/page_records.hpp"

namespace velto::app::schema {
namespace {

json::Value load_cases() {
  std::ifstream in(std::string(VELTO_SOURCE_DIR) + "/apps/ui/tests/wire/cases.json",
                   std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto parsed = json::parse_value(text.str());
  if (!parsed) ADD_FAILURE() << parsed.error().to_string();
  return parsed ? *parsed : json::Value();
}

bool is_number(const json::Value& v) {
  return v.kind() == json::Value::Kind::unsigned_integer ||
         v.kind() == json::Value::Kind::signed_integer || v.kind() == json::Value::Kind::floating;
}

double number(const json::Value& v) {
  switch (v.kind()) {
    case json::Value::Kind::unsigned_integer: return static_cast<double>(v.as_u64());
    case json::Value::Kind::signed_integer: return static_cast<double>(v.as_i64());
    default: return v.as_f64();
  }
}

// Equal values, numbers compared by value (an f32 field reads 5 as 5.0; a float read through an
// f32 is compared at single precision), a key left out (an empty optional the table does not
// write) equal to null.
bool same(const json::Value& a, const json::Value& b) {
  if (is_number(a) && is_number(b)) {
    return number(a) == number(b) || static_cast<float>(number(a)) == static_cast<float>(number(b));
  }
  if (a.is_array() && b.is_array()) {
    if (a.as_array().size() != b.as_array().size()) return false;
    for (std::size_t i = 0; i < a.as_array().size(); ++i) {
      if (!same(a.as_array()[i], b.as_array()[i])) return false;
    }
    return true;
  }
  if (a.is_object() && b.is_object()) {
    const json::Value null;
    auto covers = [&null](const json::Value& x, const json::Value& y) {
      for (const auto& [key, value] : x.as_object()) {
        const json::Value* other = y.find(key);
        if (!same(value, other != nullptr ? *other : null)) return false;
      }
      return true;
    };
    return covers(a, b) && covers(b, a);
  }
  return a == b;
}

TEST(WireCases, TheTablesTakeAndRefuseEachCaseAsTheCaseSays) {
  const json::Value file = load_cases();
  const json::Value* cases = file.find("cases");
  ASSERT_NE(cases, nullptr);
  ASSERT_TRUE(cases->is_array());
  for (const json::Value& c : cases->as_array()) {
    const std::string name = c.find("name")->as_string();
    SCOPED_TRACE(name);
    const PageRecord* record = find_page_record(c.find("record")->as_string());
    if (record == nullptr) {
      ADD_FAILURE() << "no page record " << c.find("record")->as_string();
      continue;
    }
    const json::Value* error = c.find("error");
    const auto read = record->read(*c.find("value"));
    if (error->is_null()) {
      EXPECT_TRUE(read.has_value()) << read.error().to_string();
      const json::Value* expected = c.find("read");
      if (read.has_value() && expected != nullptr) {
        EXPECT_TRUE(same(*read, *expected)) << json::write_compact(*read);
      }
    } else {
      EXPECT_FALSE(read.has_value()) << json::write_compact(*read);
      if (!read.has_value()) {
        EXPECT_EQ(read.error().to_string(), error->as_string());
      }
    }
  }
}

}  // namespace
}  // namespace velto::app::schema
