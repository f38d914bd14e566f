// The checked-in record module of the pages is what the tables write now.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "velto/app/schema/typescript.hpp"

namespace velto::app::schema {
namespace {

TEST(WireModule, IsCurrent) {
  const std::string path = std::string(VELTO_SOURCE_DIR) + "/apps/ui/src/api/wire/records.ts";
  std::ifstream in(path, std::ios::binary);
  std::stringstream checked_in;
  checked_in << in.rdbuf();
  EXPECT_TRUE(checked_in.str() == typescript_module(page_records()))
      << path << " differs from what the record tables write: run "
      << "`cmake --build <build> --target wire_ts` and commit the file";
}

TEST(WireModule, EveryRootIsARecordOrTaggedEnumOfItsOwnName) {
  for (const PageRecord& r : page_records()) {
    EXPECT_FALSE(record_name(r.shape()).empty());
    EXPECT_EQ(find_page_record(record_name(r.shape())), &r);
  }
}

}  // namespace
}  // namespace velto::app::schema
