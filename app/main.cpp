// The process entry of the desktop application. A normal end exits 0 (so does a second launch
// that handed over to the process already running on its data folder); a fatal failure, an
// escaped exception included, exits 101 after its message has gone to standard error.
#include <exception>

#include "velto/app/context/config.hpp"
#include "velto/app/context/embedded.hpp"
#include "velto/app/startup/run.hpp"

int main(int argc, char** argv) {
  std::set_terminate([] {
    std::string what = "velto panicked";
    if (auto e = std::current_exception()) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& ex) {
        what += std::string(": ") + ex.what();
      } catch (...) {
      }
    }
    velto::app::fatal_exit(what);
  });
  velto::app::RunOptions options = velto::app::options_from_args(argc, argv);
  options.build_context = [] {
    return velto::app::generate_context(velto::app::embedded_assets());
  };
  return velto::app::run(std::move(options));
}
