// Watches a rectangle of an X window for the moment its pixels change, for the stage
// drawing benchmark (stage_render_bench.py). It reads the window's pixels from the X server
// (MIT-SHM), so what it sees is what the screen shows, not what a page's DOM holds.
//
// It grabs when the X server reports that something drew into the window (DAMAGE extension),
// not in a busy loop: a probe grabbing and comparing the whole window without pause takes most
// of a core and holds the X server between grabs, which slows the very drawing it times. Each
// report leads to a grab at once, so the first grab that shows the change still follows the
// drawing by no more than one grab. Without DAMAGE it grabs every kPollMs instead.
//
// Usage: stage_render_probe <window id> <x> <y> <width> <height>   (DISPLAY names the server)
// Commands on standard input, one a line; each answers one line on standard output:
//   arm <timeout ms> <min pixels>   keeps the rectangle's pixels now, answers "armed", then
//                                   grabs until at least <min pixels> pixels differ from them by
//                                   more than kChannelStep in some channel, and answers
//                                   "changed <wall clock ms> <pixels> <grabs>" or "timeout <grabs>"
//                                   (the time is when the grab that shows the change has ended)
//   key <keysym> <timeout ms> <min pixels>
//                                   like arm, but once the pixels are kept it presses and releases
//                                   <keysym> (an X keysym name, e.g. "Right") through XTest, to the
//                                   window that has the keyboard focus, and answers
//                                   "changed <key ms> <wall clock ms> <pixels> <grabs>" or
//                                   "timeout <grabs>" (no "armed"); <key ms> is the moment the X
//                                   server had the key press
//   colour <RRGGBB> <timeout ms> <min pixels>
//                                   like arm, but waits until at least <min pixels> pixels are
//                                   within kChannelStep of the colour in every channel (a
//                                   picture known by its colour: a video's first frame)
//   keyto <keysym> <RRGGBB> <timeout ms> <min pixels>
//   clickto <clicks> <gap ms> <RRGGBB> <timeout ms> <min pixels>
//                                   an operator's action until a picture known by its colour:
//                                   presses <keysym>, or clicks mouse button 1 <clicks> times
//                                   <gap ms> apart where the pointer is (a double-click is 2),
//                                   through XTest, then waits as colour does, and answers
//                                   "changed <first ms> <last ms> <wall clock ms> <pixels>
//                                   <grabs> <dark grabs>" or "timeout <grabs> <dark grabs>";
//                                   <first ms> and <last ms> are when the X server had the first
//                                   and the last press, <dark grabs> how many grabs before the
//                                   colour were black (half the pixels or more near black)
//   shot <path>                     writes the rectangle as a binary PPM, answers "ok"
//   quit                            ends
// Wall clock times are milliseconds since the Unix epoch (the clock of a page's Date.now()).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A channel moving by more than this between two grabs is a drawn change, not the slow drift
// of an animated background over a few frames.
constexpr int kChannelStep = 48;
// Between grabs when the server has no DAMAGE extension.
constexpr int kPollMs = 2;

double wall_ms() {
  using namespace std::chrono;
  return static_cast<double>(
             duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) /
         1000.0;
}

class Grabber {
 public:
  Grabber(Display* dpy, Window win, int x, int y, unsigned w, unsigned h)
      : dpy_(dpy), win_(win), x_(x), y_(y), w_(w), h_(h) {}
  Grabber(const Grabber&) = delete;
  Grabber& operator=(const Grabber&) = delete;
  Grabber(Grabber&&) = delete;
  Grabber& operator=(Grabber&&) = delete;

  bool open() {
    XWindowAttributes attrs{};
    if (XGetWindowAttributes(dpy_, win_, &attrs) == 0) return false;
    image_ = XShmCreateImage(dpy_, attrs.visual, static_cast<unsigned>(attrs.depth), ZPixmap,
                             nullptr, &shm_, w_, h_);
    if (image_ == nullptr) return false;
    shm_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * h_,
                        IPC_CREAT | 0600);
    if (shm_.shmid < 0) return false;
    shm_.shmaddr = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    image_->data = shm_.shmaddr;
    shm_.readOnly = False;
    if (XShmAttach(dpy_, &shm_) == 0) return false;
    XSync(dpy_, False);
    shmctl(shm_.shmid, IPC_RMID, nullptr);  // freed once both sides detach
    return image_->bits_per_pixel == 32;
  }

  ~Grabber() {
    if (image_ != nullptr) {
      XShmDetach(dpy_, &shm_);
      image_->data = nullptr;
      XDestroyImage(image_);
      shmdt(shm_.shmaddr);
    }
  }

  // The rectangle's pixels as 0x00RRGGBB words.
  bool grab(std::vector<std::uint32_t>& out) {
    if (XShmGetImage(dpy_, win_, image_, x_, y_, AllPlanes) == 0) return false;
    out.resize(static_cast<std::size_t>(w_) * h_);
    for (unsigned row = 0; row < h_; ++row) {
      const char* line = image_->data + static_cast<std::size_t>(row) *
                                            static_cast<std::size_t>(image_->bytes_per_line);
      for (unsigned col = 0; col < w_; ++col) {
        std::uint32_t px = 0;
        std::memcpy(&px, line + static_cast<std::size_t>(col) * 4, sizeof px);
        out[static_cast<std::size_t>(row) * w_ + col] = px & 0xFFFFFFU;
      }
    }
    return true;
  }

  [[nodiscard]] Display* display() const { return dpy_; }
  [[nodiscard]] unsigned width() const { return w_; }
  [[nodiscard]] unsigned height() const { return h_; }

 private:
  Display* dpy_;
  Window win_;
  int x_;
  int y_;
  unsigned w_;
  unsigned h_;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_{};
};

