#include "app.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app_plugin.hpp"
#include "bridge_message.hpp"
#include "dispatch.hpp"
#include "gate.hpp"
#include "gobject_ptr.hpp"
#include "origin.hpp"
#include "page_scripts.hpp"
#include "phases.hpp"
#include "reload_pacing.hpp"
#include "scheme.hpp"
#include "session_end.hpp"

namespace shell {

namespace {

std::vector<std::string>& arguments_store() {
  static std::vector<std::string> args;
  return args;
}

/// Answers one script message; the answer is delivered on the UI thread.
class ReplyResponder final : public TextResponder {
 public:
  ReplyResponder(WebKitScriptMessageReply* reply, JSCContext* js)
      : reply_(webkit_script_message_reply_ref(reply)), js_(JSC_CONTEXT(g_object_ref(js))) {}

  ~ReplyResponder() override {
    if (reply_ == nullptr) return;
    // Never answered: release the handles on the UI thread.
    auto* parts = new Parts{reply_, js_, false, {}};
    g_main_context_invoke(nullptr, &ReplyResponder::release, parts);
  }

 private:
  struct Parts {
    WebKitScriptMessageReply* reply;
    JSCContext* js;
    bool ok;
    std::string text;
  };

  void deliver(bool ok, std::string text) override {
    auto* parts = new Parts{reply_, js_, ok, std::move(text)};
    reply_ = nullptr;
    js_ = nullptr;
    g_main_context_invoke(nullptr, &ReplyResponder::deliver, parts);
  }

  static gboolean deliver(gpointer data) {
    auto* parts = static_cast<Parts*>(data);
    if (parts->ok) {
      JSCValue* value = jsc_value_new_string(parts->js, parts->text.c_str());
      webkit_script_message_reply_return_value(parts->reply, value);
      g_object_unref(value);
    } else {
      webkit_script_message_reply_return_error_message(parts->reply, parts->text.c_str());
    }
    return release(parts);
  }

  static gboolean release(gpointer data) {
    auto* parts = static_cast<Parts*>(data);
    webkit_script_message_reply_unref(parts->reply);
    g_object_unref(parts->js);
    delete parts;
    return G_SOURCE_REMOVE;
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* js_;
};

class GtkShellWindow final : public Window {
 public:
  GtkShellWindow(std::string label, GtkWindow* window) : label_(std::move(label)), window_(window) {}
  std::string label() const override { return label_; }
  bool holds_single_webview() const override {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window_));
    return child != nullptr && WEBKIT_IS_WEB_VIEW(child);
  }
  Status unminimize() override {
    if (!gtk_widget_get_realized(GTK_WIDGET(window_))) return fail("window is not realized");
    gtk_window_deiconify(window_);
    return ok();
  }
  Status set_focus() override {
    if (!gtk_widget_get_realized(GTK_WIDGET(window_))) return fail("window is not realized");
    gtk_window_present_with_time(window_, GDK_CURRENT_TIME);
    return ok();
  }
  GtkWindow* gtk() const { return window_; }

 private:
  std::string label_;
  GtkWindow* window_;
};

}  // namespace

void set_process_arguments(int argc, char** argv) {
  auto& args = arguments_store();
  args.assign(argv, argv + argc);
}

const std::vector<std::string>& process_arguments() { return arguments_store(); }

