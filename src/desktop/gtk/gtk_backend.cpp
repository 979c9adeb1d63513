#include "desktop/gtk/gtk_backend.h"

#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>

#include <cstdlib>
#include <optional>
#include <string_view>

#include "common/log.h"
#include "common/owned.h"
#include "desktop/gtk/guard.h"
#include "desktop/gtk/media_warmup.h"
#include "desktop/gtk/services.h"
#include "desktop/gtk/web_window.h"

namespace brindlow::desktop {

std::unique_ptr<Backend> make_backend() { return std::make_unique<gtk::GtkBackend>(); }

namespace gtk {
namespace {

constexpr const char* kLogTarget = "app_lib::desktop";

// $XDG_DATA_HOME / $XDG_CACHE_HOME, or their defaults under the home folder.
// Read from the environment each time (GLib caches its answer at first use).
std::string user_dir(const char* variable, const char* default_under_home) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return value;  // relative values are invalid: ignored
  const char* home = std::getenv("HOME");
  std::string base = home && home[0] ? home : g_get_home_dir();
  return base + "/" + default_under_home;
}

bool valid_storage_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// The path of a local-scheme address (percent-decoded, query and fragment
// dropped); nullopt for another host or an undecodable path.
std::optional<std::string> local_path(const char* uri) {
  if (!uri) return std::nullopt;
  glib::Uri parsed(g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr));
  if (!parsed) return std::nullopt;
  const char* host = g_uri_get_host(parsed.get());
  if (!host || std::string_view(host) != kLocalHost) return std::nullopt;
  const char* path = g_uri_get_path(parsed.get());
  // "%2F" and "%00" are refused: a path's segments stay what they look like.
  glib::String decoded(g_uri_unescape_string(path && path[0] ? path : "/", "/"));
  if (!decoded) return std::nullopt;
  std::string text = decoded.get();
  return text[0] == '/' ? text : "/" + text;
}

void finish(WebKitURISchemeRequest* request, PageHooks::Response response) {
  const gsize length = response.body.size();
  glib::Bytes bytes = glib::bytes_of(std::move(response.body));
  glib::Object<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  glib::Object<WebKitURISchemeResponse> reply(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));
  webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status),
                                        soup_status_get_phrase(static_cast<guint>(response.status)));
  webkit_uri_scheme_response_set_content_type(
      reply.get(),
      response.mime_type.empty() ? "application/octet-stream" : response.mime_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(reply.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

// Requests of the local scheme, answered from the requesting window's hooks.
void serve(WebKitURISchemeRequest* request, gpointer) {
  guarded([&] {
    std::optional<PageHooks::Response> response;
    GtkWebWindow* window = GtkWebWindow::from_view(webkit_uri_scheme_request_get_web_view(request));
    auto path = local_path(webkit_uri_scheme_request_get_uri(request));
    if (window && path && window->hooks().serve) {
      std::optional<std::string> range;
      if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        if (const char* value = soup_message_headers_get_one(headers, "Range")) range = value;
      }
      response = window->hooks().serve(*path, range);
    }
    if (!response) {
      response.emplace();
      response->status = 404;
      response->mime_type = "text/plain";
      response->body = "not found";
    }
    finish(request, std::move(*response));
  });
}

}  // namespace

GtkBackend::GtkBackend() : hotkeys_(make_x11_hotkeys()), tray_(make_gtk_tray()) {}

GtkBackend::~GtkBackend() {
  main_.close();
  if (context_) g_signal_handlers_disconnect_by_data(context_.get(), this);
}

bool GtkBackend::automation_requested() {
  const char* inspector = std::getenv("WEBKIT_INSPECTOR_SERVER");
  const char* flag = std::getenv("BRINDLOW_AUTOMATION");
  return inspector && inspector[0] && flag && std::string_view(flag) == "1";
}

Status GtkBackend::open() {
  main_.claim_current_thread();
  if (opened_) return ok();
  // The system services (hot keys, screen capture, window state) are X11's.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !display[0]) return fail("no X11 display: DISPLAY is not set");
    return fail("cannot open the X11 display \"" + std::string(display) + "\"");
  }
  opened_ = true;
  return ok();
}

