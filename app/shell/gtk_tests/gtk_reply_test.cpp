// The GTK shell against a real WebKit web view (run under Xvfb by CTest): the replies of page
// calls are touched on the main thread only, even when the call is answered or dropped on
// another thread after the event loop has ended; a window asked to close gives its label up to
// a new window at once; every window carries the default icons.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../tests/test_support.hpp"
#include "velto/shell/shell.hpp"

// The WebKit calls that touch a reply, interposed: each records whether it ran off the thread
// that owns the shell, then goes on to WebKit's own function.
namespace {

std::thread::id g_main_thread;
std::atomic<int> g_off_main_touches{0};

void note_touch() {
  if (std::this_thread::get_id() != g_main_thread) ++g_off_main_touches;
}

template <class Fn>
Fn real(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {
struct _WebKitScriptMessageReply;
struct _JSCValue;

_WebKitScriptMessageReply* webkit_script_message_reply_ref(_WebKitScriptMessageReply* reply) {
  note_touch();
  static auto fn = real<_WebKitScriptMessageReply* (*)(_WebKitScriptMessageReply*)>(
      "webkit_script_message_reply_ref");
  return fn(reply);
}

void webkit_script_message_reply_unref(_WebKitScriptMessageReply* reply) {
  note_touch();
  static auto fn = real<void (*)(_WebKitScriptMessageReply*)>("webkit_script_message_reply_unref");
  fn(reply);
}

void webkit_script_message_reply_return_value(_WebKitScriptMessageReply* reply, _JSCValue* value) {
  note_touch();
  static auto fn = real<void (*)(_WebKitScriptMessageReply*, _JSCValue*)>(
      "webkit_script_message_reply_return_value");
  fn(reply, value);
}
}

namespace velto::shell {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPage =
    "<!doctype html><html><body><script>"
    "window.__VELTO__.invoke('late').catch(function () {});"
    "window.__VELTO__.invoke('dropped').catch(function () {});"
    "</script></body></html>";

TEST(GtkShellReplies, AnswersAndDropsAfterTheLoopEndedNeverTouchWebKitOffTheMainThread) {
  testing::TempDir dir;
  g_main_thread = std::this_thread::get_id();
  std::unique_ptr<Shell> shell = make_gtk_shell(testing::paths_in(dir.path()), {});
  shell->register_uri_scheme("velto", [](const SchemeRequest&) {
    SchemeResponse r = SchemeResponse::text(200, kPage);
    r.content_type = "text/html";
    return r;
  });
  std::vector<Call> held;  // main thread
  shell->set_ipc_handler([&](Call call) {
    held.push_back(std::move(call));
    if (held.size() == 2) shell->exit(0);
  });
  WindowConfig window = testing::window_config("operator");
  window.page = "index.html";

  std::atomic<bool> loop_ended{false};
  std::thread deadline([&] {
    for (int i = 0; i < 600 && !loop_ended; ++i) std::this_thread::sleep_for(100ms);
    if (!loop_ended) shell->exit(1);  // the page never called
  });
  auto ran = shell->run({window}, nullptr);
  loop_ended = true;
  deadline.join();
  ASSERT_TRUE(ran.has_value()) << ran.error();
  ASSERT_EQ(*ran, 0) << "the page's calls did not arrive";
  ASSERT_EQ(held.size(), 2u);

  // A task answers one call and drops the other, after the event loop has ended.
  std::thread worker([calls = std::move(held)]() mutable {
    calls[0].reply.resolve("null");
    calls.clear();
  });
  worker.join();
  EXPECT_EQ(g_off_main_touches.load(), 0);
  shell.reset();
  EXPECT_EQ(g_off_main_touches.load(), 0);
}

// Runs `shell` with the windows `initial` and the hook `work` (posted to the main thread once
// the loop runs), ending the loop after at most 60 s. Returns the loop's exit code.
int run_with(Shell& shell, std::vector<WindowConfig> initial, std::function<void()> work) {
  shell.register_uri_scheme("velto", [](const SchemeRequest&) {
    SchemeResponse r = SchemeResponse::text(200, "<!doctype html><html><body></body></html>");
    r.content_type = "text/html";
    return r;
  });
  std::atomic<bool> loop_ended{false};
  std::thread deadline([&] {
    for (int i = 0; i < 600 && !loop_ended; ++i) std::this_thread::sleep_for(100ms);
    if (!loop_ended) shell.exit(1);
  });
  auto ran = shell.run(initial, [&]() -> ShellResult<void> {
    shell.post_to_main(work);
    return {};
  });
  loop_ended = true;
  deadline.join();
  EXPECT_TRUE(ran.has_value()) << (ran ? "" : ran.error().text);
  return ran.value_or(-1);
}

// An audience window opened again on its monitor: the old one is asked to close, then the new
// one is built under the same label. The window manager's close is queued, so the old window
// still holds the label when the new one is made; it must go first, not refuse the new one.
TEST(GtkShellWindows, AWindowAskedToCloseGivesItsLabelToANewWindowAtOnce) {
  testing::TempDir dir;
  std::unique_ptr<Shell> shell = make_gtk_shell(testing::paths_in(dir.path()), {});
  std::vector<std::string> events;  // main thread
  shell->set_window_event_handler([&](Window& w, const WindowEvent& e) {
    if (e.kind == WindowEventKind::kCloseRequested) events.push_back("close " + w.label());
    if (e.kind == WindowEventKind::kDestroyed) events.push_back("destroyed " + w.label());
    if (events.size() == 5) shell->exit(0);
  });
  int audience_windows = -1;
  bool replaced = false;
  const int code = run_with(*shell, {testing::window_config("operator")}, [&] {
    auto first = shell->create_window(testing::window_config("audience-0"));
    ASSERT_TRUE(first.has_value()) << first.error();
    ASSERT_TRUE((*first)->close().has_value());
    EXPECT_TRUE(events.empty()) << "the close is queued, as the window manager's";
    auto second = shell->create_window(testing::window_config("audience-0"));
    ASSERT_TRUE(second.has_value()) << second.error();
    events.push_back("created audience-0");
    replaced = shell->find_window("audience-0") == *second;
    audience_windows = 0;
    for (Window* w : shell->windows()) audience_windows += w->label() == "audience-0" ? 1 : 0;
    // The close asked for earlier has run: the new window closes only when asked itself.
    (void)(*second)->close();
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(replaced);
  EXPECT_EQ(audience_windows, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"close audience-0", "destroyed audience-0",
                                              "created audience-0", "close audience-0",
                                              "destroyed audience-0"}));
}

std::string png_of_size(int size) {
  GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
  gdk_pixbuf_fill(picture, 0xf59e0bff);
  gchar* bytes = nullptr;
  gsize length = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(picture, &bytes, &length, "png", nullptr, nullptr));
  std::string png(bytes, length);
  g_free(bytes);
  g_object_unref(picture);
  return png;
}

TEST(GtkShellWindows, TheDefaultIconsAreTheImagesThatCanBeRead) {
  testing::TempDir dir;
  const std::string small = png_of_size(32), large = png_of_size(256);
  const std::string broken = "\x89PNG but not a picture";
  std::unique_ptr<Shell> shell = make_gtk_shell(testing::paths_in(dir.path()), {});
  shell->set_default_window_icons({small, broken, large});
  std::vector<int> sizes;
  const int code = run_with(*shell, {testing::window_config("operator")}, [&] {
    GList* icons = gtk_window_get_default_icon_list();
    for (GList* i = icons; i; i = i->next)
      sizes.push_back(gdk_pixbuf_get_width(GDK_PIXBUF(i->data)));
    g_list_free(icons);
    shell->exit(0);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(sizes, (std::vector<int>{32, 256}));
}

}  // namespace
}  // namespace velto::shell
