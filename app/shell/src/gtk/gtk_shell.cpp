// GTK3 + WebKitGTK 4.1 implementation of the shell (X11 backend).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <thread>

#include "common/bridge_script.hpp"
#include "gtk/allocator.hpp"
#include "gtk/body_stream.hpp"
#include "gtk/player_plugin.hpp"
#include "gtk/player_socket.hpp"
#include "gtk/software_gl.hpp"
#include "velto/base/mutex.hpp"
#include "velto/json/writer.hpp"
#include "velto/shell/logging.hpp"
#include "velto/shell/shell.hpp"

namespace velto::shell {
namespace {

class GtkShell;

class GtkWindowImpl final : public Window {
 public:
  GtkWindowImpl(GtkShell& shell, const WindowConfig& config, WebKitWebView* view, GtkWidget* win)
      : shell_(shell),
        label_(config.label),
        window_(GTK_WINDOW(win)),
        view_(view),
        decorated_(config.decorations) {}

  const std::string& label() const override { return label_; }
  ShellResult<void> show() override {
    gtk_widget_show(GTK_WIDGET(window_));
    return {};
  }
  ShellResult<void> hide() override {
    gtk_widget_hide(GTK_WIDGET(window_));
    return {};
  }
  ShellResult<void> focus() override {
    if (!gtk_widget_get_visible(GTK_WIDGET(window_))) {
      return velto::unexpected(std::string("the window is hidden"));
    }
    gtk_window_present(window_);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    return {};
  }
  ShellResult<void> unminimize() override {
    gtk_window_deiconify(window_);
    return {};
  }
  ShellResult<void> maximize() override {
    gtk_window_maximize(window_);
    maximized_ = true;
    return {};
  }
  ShellResult<void> unmaximize() override {
    gtk_window_unmaximize(window_);
    maximized_ = false;
    return {};
  }
  ShellResult<void> set_fullscreen(bool on) override {
    if (on) {
      gtk_window_fullscreen(window_);
    } else {
      gtk_window_unfullscreen(window_);
    }
    fullscreen_ = on;
    return {};
  }
  // Queued, as the window manager's close is: the caller may be inside a signal of this very
  // window (a page call of its web view). The close-requested event and the destruction follow
  // on the main thread; until then the window keeps its label, and `finish_close` (a new window
  // taking the label) completes the close at once.
  ShellResult<void> close() override {
    if (close_source_ == 0) {
      close_source_ =
          g_idle_add_full(G_PRIORITY_DEFAULT, &GtkWindowImpl::on_close_due, this, nullptr);
    }
    return {};
  }
  bool closing() const { return close_source_ != 0; }
  void finish_close();
  void cancel_close() {
    if (close_source_ != 0) g_source_remove(close_source_);
    close_source_ = 0;
  }
  bool is_visible() const override { return gtk_widget_get_visible(GTK_WIDGET(window_)); }
  bool is_minimized() const override { return minimized_; }
  bool is_maximized() const override { return maximized_ || gtk_window_is_maximized(window_); }
  bool is_fullscreen() const override { return fullscreen_; }
  bool is_decorated() const override { return decorated_; }
  bool is_focused() const override { return gtk_window_is_active(window_); }
  std::string title() const override {
    const char* t = gtk_window_get_title(window_);
    return t ? t : "";
  }
  ShellResult<void> set_title(const std::string& title) override {
    gtk_window_set_title(window_, title.c_str());
    return {};
  }
  Size inner_size() const override {
    int w = 0, h = 0;
    gtk_window_get_size(window_, &w, &h);
    int s = scale();
    return {w * s, h * s};
  }
  ShellResult<void> set_inner_size(Size physical) override {
    int s = scale();
    if (physical.width <= 0 || physical.height <= 0) {
      return velto::unexpected(std::string("invalid window size"));
    }
    gtk_window_resize(window_, std::max(1, physical.width / s), std::max(1, physical.height / s));
    return {};
  }
  ShellResult<void> set_min_size(Size physical) override {
    int s = scale();
    set_min_logical_size({physical.width / s, physical.height / s});
    return {};
  }
  // GTK's hints are logical pixels; GTK multiplies them by the scale for the window manager.
  void set_min_logical_size(Size logical) {
    GdkGeometry g{};
    g.min_width = logical.width;
    g.min_height = logical.height;
    gtk_window_set_geometry_hints(window_, nullptr, &g, GDK_HINT_MIN_SIZE);
  }
  Position outer_position() const override {
    int x = 0, y = 0;
    gtk_window_get_position(window_, &x, &y);
    int s = scale();
    return {x * s, y * s};
  }
  ShellResult<void> set_outer_position(Position physical) override {
    int s = scale();
    gtk_window_move(window_, physical.x / s, physical.y / s);
    return {};
  }
  double scale_factor() const override { return scale(); }
  std::optional<MonitorInfo> current_monitor() const override;
  std::string page_uri() const override {
    const char* u = webkit_web_view_get_uri(view_);
    return u ? u : "";
  }
  void evaluate_script(const std::string& script) override {
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }

