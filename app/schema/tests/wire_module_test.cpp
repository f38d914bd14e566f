// The checked-in modules of the pages are what the tables write now.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "velto/app/schema/typescript.hpp"

namespace velto::app::schema {
namespace {

std::string checked_in(const std::string& name) {
  std::ifstream in(std::string(VELTO_SOURCE_DIR) + "/apps/ui/src/api/wire/" + name,
                   std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(WireModule, IsCurrent) {
  const auto commands = page_commands();
  const WireModules modules = wire_modules(page_records(), commands);
  for (const auto& [name, text] :
       {std::pair<std::string, const std::string*>{"records.ts", &modules.records},
        {"commands.ts", &modules.commands}}) {
    EXPECT_TRUE(checked_in(name) == *text)
        << "apps/ui/src/api/wire/" << name << " differs from what the tables write: run "
        << "`cmake --build <build> --target wire_ts` and commit the file";
  }
}

TEST(WireModule, EveryRootIsARecordOrTaggedEnumOfItsOwnName) {
  for (const PageRecord& r : page_records()) {
    EXPECT_FALSE(record_name(r.shape()).empty());
    EXPECT_EQ(find_page_record(record_name(r.shape())), &r);
  }
}

}  // namespace
}  // namespace velto::app::schema