struct App::Impl {
  App* app = nullptr;
  Context ctx;
  // Made before the plug-in pieces and let go after them: they post to it.
  std::unique_ptr<Runtime> runtime;
  std::vector<std::unique_ptr<Plugin>> plugins;
  PluginMap plugin_map;
  CommandHandler handler;
  std::unique_ptr<Gate> gate;
  GObjectPtr<WebKitWebContext> web_context;
  GObjectPtr<WebKitUserContentManager> content;
  /// The web view's settings; made once the display is open, since making
  /// them looks at the display.
  GObjectPtr<WebKitSettings> settings;
  std::unique_ptr<GtkShellWindow> main_window;
  WebKitWebView* main_view = nullptr;
  /// The address the main web view was opened on.
  std::string start_uri;
  ReloadPacing reload_pacing;
  /// The timer of a reload after the web process ended; 0 when none waits.
  guint reload_timer = 0;
  bool automation = false;
  int open_windows = 0;
  std::function<void(App&, RunEvent)> on_event;
  /// The document the main web view shows; see Invoke::page.
  std::uint64_t page = 1;
  std::thread::id ui_thread = std::this_thread::get_id();
  std::atomic<bool> quitting{false};
  std::atomic<int> exit_status{0};
  /// How far the orderly end has come.
  enum class Ending { No, Hiding, Settling, Exiting };
  std::atomic<Ending> ending{Ending::No};

  Status create_web_context();
  Status open_windows_now();
  GtkWidget* create_window(const WindowConfig& config);
  /// The document shown so far is gone; the next one gets a new number.
  void end_page();
  /// The web process ended: the page is loaded again after a pause.
  void web_process_ended();
  void reload_now();
  void cancel_reload();
  /// Ends the event loop with `status` (the first asked for); UI thread.
  void quit(int status);
  /// The orderly end of the process; UI thread, outside the event loop.
  [[noreturn]] void finish(int status);
  /// The same without the display, whose connection is dead: from inside
  /// Xlib's handler of a fatal error.
  [[noreturn]] void finish_without_display();
  /// What the orderly end does once the window has gone.
  [[noreturn]] void settle(int status);
};

void App::Impl::end_page() {
  const std::uint64_t gone = page++;
  for (auto& plugin : plugins) plugin->page_ended(gone);
}

void App::Impl::web_process_ended() {
  end_page();
  // No reload once the program ends or the window has gone.
  if (quitting || main_view == nullptr) return;
  cancel_reload();
  const auto pause = reload_pacing.page_died(ReloadClock::now());
  reload_timer = g_timeout_add(
      static_cast<guint>(pause.count()),
      [](gpointer data) -> gboolean {
        auto* impl = static_cast<App::Impl*>(data);
        impl->reload_timer = 0;
        impl->reload_now();
        return G_SOURCE_REMOVE;
      },
      this);
}

void App::Impl::reload_now() {
  if (quitting || main_view == nullptr) return;
  // The document the view was showing, as the history knows it (a
  // navigation still on its way is not shown yet); before any load
  // committed, the address the window was opened on.
  WebKitBackForwardList* history = webkit_web_view_get_back_forward_list(main_view);
  if (webkit_back_forward_list_get_current_item(history) != nullptr) {
    webkit_web_view_reload(main_view);
  } else {
    webkit_web_view_load_uri(main_view, start_uri.c_str());
  }
}

void App::Impl::cancel_reload() {
  if (reload_timer != 0) g_source_remove(reload_timer);
  reload_timer = 0;
}

void App::Impl::quit(int status) {
  if (quitting.exchange(true)) return;
  exit_status = status;
  cancel_reload();
  if (gtk_main_level() > 0) gtk_main_quit();
}

void App::Impl::finish(int status) {
  exit_status = status;
  // The window goes at once; what still runs below needs none.
  ending = Ending::Hiding;
  if (main_window) gtk_widget_hide(GTK_WIDGET(main_window->gtk()));
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_flush(display);
  settle(status);
}

void App::Impl::finish_without_display() {
  switch (ending.load()) {
    case Ending::No:
    case Ending::Hiding:
      // Lost before the end began, or while the window was being hidden.
      if (!quitting.exchange(true)) exit_status = 0;
      cancel_reload();
      settle(exit_status);
    case Ending::Settling:
      // Another thread ran into the dead connection while the UI thread
      // ends the process.
      if (std::this_thread::get_id() != ui_thread) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
      }
      [[fallthrough]];
    case Ending::Exiting:
      // A clean-up at exit touched the dead display: everything is done.
      break;
  }
  std::_Exit(exit_status);
}

