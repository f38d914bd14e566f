/*
 * Lists the entries of /dev/dri, decides from their names whether a render node exists, and
 * supplies the environment settings for the case that none does.
 */
#include "gtk/software_gl.hpp"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace velto::shell {

bool no_render_node(const std::vector<std::string>& names) {
  constexpr std::string_view kPrefix = "renderD";
  for (const auto& name : names) {
    if (name.size() > kPrefix.size() && std::string_view(name).starts_with(kPrefix)) {
      return false;
    }
  }
  return true;
}

std::vector<std::pair<const char*, const char*>> software_gl_environment() {
  return {{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
          {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
          {"GDK_GL", "disable"},
          {"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/no-render-node"}};
}

bool only_software_gl() {
  std::vector<std::string> names;
  // With the error code a missing folder does not throw: the loop is skipped, the list stays empty
  // and the answer is true.
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/dev/dri", ec), end; !ec && it != end;
       it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  return no_render_node(names);
}

}  // namespace velto::shell
