#include "gtk/software_gl.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto::shell {
namespace {

TEST(SoftwareGl, OnlyARenderNodeMeansAGpu) {
  struct Case {
    std::vector<std::string> names;
    bool software;
  };
  const Case cases[] = {
      {{}, true},                        // no /dev/dri at all
      {{"by-path"}, true},               // a folder but no device
      {{"card0"}, true},                 // display only (a KMS card without render node)
      {{"card0", "renderD128"}, false},  // a GPU
      {{"by-path", "card1", "renderD129"}, false},
      {{"renderD"}, true},  // the prefix alone is not a node
      {{"xrenderD128"}, true},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& n : c.names) shown += n + " ";
    EXPECT_EQ(no_render_node(c.names), c.software) << shown;
  }
}

}  // namespace
}  // namespace velto::shell