Status GtkBackend::ensure_context(const std::string& storage_name) {
  if (context_) return ok();
  std::string name = storage_name;
  if (name.empty()) name = g_get_prgname() ? g_get_prgname() : "brindlow";
  if (!valid_storage_name(name)) return fail("invalid storage name \"" + name + "\"");
  data_dir_ = user_dir("XDG_DATA_HOME", ".local/share") + "/" + name;
  cache_dir_ = user_dir("XDG_CACHE_HOME", ".cache") + "/" + name;
  // Private to the user: the page's stored data lives here.
  g_mkdir_with_parents(data_dir_.c_str(), 0700);
  g_mkdir_with_parents(cache_dir_.c_str(), 0700);
  prepare_media_engine(cache_dir_);

  glib::Object<WebKitWebsiteDataManager> data(
      webkit_website_data_manager_new("base-data-directory", data_dir_.c_str(),
                                      "base-cache-directory", cache_dir_.c_str(), nullptr));
  context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
  WebKitWebContext* context = context_.get();
  // One page of the program's own, which never navigates between documents:
  // no memory cache of resources it no longer shows and no cache of pages
  // left behind, which a browser keeps for going back.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  const std::string scheme(kLocalScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  automation_ = automation_requested();
  if (automation_) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
    log::info(kLogTarget, "WebDriver automation allowed");
  }
  return ok();
}

Result<std::shared_ptr<Window>> GtkBackend::create_window(const WindowOptions& options,
                                                          const std::string& start_uri,
                                                          PageHooks hooks) {
  if (!opened_) return fail("the display is not open");
  if (auto s = ensure_context(hooks.storage_name); !s) return fail(s.error());
  GtkWebWindow::Setup setup;
  setup.options = options;
  setup.hooks = std::move(hooks);
  setup.context = context_.get();
  setup.automation = automation_;
  setup.main_thread = &main_;
  auto window = std::make_shared<GtkWebWindow>(std::move(setup));
  if (automation_ && (options.label == "main" || automation_window_.expired())) {
    automation_window_ = window;
  }
  window->load(start_uri);
  return std::shared_ptr<Window>(window);
}

int GtkBackend::on_ready(void* self) {
  return guarded([&] {
    auto* b = static_cast<GtkBackend*>(self);
    b->ready_source_.reset();
    auto ready = std::move(b->ready_);
    if (ready) ready();
    return G_SOURCE_REMOVE;
  });
}

int GtkBackend::run(std::function<void()> on_ready_task) {
  main_.claim_current_thread();
  loop_.reset(g_main_loop_new(nullptr, FALSE));
  ready_ = std::move(on_ready_task);
  if (!quit_requested_.load()) {
    // First in the loop's first iteration.
    ready_source_ = glib::idle(&GtkBackend::on_ready, this, G_PRIORITY_HIGH);
    g_main_loop_run(loop_.get());
  }
  // The ready task does not run once the loop has ended.
  ready_source_.reset();
  // From here on posts are dropped.
  main_.close();
  loop_.reset();
  return exit_code_.load();
}

void GtkBackend::quit(int code) {
  exit_code_.store(code);
  quit_requested_.store(true);
  if (loop_) g_main_loop_quit(loop_.get());
}

Status GtkBackend::open_url(const std::string& url) {
  glib::Error error;
  // The address goes to GIO as one argument; no shell is involved.
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, error.out())) {
    return fail("cannot open " + url + ": " + glib::message_of(error, "no application to open it"));
  }
  return ok();
}

void GtkBackend::set_icons(const std::vector<std::string>& png_images) {
  glib::ObjectList icons;
  for (const std::string& png : png_images) {
    glib::Object<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (!loader) break;
    const bool written = gdk_pixbuf_loader_write(
        loader.get(), reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
    // Closed whether or not the write worked (the loader wants one close).
    const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    if (pixbuf) {
      icons.reset(g_list_append(icons.release(), g_object_ref(pixbuf)));
    } else {
      log::warn(kLogTarget, "an icon image could not be read; it is left out");
    }
  }
  // The window manager picks the size it shows from the list (it takes
  // references of its own); the tray takes the largest (see tray_gtk.cpp).
  if (icons) gtk_window_set_default_icon_list(icons.get());
}

void GtkBackend::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                       gpointer self) {
  guarded([&] {
    Owned<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
    webkit_application_info_set_name(info.get(), g_get_prgname() ? g_get_prgname() : "brindlow");
    webkit_automation_session_set_application_info(session, info.get());
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
    log::info(kLogTarget, "WebDriver session started");
  });
}

WebKitWebView* GtkBackend::on_create_web_view(WebKitAutomationSession*, gpointer self) {
  return guarded([&]() -> WebKitWebView* {
    // The driver gets the main window's view (built as controlled by
    // automation); the program never opens a second window for it.
    auto window = static_cast<GtkBackend*>(self)->automation_window_.lock();
    return window && !window->closed() ? window->web_view() : nullptr;
  });
}

}  // namespace gtk
}  // namespace brindlow::desktop