void App::Impl::settle(int status) {
  ending = Ending::Settling;
  end_page();
  for (auto& plugin : plugins) plugin->shutdown();
  // No thread of the program's runs into the process's exit-time clean-up.
  if (runtime) runtime->stop();
  std::fflush(nullptr);
  ending = Ending::Exiting;
  std::exit(status);
}

namespace {

/// A message of the relay is one text (see read_bridge_message): the address
/// of the calling frame, which the relay itself reads, then the page's call.
/// The address is never taken from the call.
gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* impl = static_cast<App::Impl*>(data);
  auto responder = std::make_shared<ReplyResponder>(reply, jsc_value_get_context(value));
  Result<BridgeCall> message = fail(kInvalidBridgeMessage);
  if (jsc_value_is_string(value)) {
    // The whole text, NULs included: its length is the string's, not the
    // first NUL's.
    GBytesPtr bytes(jsc_value_to_string_as_bytes(value));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    message = read_bridge_message(std::string_view(data ? data : "", size));
  }
  if (!message) {
    responder->reject(message.error());
    return TRUE;
  }
  Invoke call;
  call.command = std::move(message->command);
  call.args = std::move(message->args);
  call.responder = std::move(responder);
  call.window_label = impl->main_window ? impl->main_window->label() : std::string();
  call.webview_label = call.window_label;
  call.origin.url = std::move(message->href);
  call.origin.local = is_local_url(call.origin.url);
  call.page = impl->page;
  call.app = impl->app;
  dispatch(std::move(call), *impl->gate, impl->plugin_map, impl->handler);
  return TRUE;
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* impl = static_cast<App::Impl*>(data);
  answer_scheme_request(request, *impl->ctx.assets, impl->ctx.csp);
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto* impl = static_cast<App::Impl*>(data);
  if (impl->main_view == nullptr) {
    Status opened = impl->open_windows_now();
    if (!opened) std::fprintf(stderr, "%s\n", opened.error().c_str());
  }
  return impl->main_view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* impl = static_cast<App::Impl*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, impl->ctx.product_name.c_str());
  webkit_application_info_set_version(info, impl->ctx.package.version.major, impl->ctx.package.version.minor,
                                      impl->ctx.package.version.patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), impl);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* impl = static_cast<App::Impl*>(data);
  // A load under way (a navigation the page or the user started) makes a
  // waiting reload needless.
  if (event == WEBKIT_LOAD_STARTED) impl->cancel_reload();
  if (event == WEBKIT_LOAD_COMMITTED) {
    // A committed load has replaced the document that was shown.
    impl->end_page();
    impl->reload_pacing.page_shown(ReloadClock::now());
  }
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  static_cast<App::Impl*>(data)->web_process_ended();
}

void on_load_changed_phase(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  // The web process reports the start of the navigation once it runs.
  if (event == WEBKIT_LOAD_STARTED) mark_phase("web-process-ready");
  if (event == WEBKIT_LOAD_COMMITTED) mark_phase("load-committed");
  if (event == WEBKIT_LOAD_FINISHED) mark_phase("load-finished");
}

void on_view_close(WebKitWebView* view, gpointer) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (GTK_IS_WINDOW(top)) gtk_widget_destroy(top);
}

void on_window_destroy(GtkWidget*, gpointer data) {
  auto* impl = static_cast<App::Impl*>(data);
  impl->cancel_reload();
  impl->main_window.reset();
  impl->main_view = nullptr;
  impl->end_page();
  if (--impl->open_windows <= 0) impl->quit(0);
}

std::string data_dir(const char* base, const std::string& identifier) {
  GCharPtr path(g_build_filename(base, identifier.c_str(), nullptr));
  return path.get();
}

}  // namespace

std::string user_data_dir(const std::string& identifier) {
  return data_dir(g_get_user_data_dir(), identifier);
}

