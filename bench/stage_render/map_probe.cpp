// Watches a top-level window appear and grabs its pixels from the moment the X server maps it,
// for the audience window's first-paint test and benchmark: what the screen shows in the window
// before its page has drawn (a window that is not painted black shows whatever its background
// is: a theme's near-white, or the root window's pattern).
//
// Usage: window_map_probe <title> <seconds> <out dir> [<RRGGBB>]   (DISPLAY names the server)
// It prints "ready" once it watches the root window (open the window after that; "timeout"
// when none is mapped within a minute), then
//   mapped <wall clock ms> <window id> <width> <height>
// when the window titled <title> is mapped, then one line per grab for <seconds>:
//   frame <n> <ms after the map> <mean luma> <bright per mille> <match per mille>
// (bright: luma above 128; match: within kMatchStep of <RRGGBB> in every channel, 0 without
// it), and "saved <n> <path>" for the grabs it writes as binary PPM into <out dir> (the first,
// and each whose picture differs in kind from the last one written), then "done <grabs>".
// It grabs each time the X server reports drawing into the window (DAMAGE) and at least every
// kPollMs besides, since nothing is reported while nobody draws.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kPollMs = 8;
constexpr int kMatchStep = 32;
constexpr int kMaxSaved = 40;
constexpr double kMapWaitMs = 60'000;

double wall_ms() {
  using namespace std::chrono;
  return static_cast<double>(
             duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) /
         1000.0;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }  // windows come and go meanwhile

