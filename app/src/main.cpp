// The process entry of the desktop application.
#include "velto/app/config.hpp"
#include "velto/app/embedded.hpp"
#include "velto/app/lib.hpp"

int main(int argc, char** argv) {
  velto::app::RunOptions options = velto::app::options_from_args(argc, argv);
  // Only stored here: run calls it later on the configuration thread, so its stack use does not
  // fall on main.
  options.build_context = [] { return velto::app::generate_context(velto::app::embedded_assets()); };
  velto::app::run(std::move(options));
  return 0;
}
