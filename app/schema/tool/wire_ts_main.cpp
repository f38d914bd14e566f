// velto_wire_ts <folder> <manifest>: writes the pages' modules (typescript.hpp) into <folder> as
// records.ts and commands.ts, and the command manifest (manifest_file.hpp) to <manifest>, each
// through a temporary file beside it, then renamed.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "velto/app/commands/command_table.hpp"
#include "velto/app/schema/manifest_file.hpp"
#include "velto/app/schema/typescript.hpp"

namespace {

bool write_file(const std::filesystem::path& target, const std::string& text) {
  std::filesystem::path temp = target;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "velto_wire_ts: cannot write %s\n", temp.c_str());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    std::fprintf(stderr, "velto_wire_ts: cannot replace %s: %s\n", target.c_str(),
                 ec.message().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: velto_wire_ts <folder> <manifest>\n");
    return 2;
  }
  namespace schema = velto::app::schema;
  const schema::WireModules modules =
      schema::wire_modules(schema::page_records(), velto::app::commands::command_table());
  const std::filesystem::path folder(argv[1]);
  const bool ok =
      write_file(folder / "records.ts", modules.records) &&
      write_file(folder / "commands.ts", modules.commands) &&
      write_file(argv[2], schema::command_manifest_file(velto::app::commands::command_table()));
  return ok ? 0 : 1;
}