// Reports of drawing into the window, through the DAMAGE extension (when the server has it).
class DamageWatch {
 public:
  DamageWatch(Display* dpy, Window win) : dpy_(dpy) {
    int error_base = 0;
    if (XDamageQueryExtension(dpy_, &event_base_, &error_base) == 0) return;
    damage_ = XDamageCreate(dpy_, win, XDamageReportNonEmpty);
    XSync(dpy_, False);
  }
  DamageWatch(const DamageWatch&) = delete;
  DamageWatch& operator=(const DamageWatch&) = delete;
  DamageWatch(DamageWatch&&) = delete;
  DamageWatch& operator=(DamageWatch&&) = delete;
  ~DamageWatch() {
    if (damage_ != 0) XDamageDestroy(dpy_, damage_);
  }

  [[nodiscard]] bool active() const { return damage_ != 0; }

  // Forgets the drawing reported so far: the next report is of drawing after this call.
  void reset() {
    if (damage_ == 0) return;
    XDamageSubtract(dpy_, damage_, None, None);
    XSync(dpy_, False);
    drain();
  }

  // Waits until something has drawn into the window since the last reset or wait, or until
  // `deadline` (wall clock ms); true when something has.
  bool wait(double deadline) {
    for (;;) {
      if (drain()) {
        XDamageSubtract(dpy_, damage_, None, None);
        XFlush(dpy_);
        return true;
      }
      const double left = deadline - wall_ms();
      if (left <= 0) return false;
      pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left) + 1);
    }
  }

 private:
  // Reads the queued events; true when one of them reports drawing.
  bool drain() {
    bool damaged = false;
    while (XPending(dpy_) > 0) {
      XEvent ev;
      XNextEvent(dpy_, &ev);
      if (ev.type == event_base_ + XDamageNotify) damaged = true;
    }
    return damaged;
  }

  Display* dpy_;
  int event_base_ = 0;
  Damage damage_ = 0;
};

int channel_delta(std::uint32_t a, std::uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int d =
        std::abs(static_cast<int>((a >> shift) & 0xFFU) - static_cast<int>((b >> shift) & 0xFFU));
    if (d > worst) worst = d;
  }
  return worst;
}

std::size_t pixels_of_colour(const std::vector<std::uint32_t>& px, std::uint32_t colour) {
  std::size_t n = 0;
  for (const std::uint32_t p : px) {
    if (channel_delta(p, colour) <= kChannelStep) ++n;
  }
  return n;
}

// A pixel no brighter than this in every channel is black to the eye.
constexpr int kDarkLevel = 24;

bool dark_grab(const std::vector<std::uint32_t>& px) {
  std::size_t n = 0;
  for (const std::uint32_t p : px) {
    if (((p >> 16) & 0xFFU) <= kDarkLevel && ((p >> 8) & 0xFFU) <= kDarkLevel &&
        (p & 0xFFU) <= kDarkLevel) {
      ++n;
    }
  }
  return n * 2 >= px.size();
}

std::size_t changed_pixels(const std::vector<std::uint32_t>& a,
                           const std::vector<std::uint32_t>& b) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (channel_delta(a[i], b[i]) > kChannelStep) ++n;
  }
  return n;
}

void write_ppm(const std::string& path, const std::vector<std::uint32_t>& px, unsigned w,
               unsigned h) {
  std::ofstream f(path, std::ios::binary);
  f << "P6\n" << w << ' ' << h << "\n255\n";
  for (const std::uint32_t p : px) {
    const char rgb[3] = {static_cast<char>((p >> 16) & 0xFFU), static_cast<char>((p >> 8) & 0xFFU),
                         static_cast<char>(p & 0xFFU)};
    f.write(rgb, 3);
  }
}