  GtkShell& shell() { return shell_; }
  WebKitWebView* view() const { return view_; }
  GtkWindow* gtk_window() const { return window_; }
  void on_state(GdkWindowState s) {
    maximized_ = s & GDK_WINDOW_STATE_MAXIMIZED;
    fullscreen_ = s & GDK_WINDOW_STATE_FULLSCREEN;
    minimized_ = s & GDK_WINDOW_STATE_ICONIFIED;
  }
  Position last_pos;
  Size last_size;

 private:
  int scale() const { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_))); }
  static gboolean on_close_due(gpointer self_ptr);

  GtkShell& shell_;
  std::string label_;
  GtkWindow* window_;
  WebKitWebView* view_;
  bool decorated_;
  bool maximized_ = false;
  bool fullscreen_ = false;
  bool minimized_ = false;
  guint close_source_ = 0;  // the pending close's idle source, 0 when none
};

MonitorInfo monitor_info(GdkMonitor* m, std::size_t index) {
  GdkRectangle r{};
  gdk_monitor_get_geometry(m, &r);
  int s = std::max(1, gdk_monitor_get_scale_factor(m));
  const char* model = gdk_monitor_get_model(m);
  MonitorInfo info;
  info.index = index;
  info.name = model ? model : ("monitor-" + std::to_string(index));
  info.width = r.width * s;
  info.height = r.height * s;
  info.x = r.x * s;
  info.y = r.y * s;
  info.scale = s;
  info.primary = gdk_monitor_is_primary(m);
  return info;
}

std::optional<MonitorInfo> GtkWindowImpl::current_monitor() const {
  GdkDisplay* d = gdk_display_get_default();
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!d || !gw) return std::nullopt;
  GdkMonitor* m = gdk_display_get_monitor_at_window(d, gw);
  for (int i = 0; i < gdk_display_get_n_monitors(d); ++i) {
    if (gdk_display_get_monitor(d, i) == m) return monitor_info(m, static_cast<std::size_t>(i));
  }
  return std::nullopt;
}

class GtkShell final : public Shell {
 public:
  GtkShell(ShellPaths paths, GtkShellOptions options)
      : Shell(std::move(paths)),
        options_(std::move(options)),
        main_id_(std::this_thread::get_id()) {}

  ~GtkShell() override {
    {
      MutexLock lock(mu_);
      ended_ = true;
      queue_.clear();
    }
    release_pending_replies();
  }

  void register_uri_scheme(const std::string& scheme, SchemeHandler handler) override {
    schemes_[scheme] = std::move(handler);
  }