Status App::Impl::create_web_context() {
  const std::string data = user_data_dir(ctx.identifier);
  const std::string cache = data_dir(g_get_user_cache_dir(), ctx.identifier);
  g_mkdir_with_parents(data.c_str(), 0700);
  auto* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                                  cache.c_str(), nullptr);
  web_context.reset(webkit_web_context_new_with_website_data_manager(manager));
  g_object_unref(manager);

  const std::string scheme(kScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_display_isolated(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(web_context.get(), scheme.c_str(), on_scheme_request, this, nullptr);

  const char* inspector = g_getenv("WEBKIT_INSPECTOR_SERVER");
  if (automation && inspector != nullptr && *inspector != '\0') {
    webkit_web_context_set_automation_allowed(web_context.get(), TRUE);
    g_signal_connect(web_context.get(), "automation-started", G_CALLBACK(on_automation_started), this);
  } else {
    automation = false;
  }

  content.reset(webkit_user_content_manager_new());
  // The handler must be connected before it is registered.
  g_signal_connect(content.get(), "script-message-with-reply-received::lintara",
                   G_CALLBACK(on_script_message), this);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          content.get(), page_scripts::kHandler, page_scripts::kWorld)) {
    return fail("the command bridge could not be registered");
  }
  auto add_script = [this](const char* source, const char* world) {
    WebKitUserScript* script =
        world == nullptr
            ? webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
            : webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr,
                                               nullptr);
    webkit_user_content_manager_add_script(content.get(), script);
    webkit_user_script_unref(script);
  };
  add_script(page_scripts::kRelay, page_scripts::kWorld);
  add_script(page_scripts::kBridge, nullptr);
  for (const auto& plugin : plugins) {
    for (const std::string& source : plugin->page_scripts()) add_script(source.c_str(), nullptr);
  }

  settings.reset(webkit_settings_new());
  webkit_settings_set_enable_javascript(settings.get(), TRUE);
  webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
  // The view keeps the settings' own user agent.
  const char* agent = webkit_settings_get_user_agent(settings.get());
  for (const auto& plugin : plugins) plugin->user_agent_known(agent != nullptr ? agent : "");
  return ok();
}

GtkWidget* App::Impl::create_window(const WindowConfig& config) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(config.width),
                              static_cast<int>(config.height));
  GdkGeometry hints{};
  hints.min_width = static_cast<int>(config.min_width);
  hints.min_height = static_cast<int>(config.min_height);
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(window), config.resizable);
  if (ctx.window_icon_rgba.size() ==
      static_cast<std::size_t>(ctx.window_icon_size * ctx.window_icon_size * 4)) {
    GBytes* pixels = g_bytes_new(ctx.window_icon_rgba.data(), ctx.window_icon_rgba.size());
    GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(
        pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(ctx.window_icon_size),
        static_cast<int>(ctx.window_icon_size), static_cast<int>(ctx.window_icon_size * 4));
    gtk_window_set_icon(GTK_WINDOW(window), icon);
    g_object_unref(icon);
    g_bytes_unref(pixels);
  }
  if (config.maximized) gtk_window_maximize(GTK_WINDOW(window));

  auto* view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(), "user-content-manager", content.get(),
      "settings", settings.get(), "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  mark_phase("webview-created");
  if (phases_enabled()) g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed_phase), nullptr);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), this);

  start_uri = std::string(kLocalOrigin) + "/" + config.url;
  webkit_web_view_load_uri(view, start_uri.c_str());
  mark_phase("load-started");
  main_view = view;
  return window;
}

Status App::Impl::open_windows_now() {
  if (main_view != nullptr) return ok();
  for (const WindowConfig& config : ctx.windows) {
    GtkWidget* window = create_window(config);
    if (window == nullptr) return fail("the window " + config.label + " could not be created");
    main_window = std::make_unique<GtkShellWindow>(config.label, GTK_WINDOW(window));
    ++open_windows;
    gtk_widget_show_all(window);
    gtk_window_present(GTK_WINDOW(window));
  }
  return ok();
}

