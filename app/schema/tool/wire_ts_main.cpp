// velto_wire_ts [<file>]: writes the pages' record module (typescript.hpp) to <file> (through a
// temporary file beside it, then renamed), or to standard output.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "velto/app/schema/typescript.hpp"

int main(int argc, char** argv) {
  const std::string text =
      velto::app::schema::typescript_module(velto::app::schema::page_records());
  if (argc < 2) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  const std::filesystem::path target(argv[1]);
  std::filesystem::path temp = target;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "velto_wire_ts: cannot write %s\n", temp.c_str());
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    std::fprintf(stderr, "velto_wire_ts: cannot replace %s: %s\n", target.c_str(),
                 ec.message().c_str());
    return 1;
  }
  return 0;
}