int run(Grabber& grabber, DamageWatch& damage) {
  std::vector<std::uint32_t> base;
  std::vector<std::uint32_t> now;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "quit") return 0;
    if (cmd == "shot") {
      std::string path;
      in >> path;
      if (!grabber.grab(now)) {
        std::cout << "error grab failed" << std::endl;
        continue;
      }
      write_ppm(path, now, grabber.width(), grabber.height());
      std::cout << "ok" << std::endl;
      continue;
    }
    if (cmd != "arm" && cmd != "key" && cmd != "colour" && cmd != "keyto" && cmd != "clickto") {
      std::cout << "error unknown command" << std::endl;
      continue;
    }
    const bool act = cmd == "key" || cmd == "keyto" || cmd == "clickto";
    const bool to_colour = cmd == "colour" || cmd == "keyto" || cmd == "clickto";
    std::string keysym;
    if (cmd == "key" || cmd == "keyto") in >> keysym;
    int clicks = 0;
    double gap_ms = 0;
    if (cmd == "clickto") in >> clicks >> gap_ms;
    std::uint32_t colour = 0;
    if (to_colour) {
      std::string hex;
      in >> hex;
      colour = static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16)) & 0xFFFFFFU;
    }
    double timeout_ms = 0;
    std::size_t min_pixels = 0;
    in >> timeout_ms >> min_pixels;
    // Reports of drawing before the reference grab are dropped: the grab holds their result.
    damage.reset();
    if (!grabber.grab(base)) {
      std::cout << "error grab failed" << std::endl;
      continue;
    }
    double first_ms = 0;
    double last_ms = 0;
    Display* dpy = grabber.display();
    if (!keysym.empty()) {
      const KeySym sym = XStringToKeysym(keysym.c_str());
      const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
      if (code == 0) {
        std::cout << "error unknown key" << std::endl;
        continue;
      }
      XTestFakeKeyEvent(dpy, code, True, CurrentTime);
      XSync(dpy, False);
      first_ms = last_ms = wall_ms();
      XTestFakeKeyEvent(dpy, code, False, CurrentTime);
      XSync(dpy, False);
    } else if (cmd == "clickto") {
      for (int i = 0; i < clicks; ++i) {
        if (i > 0)
          std::this_thread::sleep_for(
              std::chrono::microseconds(static_cast<long long>(gap_ms * 1000)));
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XSync(dpy, False);
        last_ms = wall_ms();
        if (i == 0) first_ms = last_ms;
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XSync(dpy, False);
      }
    } else {
      std::cout << "armed" << std::endl;
    }
    const double deadline = wall_ms() + timeout_ms;
    unsigned grabs = 0;
    unsigned dark = 0;
    bool seen = false;
    while (wall_ms() < deadline) {
      if (damage.active()) {
        if (!damage.wait(deadline)) break;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      }
      if (!grabber.grab(now)) break;
      ++grabs;
      const double at = wall_ms();
      const std::size_t n = to_colour ? pixels_of_colour(now, colour) : changed_pixels(base, now);
      if (n >= min_pixels) {
        if (cmd == "keyto" || cmd == "clickto") {
          std::printf("changed %.3f %.3f %.3f %zu %u %u\n", first_ms, last_ms, at, n, grabs, dark);
        } else if (act) {
          std::printf("changed %.3f %.3f %zu %u\n", first_ms, at, n, grabs);
        } else {
          std::printf("changed %.3f %zu %u\n", at, n, grabs);
        }
        std::fflush(stdout);
        seen = true;
        break;
      }
      if (dark_grab(now)) ++dark;
    }
    if (!seen) {
      if (cmd == "keyto" || cmd == "clickto") {
        std::cout << "timeout " << grabs << ' ' << dark << std::endl;
      } else {
        std::cout << "timeout " << grabs << std::endl;
      }
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: stage_render_probe <window id> <x> <y> <width> <height>\n";
    return 2;
  }
  const std::vector<std::string> args(argv + 1, argv + argc);
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) {
    std::cerr << "stage_render_probe: cannot open the display\n";
    return 1;
  }
  if (XShmQueryExtension(dpy) == 0) {
    std::cerr << "stage_render_probe: the X server has no MIT-SHM\n";
    XCloseDisplay(dpy);
    return 1;
  }
  const auto win = static_cast<Window>(std::stoul(args[0], nullptr, 0));
  int rc = 1;
  {
    Grabber grabber(dpy, win, std::stoi(args[1]), std::stoi(args[2]),
                    static_cast<unsigned>(std::stoul(args[3])),
                    static_cast<unsigned>(std::stoul(args[4])));
    if (grabber.open()) {
      DamageWatch damage(dpy, win);
      if (!damage.active()) std::cerr << "stage_render_probe: no DAMAGE extension, polling\n";
      rc = run(grabber, damage);
    } else {
      std::cerr << "stage_render_probe: cannot grab the window's pixels\n";
    }
  }
  XCloseDisplay(dpy);
  return rc;
}
