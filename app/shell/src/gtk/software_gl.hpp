// Whether this machine draws OpenGL in software only. WebKitGTK composites each page with OpenGL
// when it can; with no GPU that GL is Mesa's software rasteriser, which costs a few hundred
// milliseconds to set up per web context and more per frame than WebKit's own non-composited
// painting. The shell turns compositing off on such machines (GtkShell::run).
//
// The test is the one Mesa's hardware drivers need: a DRM render node in /dev/dri. Loading EGL to
// ask would itself pull in Mesa and LLVM, the very cost this avoids.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velto::shell {

// True when none of the names (entries of /dev/dri) is a render node ("renderD128", ...).
bool no_render_node(const std::vector<std::string>& names);

// True when /dev/dri has no render node (or does not exist).
bool only_software_gl();

// The environment under which neither GTK nor WebKit sets up GL in the application process when
// GL is software only: WebKit's compositing off (its web process still paints, without GL), its
// DMA-BUF renderer off (it asks GL which buffers it could share), GDK's GL off (it asks GLX for
// GL-capable visuals when the display opens), and a render node that names no device (WebKit
// would ask an EGL display for the GPU's node). Each of those questions loads Mesa's software
// driver and LLVM, some 40 MB that this process never uses. The web process sets up its own EGL
// display whatever it is told.
std::vector<std::pair<const char*, const char*>> software_gl_environment();

}  // namespace velto::shell