  ShellResult<int> run(const std::vector<WindowConfig>& initial, SetupHook setup) override {
    setenv("GDK_BACKEND", "x11", 1);
    // Without a GPU, WebKit's accelerated compositing runs on Mesa's software GL: slower to start
    // and to draw than its non-composited painting, and GL set up in this process only to find
    // that out maps the software driver and LLVM here for nothing (software_gl.hpp). A value set
    // by the user wins.
    if (only_software_gl()) {
      for (const auto& [name, value] : software_gl_environment()) setenv(name, value, 0);
    }
    limit_malloc_arenas();
    // The windows' class (WM_CLASS "velto", "Velto"), which a desktop entry's StartupWMClass
    // names; without arguments GTK would leave the program name unset.
    g_set_prgname(options_.program_name.c_str());
    gdk_set_program_class(options_.application_name.c_str());
    if (!gtk_init_check(nullptr, nullptr)) {
      return velto::unexpected(std::string("cannot open the display (is DISPLAY set?)"));
    }
    set_default_icons();
    start_player_socket();
    context_ = webkit_web_context_new();
    WebKitSecurityManager* sec = webkit_web_context_get_security_manager(context_);
    for (auto& [name, handler] : schemes_) {
      webkit_web_context_register_uri_scheme(context_, name.c_str(), &GtkShell::on_scheme, this,
                                             nullptr);
      webkit_security_manager_register_uri_scheme_as_secure(sec, name.c_str());
      webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, name.c_str());
    }
    if (options_.automation) {
      webkit_web_context_set_automation_allowed(context_, TRUE);
      g_signal_connect(context_, "automation-started", G_CALLBACK(&GtkShell::on_automation), this);
    }
    running_ = true;
    for (const auto& c : initial) {
      VELTO_TRY_VOID(create_window(c));
    }
    if (setup) {
      auto r = setup();
      if (!r) {
        running_ = false;
        return velto::unexpected(std::move(r).error());
      }
    }
    if (!exit_code_ && !windows_.empty()) gtk_main();
    // Windows still open when the loop ends by exit(): keep their geometry too.
    bool tracked = false;
    for (auto& w : windows_) {
      if (window_state().admits(w->label())) {
        window_state().track(*w);
        tracked = true;
      }
    }
    if (tracked) (void)window_state().save();
    {
      MutexLock lock(mu_);
      ended_ = true;
      queue_.clear();
    }
    close_remaining_windows();
    // Answers still to come have nowhere to go now (posting to the main thread fails); the
    // replies they would have used are released here, on the main thread.
    release_pending_replies();
    running_ = false;
    return exit_code_.value_or(0);
  }

  void exit(int code) override {
    if (!on_main_thread()) {
      post_to_main([this, code] { exit(code); });
      return;
    }
    if (!exit_code_) exit_code_ = code;
    if (gtk_main_level() > 0) gtk_main_quit();
  }

  ShellResult<Window*> create_window(const WindowConfig& config) override {
    if (auto* old = static_cast<GtkWindowImpl*>(find_window(config.label))) {
      if (!old->closing()) {
        return velto::unexpected("a window with label `" + config.label + "` already exists");
      }
      // Asked to close and about to be replaced (an audience window opened again for its
      // monitor): the old window goes first, so the label is free and a projector never shows
      // two windows, nor none.
      old->finish_close();
    }
    if (!context_) return velto::unexpected(std::string("the shell is not running"));
    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "velto", nullptr);
    // Every page learns from the bridge why audio and video cannot play, when they cannot.
    std::string script = make_bridge_script(config.label, media_problem_);
    WebKitUserScript* us =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(ucm, us);
    webkit_user_script_unref(us);

    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", ucm,
                     "is-controlled-by-automation", options_.automation ? TRUE : FALSE, nullptr));
    g_object_unref(ucm);
    // Every window is black until its page draws, not the theme's near-white: the web view
    // (what it shows before the page's first frame), the window around it (see paint_black)
    // and, from the moment the window is mapped, the X window itself.
    GdkRGBA black{0, 0, 0, 1};
    webkit_web_view_set_background_color(view, &black);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);

    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    paint_black(win);
    gtk_window_set_title(GTK_WINDOW(win), config.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(win), config.inner_size.width, config.inner_size.height);
    gtk_window_set_resizable(GTK_WINDOW(win), config.resizable);
    gtk_window_set_decorated(GTK_WINDOW(win), config.decorations);
    gtk_window_set_accept_focus(GTK_WINDOW(win), TRUE);
    gtk_window_set_focus_on_map(GTK_WINDOW(win), config.focus);
    gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));

    auto impl = std::make_unique<GtkWindowImpl>(*this, config, view, win);
    GtkWindowImpl* w = impl.get();
    windows_.push_back(std::move(impl));
    if (config.min_size) w->set_min_logical_size(*config.min_size);
    if (config.position) {
      (void)w->set_outer_position(*config.position);
    } else if (config.center) {
      gtk_window_set_position(GTK_WINDOW(win), GTK_WIN_POS_CENTER);
    }
    if (config.maximized) (void)w->maximize();
    if (config.fullscreen) (void)w->set_fullscreen(true);

    g_object_set_data(G_OBJECT(view), "velto-window", w);
    g_object_set_data(G_OBJECT(win), "velto-window", w);
    g_signal_connect(ucm, "script-message-with-reply-received::velto",
                     G_CALLBACK(&GtkShell::on_message), w);
    // window.close() in the page, or an automation session closing its browsing context.
    g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView* v, gpointer) {
                       if (GtkWindowImpl* closing = impl_of(v)) (void)closing->close();
                     }),
                     nullptr);
    g_signal_connect(win, "delete-event", G_CALLBACK(&GtkShell::on_delete), this);
    g_signal_connect(win, "destroy", G_CALLBACK(&GtkShell::on_destroy), this);
    g_signal_connect(win, "configure-event", G_CALLBACK(&GtkShell::on_configure), this);
    g_signal_connect(win, "window-state-event", G_CALLBACK(&GtkShell::on_window_state), this);
    g_signal_connect(win, "focus-in-event", G_CALLBACK(&GtkShell::on_focus_in), this);

    std::string uri = page_origin() + "/" + config.page;
    webkit_web_view_load_uri(view, uri.c_str());
    if (config.visible) gtk_widget_show(win);
    return static_cast<Window*>(w);
  }

  Window* find_window(std::string_view label) override {
    for (auto& w : windows_) {
      if (w->label() == label) return w.get();
    }
    return nullptr;
  }

  std::vector<Window*> windows() override {
    std::vector<Window*> out;
    for (auto& w : windows_) out.push_back(w.get());
    return out;
  }

  std::vector<MonitorInfo> monitors() override {
    std::vector<MonitorInfo> out;
    GdkDisplay* d = gdk_display_get_default();
    if (!d) return out;
    for (int i = 0; i < gdk_display_get_n_monitors(d); ++i) {
      out.push_back(monitor_info(gdk_display_get_monitor(d, i), static_cast<std::size_t>(i)));
    }
    return out;
  }

  void show_file_dialog(const FileDialogOptions& options, FileDialogCallback done) override {
    GtkWindow* parent = nullptr;
    if (auto* w = static_cast<GtkWindowImpl*>(find_window(options.parent_label))) {
      parent = w->gtk_window();
    }
    bool save = options.kind == FileDialogKind::kSave;
    GtkFileChooserNative* dlg = gtk_file_chooser_native_new(
        options.title.c_str(), parent,
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dlg);
    gtk_file_chooser_set_select_multiple(chooser, options.kind == FileDialogKind::kOpenMultiple);
    if (save) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      if (!options.default_name.empty()) {
        gtk_file_chooser_set_current_name(chooser, options.default_name.c_str());
      }
    }
    for (const auto& f : options.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, f.name.c_str());
      for (const auto& p : f.patterns) {
        gtk_file_filter_add_pattern(filter, any_case_glob(p).c_str());
      }
      gtk_file_chooser_add_filter(chooser, filter);
    }
    auto* holder = new FileDialogCallback(std::move(done));
    g_object_set_data_full(G_OBJECT(dlg), "velto-done", holder,
                           [](gpointer p) { delete static_cast<FileDialogCallback*>(p); });
    g_signal_connect(dlg, "response", G_CALLBACK(&GtkShell::on_dialog_response), nullptr);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dlg));
  }

  ShellResult<void> open_url(const std::string& url) override {
    GError* err = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &err)) {
      std::string msg = err ? err->message : "unknown error";
      if (err) g_error_free(err);
      return velto::unexpected("open " + url + ": " + msg);
    }
    return {};
  }

  bool post_to_main(std::function<void()> task) override {
    MutexLock lock(mu_);
    if (ended_) return false;
    queue_.push_back(std::move(task));
    if (!drain_scheduled_) {
      drain_scheduled_ = true;
      // Always a queued source: g_main_context_invoke would run drain() right here when called on
      // the main thread, which then waits on mu_ held by this very call (and runs the task before
      // its poster has finished, against the "later, on the main thread" contract).
      g_idle_add_full(G_PRIORITY_DEFAULT, &GtkShell::drain, this, nullptr);
    }
    return true;
  }

  bool on_main_thread() const override { return std::this_thread::get_id() == main_id_; }

  bool show_message(const std::string& title, const std::string& text) override {
    setenv("GDK_BACKEND", "x11", 1);
    if (!gtk_init_check(nullptr, nullptr)) return false;
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_CLOSE, "%s", title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    (void)gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) gtk_main_iteration();
    return true;
  }

 private:
  // Black behind the web view: the window's own background (GTK draws the theme's, near-white,
  // until the view has a frame to show) and the X window's background pixel, which the X server
  // shows from the moment the window is mapped, before GTK has drawn anything.
  void paint_black(GtkWidget* win) {
    if (!black_css_) {
      black_css_ = gtk_css_provider_new();
      gtk_css_provider_load_from_data(black_css_, "window { background-color: #000000; }", -1,
                                      nullptr);
    }
    gtk_style_context_add_provider(gtk_widget_get_style_context(win),
                                   GTK_STYLE_PROVIDER(black_css_),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_signal_connect_after(win, "realize", G_CALLBACK(&GtkShell::on_realize_black), nullptr);
  }

  static void on_realize_black(GtkWidget* win, gpointer) {
    GdkRGBA black{0, 0, 0, 1};
    // The one way GTK 3 sets the X window's background pixel.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_set_background_rgba(gtk_widget_get_window(win), &black);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }

  // After the loop: windows still open (an output window whose close was still pending when
  // the application ended) go at once, so nothing stays on a projector while the process
  // finishes. No window events are delivered for them any more.
  void close_remaining_windows() {
    if (windows_.empty()) return;
    std::vector<std::unique_ptr<GtkWindowImpl>> remaining = std::move(windows_);
    windows_.clear();
    for (auto& w : remaining) {
      w->cancel_close();
      g_object_set_data(G_OBJECT(w->gtk_window()), "velto-window", nullptr);
      g_object_set_data(G_OBJECT(w->view()), "velto-window", nullptr);
      gtk_widget_destroy(GTK_WIDGET(w->gtk_window()));
    }
    if (GdkDisplay* d = gdk_display_get_default()) gdk_display_flush(d);
  }

  static gboolean drain(gpointer self_ptr) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    for (;;) {
      std::function<void()> task;
      {
        MutexLock lock(self->mu_);
        if (self->queue_.empty()) {
          self->drain_scheduled_ = false;
          return G_SOURCE_REMOVE;
        }
        task = std::move(self->queue_.front());
        self->queue_.pop_front();
      }
      task();
    }
  }

  // Main thread only: keeps a reference to `reply` and to the JavaScript context of the posted
  // value until the reply is answered; returns its key.
  std::uint64_t hold_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
    const std::uint64_t key = next_reply_key_++;
    pending_replies_.emplace(key, HeldReply{webkit_script_message_reply_ref(reply),
                                            static_cast<JSCContext*>(g_object_ref(context))});
    return key;
  }

  // Main thread only: answers the held reply `key` with the envelope and lets it go. Reply
  // values are built in the JavaScript context of the posted value, held with the reply. A
  // second context of our own would run a second JavaScript VM on the main thread; WebKit frees
  // its own context's VM when that context has been idle a while, and that teardown crashed in
  // the string table the two VMs share.
  void return_reply(std::uint64_t key, const std::string& envelope) {
    auto it = pending_replies_.find(key);
    if (it == pending_replies_.end()) return;
    HeldReply held = it->second;
    pending_replies_.erase(it);
    JSCValue* v = jsc_value_new_from_json(held.context, envelope.c_str());
    if (!v || jsc_value_is_undefined(v)) {
      if (v) g_object_unref(v);
      v = jsc_value_new_from_json(held.context, "{\"ok\":false,\"error\":\"invalid reply\"}");
    }
    webkit_script_message_reply_return_value(held.reply, v);
    g_object_unref(v);
    release(held);
  }

  // Main thread only: lets every reply still held go unanswered.
  void release_pending_replies() {
    for (auto& [key, held] : pending_replies_) release(held);
    pending_replies_.clear();
  }

  static GtkWindowImpl* impl_of(gpointer obj) {
    return static_cast<GtkWindowImpl*>(g_object_get_data(G_OBJECT(obj), "velto-window"));
  }

  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer user) {
    auto* w = static_cast<GtkWindowImpl*>(user);
    GtkShell& self = w->shell();
    Call call;
    call.window_label = w->label();
    if (jsc_value_is_object(value)) {
      JSCValue* cmd = jsc_value_object_get_property(value, "cmd");
      JSCValue* args = jsc_value_object_get_property(value, "args");
      if (jsc_value_is_string(cmd)) {
        char* s = jsc_value_to_string(cmd);
        call.command = s;
        g_free(s);
      }
      if (jsc_value_is_string(args)) {
        char* s = jsc_value_to_string(args);
        call.args_json = s;
        g_free(s);
      }
      g_object_unref(cmd);
      g_object_unref(args);
    }
    if (call.args_json.empty()) call.args_json = "{}";
    std::string uri = w->page_uri();
    std::string origin = self.page_origin() + "/";
    call.own_origin = uri.compare(0, origin.size(), origin) == 0;

    // WebKit reply objects are touched on the main thread only, as every WebKit object: the
    // shell keeps the reference in its table and the Reply, which may be answered or dropped on
    // any thread, carries only the table key. An answer that arrives once the loop has ended
    // finds nothing to post to; the table is emptied on the main thread at the end of run().
    const std::uint64_t key = self.hold_reply(reply, jsc_value_get_context(value));
    GtkShell* shell = &self;
    call.reply = Reply(call.command, [shell, key](bool ok, std::string json) {
      std::string envelope;
      json::Writer w(envelope);
      w.begin_object();
      w.key("ok");
      w.boolean(ok);
      w.key(ok ? "value" : "error");
      w.out() += json;  // the command's answer, already JSON
      w.end_object();
      if (shell->on_main_thread()) {
        shell->return_reply(key, envelope);
      } else {
        (void)shell->post_to_main(
            [shell, key, envelope = std::move(envelope)] { shell->return_reply(key, envelope); });
      }
    });
    self.deliver_call(std::move(call));
    return TRUE;
  }

  // A close asked for through Window::close: what the window manager's close does (the
  // close-requested event, which cannot prevent it, then the destruction), now.
  void close_now(GtkWindowImpl& w) {
    GtkWidget* win = GTK_WIDGET(w.gtk_window());
    g_object_ref(win);
    deliver_window_event(w, {WindowEventKind::kCloseRequested});
    // A handler of the event may have destroyed the window already.
    if (impl_of(win) == &w) gtk_widget_destroy(win);
    g_object_unref(win);
  }

  static gboolean on_delete(GtkWidget* win, GdkEvent*, gpointer self_ptr) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    if (auto* w = impl_of(win)) self->deliver_window_event(*w, {WindowEventKind::kCloseRequested});
    return FALSE;  // the close goes on
  }

  static void on_destroy(GtkWidget* win, gpointer self_ptr) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    GtkWindowImpl* w = impl_of(win);
    if (!w) return;
    w->cancel_close();
    g_object_set_data(G_OBJECT(win), "velto-window", nullptr);
    g_object_set_data(G_OBJECT(w->view()), "velto-window", nullptr);
    auto it = std::find_if(self->windows_.begin(), self->windows_.end(),
                           [&](const auto& p) { return p.get() == w; });
    if (it == self->windows_.end()) return;
    std::unique_ptr<GtkWindowImpl> owned = std::move(*it);
    self->windows_.erase(it);
    self->deliver_window_event(*owned, {WindowEventKind::kDestroyed});
    if (self->windows_.empty() && self->running_) self->exit(0);
  }

  static gboolean on_configure(GtkWidget* win, GdkEventConfigure*, gpointer self_ptr) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    GtkWindowImpl* w = impl_of(win);
    if (!w) return FALSE;
    Position p = w->outer_position();
    Size s = w->inner_size();
    if (p != w->last_pos) {
      w->last_pos = p;
      WindowEvent e{WindowEventKind::kMoved};
      e.position = p;
      self->deliver_window_event(*w, e);
    }
    if (s != w->last_size) {
      w->last_size = s;
      WindowEvent e{WindowEventKind::kResized};
      e.size = s;
      self->deliver_window_event(*w, e);
    }
    return FALSE;
  }

  static gboolean on_window_state(GtkWidget* win, GdkEventWindowState* e, gpointer) {
    if (GtkWindowImpl* w = impl_of(win)) w->on_state(e->new_window_state);
    return FALSE;
  }

  static gboolean on_focus_in(GtkWidget* win, GdkEvent*, gpointer self_ptr) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    if (GtkWindowImpl* w = impl_of(win)) {
      WindowEvent e{WindowEventKind::kFocusChanged};
      e.focused = true;
      self->deliver_window_event(*w, e);
    }
    return FALSE;
  }

  static void on_dialog_response(GtkNativeDialog* dlg, gint response, gpointer) {
    auto* done = static_cast<FileDialogCallback*>(g_object_get_data(G_OBJECT(dlg), "velto-done"));
    ShellResult<std::vector<std::filesystem::path>> result =
        velto::unexpected(ShellError::cancelled());
    if (response == GTK_RESPONSE_ACCEPT) {
      std::vector<std::filesystem::path> paths;
      GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dlg));
      for (GSList* f = files; f; f = f->next) {
        char* p = g_file_get_path(G_FILE(f->data));
        if (p) paths.emplace_back(p);
        g_free(p);
      }
      g_slist_free_full(files, g_object_unref);
      result = std::move(paths);
    }
    if (done && *done) (*done)(std::move(result));
    g_object_unref(dlg);
  }

  // Every window's icon, from the PNG images given: the window manager picks the size it shows.
  void set_default_icons() {
    GList* icons = nullptr;
    for (std::string_view png : default_window_icons()) {
      GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
      GError* err = nullptr;
      const bool written = gdk_pixbuf_loader_write(
          loader, reinterpret_cast<const guchar*>(png.data()), png.size(), &err);
      // A loader is closed once, also after a failed write (the error of that close is moot).
      const bool read = gdk_pixbuf_loader_close(loader, written ? &err : nullptr) && written;
      GdkPixbuf* icon = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
      if (icon) {
        icons = g_list_append(icons, g_object_ref(icon));
      } else {
        logger("velto_shell")
            ->warn("failed to load the default window icon from the application icon resource: {}",
                   err ? err->message : "no image");
      }
      if (err) g_error_free(err);
      g_object_unref(loader);
    }
    if (icons) gtk_window_set_default_icon_list(icons);
    g_list_free_full(icons, g_object_unref);
  }

  // Lets WebKit's media player reach the player schemes (player_socket.hpp). The web processes
  // that WebKit starts later inherit the environment set here.
  void start_player_socket() {
    if (options_.player_schemes.empty()) return;
    std::string schemes;
    for (const auto& name : options_.player_schemes) schemes += (schemes.empty() ? "" : ",") + name;
    std::error_code ec;
    const std::filesystem::path exe_dir =
        std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    const PlayerPluginLookup found = find_player_plugin(player_plugin_dirs(exe_dir));
    if (!found.dir) {
      media_problem_ = player_plugin_missing_text(found.tried);
      logger("velto_shell")->warn("{} (schemes: {})", *media_problem_, schemes);
      return;
    }
    const std::filesystem::path& plugins = *found.dir;
    auto socket = PlayerSocket::start([this](const SchemeRequest& r) -> SchemeResponse {
      const char* scheme = g_uri_peek_scheme(r.uri.c_str());  // interned: not freed
      const std::string name = scheme ? scheme : "";
      const bool listed = std::find(options_.player_schemes.begin(), options_.player_schemes.end(),
                                    name) != options_.player_schemes.end();
      auto it = schemes_.find(name);
      if (!listed || it == schemes_.end()) return SchemeResponse::text(404, "unknown scheme");
      return it->second(r);
    });
    if (!socket) {
      media_problem_ =
          "Audio and video cannot play: the media player's connection to Velto "
          "could not be set up (" +
          socket.error().text + ").";
      logger("velto_shell")->warn("{}: audio and video of {} cannot play", socket.error(), schemes);
      return;
    }
    player_ = std::move(*socket);
    auto prepend = [](const char* name, const std::string& value, const char* separator) {
      const char* old = g_getenv(name);
      g_setenv(name, (old && *old ? value + separator + old : value).c_str(), TRUE);
    };
    prepend("GST_PLUGIN_PATH", plugins.string(), ":");
    prepend("WEBKIT_GST_ALLOWED_URI_PROTOCOLS", schemes, ",");
    g_setenv("VELTO_PLAYER_SCHEMES", schemes.c_str(), TRUE);
    g_setenv("VELTO_PLAYER_SOCKET", player_->path().c_str(), TRUE);
  }

  static void on_scheme(WebKitURISchemeRequest* request, gpointer self_ptr) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    SchemeRequest r;
    r.uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    r.path = path ? path : "";
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    r.method = method ? method : "GET";
    if (SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(request)) {
      SoupMessageHeadersIter it;
      soup_message_headers_iter_init(&it, h);
      const char* name = nullptr;
      const char* value = nullptr;
      while (soup_message_headers_iter_next(&it, &name, &value))
        r.headers.emplace_back(name, value);
    }
    if (WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request)) {
      if (GtkWindowImpl* w = impl_of(view)) r.window_label = w->label();
    }
    const char* scheme = webkit_uri_scheme_request_get_scheme(request);
    auto it = self->schemes_.find(scheme ? scheme : "");
    SchemeResponse resp =
        it == self->schemes_.end() ? SchemeResponse::text(404, "unknown scheme") : it->second(r);
    GInputStream* stream = nullptr;
    gint64 length = -1;
    if (resp.reader) {
      stream = make_body_stream(std::move(resp.reader));
      length = resp.length.value_or(-1);
    } else {
      length = static_cast<gint64>(resp.body.size());
      auto* copy = new std::string(std::move(resp.body));
      GBytes* bytes = g_bytes_new_with_free_func(
          copy->data(), copy->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
          copy);
      stream = g_memory_input_stream_new_from_bytes(bytes);
      g_bytes_unref(bytes);
    }
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(resp.status), nullptr);
    if (!resp.content_type.empty()) {
      webkit_uri_scheme_response_set_content_type(response, resp.content_type.c_str());
    }
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [k, v] : resp.headers)
      soup_message_headers_append(headers, k.c_str(), v.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
  }

  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self_ptr) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    Window* w = self->find_window("operator");
    if (!w && !self->windows_.empty()) w = self->windows_.front().get();
    if (!w) return nullptr;
    return static_cast<GtkWindowImpl*>(w)->view();
  }

  static void on_automation(WebKitWebContext*, WebKitAutomationSession* session,
                            gpointer self_ptr) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->options_.application_name.c_str());
    webkit_application_info_set_version(info, 0, 1, 6);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkShell::on_create_web_view), self);
  }

  friend class GtkWindowImpl;

  GtkShellOptions options_;
  std::thread::id main_id_;
  GtkCssProvider* black_css_ = nullptr;  // main thread only; lives as long as the process
  WebKitWebContext* context_ = nullptr;
  // A page call's reply and the JavaScript context its answer is built in.
  struct HeldReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
  };
  static void release(const HeldReply& held) {
    webkit_script_message_reply_unref(held.reply);
    g_object_unref(held.context);
  }
  // Replies of page calls not answered yet, by key; main thread only.
  std::map<std::uint64_t, HeldReply> pending_replies_;
  std::uint64_t next_reply_key_ = 1;  // main thread only
  std::map<std::string, SchemeHandler> schemes_;
  std::unique_ptr<PlayerSocket> player_;
  std::optional<std::string> media_problem_;  // why audio and video cannot play, when they cannot
  std::vector<std::unique_ptr<GtkWindowImpl>> windows_;
  std::optional<int> exit_code_;
  bool running_ = false;

  Mutex mu_;
  std::deque<std::function<void()>> queue_ GUARDED_BY(mu_);
  bool ended_ GUARDED_BY(mu_) = false;
  bool drain_scheduled_ GUARDED_BY(mu_) = false;
};

gboolean GtkWindowImpl::on_close_due(gpointer self_ptr) {
  auto* w = static_cast<GtkWindowImpl*>(self_ptr);
  w->close_source_ = 0;
  w->shell_.close_now(*w);
  return G_SOURCE_REMOVE;
}

void GtkWindowImpl::finish_close() {
  cancel_close();
  shell_.close_now(*this);
}

}  // namespace

std::unique_ptr<Shell> make_gtk_shell(ShellPaths paths, GtkShellOptions options) {
  return std::make_unique<GtkShell>(std::move(paths), std::move(options));
}

}  // namespace velto::shell