Builder::Builder() = default;
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;

Builder& Builder::plugin(PluginFactory piece) {
  plugins_.push_back(std::move(piece));
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Result<std::unique_ptr<App>> Builder::build(Context context) {
  if (context.assets == nullptr) return fail("no carried front-end files");
  std::unique_ptr<App> app(new App());
  auto& impl = *app->impl_;
  impl.app = app.get();
  impl.ctx = std::move(context);
  impl.handler = std::move(handler_);
  app->state_ = std::move(state_);
  impl.gate = std::make_unique<Gate>(impl.ctx.permissions);
  impl.runtime = std::make_unique<Runtime>();
  for (const std::string& arg : process_arguments()) {
    if (arg == "--automation") impl.automation = true;
  }
  // The built-in application module, then the pieces in the order added.
  impl.plugins.push_back(std::make_unique<AppPlugin>(impl.ctx.version));
  for (auto& factory : plugins_) {
    std::unique_ptr<Plugin> plugin = factory(*app);
    if (!plugin) return fail("a plug-in piece could not be made");
    std::string error;
    if (!plugin->setup(*app, error)) return fail(plugin->name() + ": " + error);
    impl.plugins.push_back(std::move(plugin));
  }
  for (auto& plugin : impl.plugins) impl.plugin_map.emplace(plugin->name(), plugin.get());
  // Only the running instance needs a display: a second start has handed
  // over and ended in the single-instance guard above, display or not.
  if (!gtk_init_check(nullptr, nullptr)) return fail("the display could not be opened");
  mark_phase("display-opened");
  Status web = impl.create_web_context();
  if (!web) return fail(web.error());
  // From here on the end of the desktop session ends the running instance
  // as a closed window does; a second start has ended above, as it always
  // does. The shell is never freed once built, so the handlers may keep it.
  App::Impl* running = &impl;
  watch_session_end(
      SessionEnd{[running] { running->quit(0); }, [running] { running->finish_without_display(); }});
  return app;
}

App::App() : impl_(std::make_unique<Impl>()) {}
App::~App() = default;

const Context& App::context() const { return impl_->ctx; }
Runtime& App::runtime() { return *impl_->runtime; }

Window* App::webview_window(const std::string& label) {
  if (impl_->main_window && impl_->main_window->label() == label && impl_->main_view != nullptr) {
    return impl_->main_window.get();
  }
  return nullptr;
}

void App::exit(int status) {
  Impl* impl = impl_.get();
  if (std::this_thread::get_id() != impl->ui_thread) {
    struct Quit {
      Impl* impl;
      int status;
    };
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_HIGH,
        [](gpointer data) -> gboolean {
          auto* q = static_cast<Quit*>(data);
          q->impl->quit(q->status);
          return G_SOURCE_REMOVE;
        },
        new Quit{impl, status}, [](gpointer data) { delete static_cast<Quit*>(data); });
    return;
  }
  if (gtk_main_level() > 0) return impl->quit(status);
  impl->finish(status);
}

void App::run(std::function<void(App&, RunEvent)> on_event) {
  impl_->on_event = std::move(on_event);
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* impl = static_cast<App::Impl*>(data);
        // An end asked for before the loop ran (a signal) opens no window.
        if (impl->quitting) return G_SOURCE_REMOVE;
        mark_phase("loop-ready");
        if (impl->on_event) impl->on_event(*impl->app, RunEvent::Ready);
        Status opened = impl->open_windows_now();
        if (!opened) {
          std::fprintf(stderr, "jendela utama tidak bisa dibuka: %s\n", opened.error().c_str());
          impl->quit(101);
        }
        return G_SOURCE_REMOVE;
      },
      impl_.get(), nullptr);
  gtk_main();
  if (impl_->on_event) impl_->on_event(*this, RunEvent::Exit);
  impl_->finish(impl_->exit_status);
}

}  // namespace shell
