// The checked-in modules of the pages and the checked-in command manifest are what the tables
// write now.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "velto/app/commands/command_table.hpp"
#include "velto/app/schema/manifest_file.hpp"
#include "velto/app/schema/typescript.hpp"

namespace velto::app::schema {
namespace {

// Reads a checked-in file whole, relative to the source folder. Binary mode keeps line endings as
// they are, so the callers compare byte for byte. A file that cannot be opened gives empty text
// and so shows up as a mismatch with the written text.
std::string source_file(const std::string& path) {
  std::ifstream in(std::string(VELTO_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(WireModule, IsCurrent) {
  const WireModules modules = wire_modules(page_records(), commands::command_table());
  for (const auto& [name, text] :
       {std::pair<std::string, const std::string*>{"records.ts", &modules.records},
        {"commands.ts", &modules.commands}}) {
    // EXPECT_TRUE on == instead of EXPECT_EQ keeps both whole modules out of the failure message;
    // the text below says what to run.
    EXPECT_TRUE(source_file("apps/ui/src/api/wire/" + name) == *text)
        << "apps/ui/src/api/wire/" << name << " differs from what the tables write: run "
        << "`cmake --build <build> --target wire_ts` and commit the file";
  }
}

TEST(CommandManifestFile, IsCurrent) {
  EXPECT_TRUE(source_file("app/context/command_manifest.json") ==
              command_manifest_file(commands::command_table()))
      << "app/context/command_manifest.json differs from what the command table writes: run "
      << "`cmake --build <build> --target wire_ts` and commit the file";
}

// What the ACL reads back is what the rows say, a notice only where a row has one.
TEST(CommandManifestFile, ReadsBackAsTheRowsEntries) {
  const auto rows = commands::command_table();
  auto read = json::from_text<std::vector<ManifestEntry>>(command_manifest_file(rows));
  ASSERT_TRUE(read) << read.error().to_string();
  // An ASSERT, because the loop indexes the read entries by row number and must not run past a
  // shorter list.
  ASSERT_EQ(read->size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Entries are matched by position, so the manifest must keep the order of the rows as well as
    // their content.
    const ManifestEntry want = manifest_entry(rows[i]);
    const ManifestEntry& got = (*read)[i];
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.route, want.route) << want.name;
    EXPECT_EQ(got.args, want.args) << want.name;
    EXPECT_EQ(got.windows, want.windows) << want.name;
    EXPECT_EQ(got.notice, want.notice) << want.name;
  }
}

TEST(WireModule, EveryRootIsARecordOrTaggedEnumOfItsOwnName) {
  for (const PageRecord& r : page_records()) {
    EXPECT_FALSE(record_name(r.shape()).empty());
    // Compares addresses, not content: if two roots shared a name, the lookup could return only
    // one of them and the other would fail here.
    EXPECT_EQ(find_page_record(record_name(r.shape())), &r);
  }
}

}  // namespace
}  // namespace velto::app::schema