std::string title_of(Display* dpy, Window w) {
  const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  const Atom net_name = XInternAtom(dpy, "_NET_WM_NAME", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(dpy, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    out.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    return out;
  }
  char* name = nullptr;
  if (XFetchName(dpy, w, &name) != 0 && name != nullptr) {
    out = name;
    XFree(name);
  }
  return out;
}

struct Shot {
  std::vector<std::uint32_t> px;  // 0x00RRGGBB
  unsigned w = 0;
  unsigned h = 0;
};

bool grab(Display* dpy, Window win, XImage* image, Shot& out) {
  if (XShmGetImage(dpy, win, image, 0, 0, AllPlanes) == 0) return false;
  out.px.resize(static_cast<std::size_t>(out.w) * out.h);
  for (unsigned row = 0; row < out.h; ++row) {
    const char* line = image->data + static_cast<std::size_t>(row) *
                                         static_cast<std::size_t>(image->bytes_per_line);
    for (unsigned col = 0; col < out.w; ++col) {
      std::uint32_t p = 0;
      std::memcpy(&p, line + static_cast<std::size_t>(col) * 4, sizeof p);
      out.px[static_cast<std::size_t>(row) * out.w + col] = p & 0xFFFFFFU;
    }
  }
  return true;
}

struct Stats {
  int mean = 0;    // mean luma, 0-255
  int bright = 0;  // per mille of pixels with luma above 128
  int match = 0;   // per mille of pixels close to the stage colour
};

Stats stats_of(const Shot& s, bool has_colour, std::uint32_t colour) {
  std::uint64_t sum = 0;
  std::size_t bright = 0;
  std::size_t match = 0;
  for (const std::uint32_t p : s.px) {
    const int r = static_cast<int>((p >> 16) & 0xFFU);
    const int g = static_cast<int>((p >> 8) & 0xFFU);
    const int b = static_cast<int>(p & 0xFFU);
    const int luma = (r * 54 + g * 183 + b * 19) >> 8;  // Rec. 709 weights
    sum += static_cast<std::uint64_t>(luma);
    if (luma > 128) ++bright;
    if (has_colour && std::abs(r - static_cast<int>((colour >> 16) & 0xFFU)) <= kMatchStep &&
        std::abs(g - static_cast<int>((colour >> 8) & 0xFFU)) <= kMatchStep &&
        std::abs(b - static_cast<int>(colour & 0xFFU)) <= kMatchStep) {
      ++match;
    }
  }
  const std::size_t n = s.px.empty() ? 1 : s.px.size();
  return {static_cast<int>(sum / n), static_cast<int>(bright * 1000 / n),
          static_cast<int>(match * 1000 / n)};
}

void write_ppm(const std::string& path, const Shot& s) {
  std::ofstream f(path, std::ios::binary);
  f << "P6\n" << s.w << ' ' << s.h << "\n255\n";
  for (const std::uint32_t p : s.px) {
    const char rgb[3] = {static_cast<char>((p >> 16) & 0xFFU), static_cast<char>((p >> 8) & 0xFFU),
                         static_cast<char>(p & 0xFFU)};
    f.write(rgb, 3);
  }
}

// Waits for the window titled `title` to be mapped; 0 when none is within kMapWaitMs.
Window wait_for_map(Display* dpy, const std::string& title) {
  const Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XSync(dpy, False);
  std::cout << "ready" << std::endl;
  const double deadline = wall_ms() + kMapWaitMs;
  for (;;) {
    if (XPending(dpy) == 0) {
      const double left = deadline - wall_ms();
      if (left <= 0) return 0;
      pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left) + 1);
      continue;
    }
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type == CreateNotify) {
      const Window w = ev.xcreatewindow.window;
      XSelectInput(dpy, w, StructureNotifyMask);
      XSync(dpy, False);
      XWindowAttributes attrs{};
      // Mapped before the selection took effect: its map is already past.
      if (XGetWindowAttributes(dpy, w, &attrs) != 0 && attrs.map_state == IsViewable &&
          title_of(dpy, w) == title) {
        return w;
      }
    } else if (ev.type == MapNotify && ev.xmap.event == ev.xmap.window &&
               title_of(dpy, ev.xmap.window) == title) {
      return ev.xmap.window;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::cerr << "usage: window_map_probe <title> <seconds> <out dir> [<RRGGBB>]\n";
    return 2;
  }
  const std::string title = argv[1];
  const double seconds = std::atof(argv[2]);
  const std::string out_dir = argv[3];
  const bool has_colour = argc == 5;
  const std::uint32_t colour =
      has_colour ? static_cast<std::uint32_t>(std::stoul(argv[4], nullptr, 16)) : 0;
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr || XShmQueryExtension(dpy) == 0) {
    std::cerr << "window_map_probe: cannot open the display, or it has no MIT-SHM\n";
    return 1;
  }
  XSetErrorHandler(ignore_errors);
  const Window win = wait_for_map(dpy, title);
  const double mapped = wall_ms();
  if (win == 0) {
    std::cout << "timeout" << std::endl;
    return 1;
  }
  XWindowAttributes attrs{};
  if (XGetWindowAttributes(dpy, win, &attrs) == 0) {
    std::cerr << "window_map_probe: the window went away\n";
    return 1;
  }
  std::printf("mapped %.3f 0x%lx %d %d\n", mapped, win, attrs.width, attrs.height);
  std::fflush(stdout);

  int event_base = 0;
  int error_base = 0;
  Damage damage = 0;
  if (XDamageQueryExtension(dpy, &event_base, &error_base) != 0) {
    damage = XDamageCreate(dpy, win, XDamageReportNonEmpty);
  }
  XShmSegmentInfo shm{};
  XImage* image =
      XShmCreateImage(dpy, attrs.visual, static_cast<unsigned>(attrs.depth), ZPixmap, nullptr, &shm,
                      static_cast<unsigned>(attrs.width), static_cast<unsigned>(attrs.height));
  if (image == nullptr || image->bits_per_pixel != 32) {
    std::cerr << "window_map_probe: cannot grab the window's pixels\n";
    return 1;
  }
  shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * attrs.height,
                     IPC_CREAT | 0600);
  shm.shmaddr = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  image->data = shm.shmaddr;
  shm.readOnly = False;
  XShmAttach(dpy, &shm);
  XSync(dpy, False);
  shmctl(shm.shmid, IPC_RMID, nullptr);

  Shot shot;
  shot.w = static_cast<unsigned>(attrs.width);
  shot.h = static_cast<unsigned>(attrs.height);
  int frames = 0;
  int saved = 0;
  std::string last_kind;
  const double end = mapped + seconds * 1000.0;
  while (wall_ms() < end) {
    if (grab(dpy, win, image, shot)) {
      const double at = wall_ms() - mapped;
      const Stats st = stats_of(shot, has_colour, colour);
      std::printf("frame %d %.1f %d %d %d\n", frames, at, st.mean, st.bright, st.match);
      const std::string kind = std::to_string(st.mean / 8) + "/" + std::to_string(st.bright / 50) +
                               "/" + std::to_string(st.match / 100);
      if (kind != last_kind && saved < kMaxSaved) {
        const std::string path = out_dir + "/map-" + std::to_string(frames) + ".ppm";
        write_ppm(path, shot);
        std::printf("saved %d %s\n", frames, path.c_str());
        last_kind = kind;
        ++saved;
      }
      std::fflush(stdout);
      ++frames;
    }
    if (damage != 0) XDamageSubtract(dpy, damage, None, None);
    XFlush(dpy);
    // The next grab: at the next report of drawing, or after kPollMs.
    const double until = std::min(end, wall_ms() + kPollMs);
    for (;;) {
      bool drawn = false;
      while (XPending(dpy) > 0) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (damage != 0 && ev.type == event_base + XDamageNotify) drawn = true;
      }
      const double left = until - wall_ms();
      if (drawn || left <= 0) break;
      pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left) + 1);
    }
  }
  std::printf("done %d\n", frames);
  std::fflush(stdout);
  XShmDetach(dpy, &shm);
  image->data = nullptr;
  XDestroyImage(image);
  shmdt(shm.shmaddr);
  if (damage != 0) XDamageDestroy(dpy, damage);
  XCloseDisplay(dpy);
  return 0;
}
