#include "desktop/gtk/web_window.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/log.h"
#include "desktop/bridge.h"
#include "desktop/gtk/edge_resize.h"
#include "desktop/gtk/guard.h"
#include "desktop/gtk/main_thread_gtk.h"
#include "desktop/gtk/media_warmup.h"
#include "desktop/gtk/x11_state.h"

namespace brindlow::desktop::gtk {
namespace {

constexpr const char* kWindowKey = "brindlow-window";
constexpr const char* kLogTarget = "app_lib::desktop";

using ScriptReply = Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref>;
using UserScript = Owned<WebKitUserScript, webkit_user_script_unref>;

// The page's one reply slot of a script message. The reply is answered (or
// released unanswered, which WebKit turns into an undefined result) on the
// main thread only.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, GtkMainThread* main)
      : reply_(webkit_script_message_reply_ref(reply)), context_(glib::ref(context)), main_(main) {}

  ~PendingReply() {
    // Off the main thread only when the loop has already ended and the last
    // holder was dropped by a worker: the process is ending, so the reply is
    // left alone rather than touched from the wrong thread.
    if (!main_->is_current()) {
      (void)reply_.release();
      (void)context_.release();
    }
  }

  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  static void answer(const std::shared_ptr<PendingReply>& self, std::string text) {
    if (!self->main_->is_current()) {
      self->main_->post([self, text = std::move(text)]() mutable { answer(self, std::move(text)); });
      return;
    }
    if (!self->reply_) return;
    glib::Bytes bytes = glib::bytes_of(std::move(text));
    glib::Object<JSCValue> value(
        jsc_value_new_string_from_bytes(self->context_.get(), bytes.get()));
    webkit_script_message_reply_return_value(self->reply_.get(), value.get());
    // Answered once: the reply slot and its context go now.
    self->reply_.reset();
    self->context_.reset();
  }

 private:
  ScriptReply reply_;
  glib::Object<JSCContext> context_;
  GtkMainThread* main_;
};

}  // namespace

GtkWebWindow::GtkWebWindow(Setup setup)
    : label_(setup.options.label),
      options_(std::move(setup.options)),
      hooks_(std::move(setup.hooks)),
      context_(setup.context),
      automation_(setup.automation),
      main_thread_(setup.main_thread) {
  build_window();
  build_view();
  connect_signals();
  GtkWidget* view = GTK_WIDGET(view_.get());
  gtk_container_add(GTK_CONTAINER(window_.get()), view);
  gtk_widget_show(view);
  // A frameless window has no frame to grab: its own edges resize it.
  if (!options_.decorations) enable_edge_resize(window_.get(), view);
  // Realized at once so the window has its X id (for the platform layer's
  // per-window services) even before it is shown.
  gtk_widget_realize(widget());
  if (options_.visible && !hooks_.bridge_script.empty()) {
    visibility_.await_content(
        glib::timeout(options_.reveal_fallback, &GtkWebWindow::on_reveal_timeout, this));
  } else if (options_.visible) {
    gtk_widget_show(widget());
    if (options_.focus) gtk_window_present_with_time(window_.get(), x11::server_time(gdk_window()));
  }
}

void GtkWebWindow::reveal() {
  if (!visibility_.reveal() || closed_) return;
  gtk_widget_show(widget());
  if (options_.focus) gtk_window_present_with_time(window_.get(), x11::server_time(gdk_window()));
  // The page shows its first content now: the media engine's registry is
  // built from here on, off the main thread.
  warm_media_engine();
}

gboolean GtkWebWindow::on_reveal_timeout(gpointer self) {
  return guarded([&] {
    static_cast<GtkWebWindow*>(self)->reveal();
    return G_SOURCE_REMOVE;
  });
}

GtkWebWindow::~GtkWebWindow() {
  // The phase's timer, the view, the content manager and the window are
  // released with the members, in that order.
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  g_signal_handlers_disconnect_by_data(content_.get(), this);
  g_signal_handlers_disconnect_by_data(gtk_widget_get_screen(widget()), this);
  g_object_set_data(G_OBJECT(view_.get()), kWindowKey, nullptr);
  if (!closed_) gtk_widget_destroy(widget());
}

GtkWebWindow* GtkWebWindow::from_view(WebKitWebView* view) {
  if (!view) return nullptr;
  return static_cast<GtkWebWindow*>(g_object_get_data(G_OBJECT(view), kWindowKey));
}

void GtkWebWindow::build_window() {
  // GTK owns top-level windows; this reference keeps the object valid after
  // the window was destroyed (closed) until this wrapper goes.
  window_ = glib::ref(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
  GtkWindow* window = window_.get();
  gtk_window_set_title(window, options_.title.c_str());

  int width = std::max(1, static_cast<int>(std::lround(options_.width)));
  int height = std::max(1, static_cast<int>(std::lround(options_.height)));
  std::optional<std::pair<int, int>> origin;
  if (options_.fit_to_work_area) {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0) {
      monitor = gdk_display_get_monitor(display, 0);
    }
    if (monitor) {
      GdkRectangle area{};
      gdk_monitor_get_workarea(monitor, &area);
      if (width > area.width || height > area.height) {
        // Too big for the work area: shrink it and put it at the area's
        // corner so no part overflows. A window that fits is placed by the
        // window manager as usual.
        width = std::min(width, area.width);
        height = std::min(height, area.height);
        origin = std::pair{area.x, area.y};
      }
    }
  }
  gtk_window_set_default_size(window, width, height);
  if (origin) gtk_window_move(window, origin->first, origin->second);

  gtk_window_set_decorated(window, options_.decorations);
  gtk_window_set_resizable(window, options_.resizable);
  gtk_window_set_deletable(window, options_.closable);
  keep_above_ = options_.always_on_top;
  skip_taskbar_ = options_.skip_taskbar;
  gtk_window_set_keep_above(window, options_.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, options_.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, options_.skip_taskbar);
  gtk_window_set_focus_on_map(window, options_.focus);

  if (options_.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(widget());
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) {
      gtk_widget_set_visual(widget(), rgba);
    }
    // GTK must not paint the theme's opaque background behind the page.
    gtk_widget_set_app_paintable(widget(), TRUE);
    reported_translucency_ = translucency_available();
  }
}

// Whether the machine has a GPU render node (looked at once). Without one,
// WebKit's accelerated mode draws through a software OpenGL (llvmpipe),
// which costs several times the CPU of its own CPU renderer for every frame
// it paints.
static bool has_gpu_render_node() {
  static const bool found = [] {
    glib::Dir dir(g_dir_open("/dev/dri", 0, nullptr));
    if (!dir) return false;
    bool any = false;
    while (const gchar* name = g_dir_read_name(dir.get())) {
      if (g_str_has_prefix(name, "renderD")) any = true;
    }
    return any;
  }();
  return found;
}

bool GtkWebWindow::translucency_available() const {
  if (!options_.transparent) return false;
  GdkScreen* screen = gtk_widget_get_screen(widget());
  GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
  return rgba && gtk_widget_get_visual(widget()) == rgba && gdk_screen_is_composited(screen);
}

// Without a GPU the page is drawn by WebKit's CPU renderer, which lays each
// repaint over the frame before it: a part that turns translucent after it
// was drawn opaque stays opaque. While the page draws translucent content
// that the compositing manager shows, the accelerated renderer, which draws
// every frame afresh, is used instead (its cost is paid only then).
void GtkWebWindow::apply_render_mode() {
  if (has_gpu_render_node()) return;  // accelerated already
  const bool accelerated = translucent_content_ && translucency_available();
  webkit_settings_set_hardware_acceleration_policy(
      webkit_web_view_get_settings(view_.get()),
      accelerated ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                  : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

void GtkWebWindow::build_view() {
  glib::Object<WebKitSettings> settings(webkit_settings_new_with_settings(
      "enable-developer-extras", options_.devtools ? TRUE : FALSE,
      "enable-write-console-messages-to-stdout", options_.devtools ? TRUE : FALSE,
      "enable-media-stream", TRUE, "media-playback-requires-user-gesture", FALSE,
      "javascript-can-open-windows-automatically", FALSE, nullptr));
  if (!has_gpu_render_node()) {
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  content_.reset(webkit_user_content_manager_new());
  WebKitUserContentManager* content = content_.get();
  // Top frame only, and only for pages of the local origin: a page the top
  // frame is sent to elsewhere, and every subframe, gets no bridge.
  const gchar* allow[] = {"brindlow://localhost/*", nullptr};
  if (!hooks_.bridge_script.empty()) {
    UserScript script(webkit_user_script_new_for_world(
        hooks_.bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allow, nullptr));
    webkit_user_content_manager_add_script(content, script.get());
  }
  if (!hooks_.user_script.empty()) {
    UserScript script(webkit_user_script_new(
        hooks_.user_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr));
    webkit_user_content_manager_add_script(content, script.get());
  }
  // Only the bridge world has the handler: the page's own world (of any
  // frame) has no `window.webkit.messageHandlers.brindlow` to post to.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "brindlow",
                                                                         kBridgeWorld);

  // Audio contexts stay suspended unless autoplay is allowed.
  glib::Object<WebKitWebsitePolicies> policies(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));

  // A new widget: its floating reference becomes this wrapper's.
  view_ = glib::ref_sink(WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings", settings.get(),
      "user-content-manager", content, "website-policies", policies.get(),
      "is-controlled-by-automation", automation_ ? TRUE : FALSE, nullptr)));
  g_object_set_data(G_OBJECT(view_.get()), kWindowKey, this);

  if (options_.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_.get(), &clear);
  }
}

void GtkWebWindow::connect_signals() {
  GtkWindow* window = window_.get();
  WebKitWebView* view = view_.get();
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), this);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window, "map-event", G_CALLBACK(on_map_event), this);
  gtk_widget_add_events(widget(), GDK_PROPERTY_CHANGE_MASK);
  g_signal_connect(window, "property-notify-event", G_CALLBACK(on_property_notify), this);
  g_signal_connect(content_.get(), "script-message-with-reply-received::brindlow",
                   G_CALLBACK(on_script_message), this);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), this);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  if (options_.transparent) {
    g_signal_connect(gtk_widget_get_screen(widget()), "composited-changed",
                     G_CALLBACK(on_composited_changed), this);
  }
  if (!options_.drag_drop) {
    // Connected before WebKit's own class handlers run, so a drag from
    // outside never reaches the page: no dragenter, dragover or drop events.
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), this);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), this);
  }
}

void GtkWebWindow::load(const std::string& uri) {
  if (start_uri_.empty()) start_uri_ = uri;
  webkit_web_view_load_uri(view_.get(), uri.c_str());
}

// ---------------------------------------------------------------- callbacks

gboolean GtkWebWindow::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
  return guarded([&]() -> gboolean {
    auto* w = static_cast<GtkWebWindow*>(self);
    if (!w->close_handler_) return FALSE;
    return w->close_handler_() == CloseAction::keep_open ? TRUE : FALSE;
  });
}

void GtkWebWindow::on_destroy(GtkWidget*, gpointer self) {
  guarded([&] { static_cast<GtkWebWindow*>(self)->closed_ = true; });
}

gboolean GtkWebWindow::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                         WebKitScriptMessageReply* reply, gpointer self) {
  return guarded([&]() -> gboolean {
    auto* w = static_cast<GtkWebWindow*>(self);
    if (w->closed_ || !w->hooks_.on_message) {
      webkit_script_message_reply_return_error_message(reply, "the window is closed");
      return TRUE;
    }
    // Anything but a string is passed on as empty text: the bridge refuses
    // it as a malformed message.
    std::string text =
        jsc_value_is_string(value) ? glib::take_string(jsc_value_to_string(value)) : "";
    if (text == kFirstContentMessage) {
      w->reveal();
      glib::Object<JSCValue> none(jsc_value_new_null(jsc_value_get_context(value)));
      webkit_script_message_reply_return_value(reply, none.get());
      return TRUE;
    }
    const char* uri = webkit_web_view_get_uri(w->view_.get());
    auto pending =
        std::make_shared<PendingReply>(reply, jsc_value_get_context(value), w->main_thread_);
    w->hooks_.on_message(std::move(text), uri ? uri : "", [pending](std::string answer) {
      PendingReply::answer(pending, std::move(answer));
    });
    return TRUE;
  });
}

gboolean GtkWebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer self) {
  return guarded([&]() -> gboolean {
    auto* w = static_cast<GtkWebWindow*>(self);
    // Asks the hook about the address; a refusal ends the navigation, and
    // only the address's origin is logged (the rest may carry tokens).
    auto decide = [&](const std::function<bool(const std::string&)>& allow,
                      const char* uri) -> gboolean {
      std::string address = uri ? uri : "";
      if (!allow || allow(address)) return FALSE;
      log::warn(kLogTarget,
                "refused navigation of window " + w->label_ + " to " + origin_of(address));
      webkit_policy_decision_ignore(decision);
      return TRUE;
    };
    switch (type) {
      case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        // The program has one window; links meant for a new window are the
        // URL opener's (it opens them in the default browser).
        webkit_policy_decision_ignore(decision);
        return TRUE;
      case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        // Addresses no frame may load are refused before their request
        // leaves; the rest wait for their response (below).
        auto* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        return decide(w->hooks_.allow_request,
                      webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
      }
      case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
        // Navigation actions do not tell the main frame from subframes (the
        // frames the page policy allows must load); the response of the
        // main frame's document does, so a main-frame navigation that is not
        // allowed ends here, before the document replaces the page.
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
        return decide(w->hooks_.allow_navigation,
                      webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response)));
      }
      default:
        return FALSE;
    }
  });
}

void GtkWebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  guarded([&] {
    auto* w = static_cast<GtkWebWindow*>(self);
    // Committed: the new document replaces the page. A navigation that is
    // refused (see on_decide_policy) never gets here, so the page it left
    // in place is not taken for a new one; at "started" WebKit would still
    // report the old address for it.
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const char* uri = webkit_web_view_get_uri(w->view_.get());
    if (uri && is_local_origin(uri)) w->last_local_uri_ = uri;
    if (w->hooks_.on_load_started) w->hooks_.on_load_started(uri ? uri : "");
  });
}

gboolean GtkWebWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent event, gchar* failing_uri,
                                      GError* error, gpointer self) {
  return guarded([&]() -> gboolean {
    auto* w = static_cast<GtkWebWindow*>(self);
    std::string failed = failing_uri ? failing_uri : "";
    // Loads of the local origin keep WebKit's own handling; so does a load
    // that was only stopped (by the page, or by the navigation policy, which
    // leaves the page in place).
    if (is_local_origin(failed) ||
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
      return FALSE;
    }
    // A main-frame load away from the local origin that failed before any
    // response (an unknown host, a refused connection): WebKit would show
    // its error page in place of the program, with no bridge and no way
    // back. The error page is left out; the page that was left is still
    // shown when the load never committed, else the window goes back to the
    // last local page (or the first page).
    log::warn(kLogTarget, "navigation of window " + w->label_ + " to " + origin_of(failed) +
                              " failed; staying on the local page");
    const char* shown = webkit_web_view_get_uri(w->view_.get());
    bool committed = event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_REDIRECTED;
    if (committed || !shown || !is_local_origin(shown)) {
      const std::string& back = w->last_local_uri_.empty() ? w->start_uri_ : w->last_local_uri_;
      if (!back.empty()) {
        // From an idle callback: the failed load is still being torn down.
        struct Return {
          glib::Object<WebKitWebView> view;
          std::string uri;
        };
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
              auto* r = static_cast<Return*>(data);
              guarded([&] { webkit_web_view_load_uri(r->view.get(), r->uri.c_str()); });
              return G_SOURCE_REMOVE;
            },
            new Return{glib::ref(w->view_.get()), back},
            [](gpointer data) { delete static_cast<Return*>(data); });
      }
    }
    return TRUE;
  });
}

gboolean GtkWebWindow::on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                                             gpointer self) {
  return guarded([&]() -> gboolean {
    auto* w = static_cast<GtkWebWindow*>(self);
    const char* uri = webkit_web_view_get_uri(w->view_.get());
    bool local = uri && is_local_origin(uri);
    // The program's own pages may use microphones and list devices (media
    // stream is on); nothing else is granted.
    if (local && (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) ||
                  WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request))) {
      webkit_permission_request_allow(request);
    } else {
      webkit_permission_request_deny(request);
    }
    return TRUE;
  });
}

void GtkWebWindow::on_view_close(WebKitWebView*, gpointer self) {
  // The page (or an automation client) asked to close: the same path as the
  // window's close button, so the close handler decides.
  guarded([&] { (void)static_cast<GtkWebWindow*>(self)->request_close(); });
}

void GtkWebWindow::on_web_process_terminated(WebKitWebView*,
                                             WebKitWebProcessTerminationReason reason,
                                             gpointer self) {
  guarded([&] {
    auto* w = static_cast<GtkWebWindow*>(self);
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED           ? "crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory"
                                                                         : "was terminated";
    log::error(kLogTarget, "the web process of window " + w->label_ + " " + why);
  });
}

gboolean GtkWebWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  return guarded([&]() -> gboolean {
    auto* w = static_cast<GtkWebWindow*>(self);
    // Configure events come for moves too; only a new size is reported. The
    // window has no frame of its own, so the event's size is the inner size.
    auto k = static_cast<std::uint32_t>(w->scale());
    Size size{static_cast<std::uint32_t>(std::max(0, event->width)) * k,
              static_cast<std::uint32_t>(std::max(0, event->height)) * k};
    if (w->reported_size_ != size) {
      w->reported_size_ = size;
      if (w->hooks_.on_resized) w->hooks_.on_resized(size);
    }
    return FALSE;  // GTK's own handling (allocation) goes on
  });
}

gboolean GtkWebWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  return guarded([&]() -> gboolean {
    auto* w = static_cast<GtkWebWindow*>(self);
    // The window manager may give the new size before it marks the window
    // maximised (or restored), so a page that reads the state on the resize
    // can see the old one. A change of that state is reported as a resize too,
    // with the size as it stands, so the page reads the state again.
    constexpr auto kSizeStates = static_cast<GdkWindowState>(GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN);
    if ((event->changed_mask & kSizeStates) != 0 && w->hooks_.on_resized && w->reported_size_) {
      w->hooks_.on_resized(*w->reported_size_);
    }
    return FALSE;
  });
}

gboolean GtkWebWindow::on_map_event(GtkWidget*, GdkEvent*, gpointer self) {
  return guarded([&]() -> gboolean {
    auto* w = static_cast<GtkWebWindow*>(self);
    // A state asked for while the window was hidden is written into the
    // window's own state property, which the window manager may still delete
    // when it finishes withdrawing the window; asked again now that the
    // window is mapped, it goes to the window manager itself.
    // (GDK's own calls: GTK's skip hints do nothing for an unchanged value.)
    GdkWindow* gdk = w->gdk_window();
    if (!gdk) return FALSE;
    if (w->keep_above_) gdk_window_set_keep_above(gdk, TRUE);
    if (w->skip_taskbar_) {
      gdk_window_set_skip_taskbar_hint(gdk, TRUE);
      gdk_window_set_skip_pager_hint(gdk, TRUE);
    }
    return FALSE;
  });
}

// How long a show waits for the window manager to withdraw the window hidden
// just before, when it does not say so.
constexpr std::chrono::milliseconds kWithdrawTimeout{1000};

gboolean GtkWebWindow::on_property_notify(GtkWidget*, GdkEventProperty* event, gpointer self) {
  return guarded([&]() -> gboolean {
    auto* w = static_cast<GtkWebWindow*>(self);
    if (w->visibility_.phase() == WindowVisibility::Phase::withdrawing &&
        event->atom == gdk_atom_intern_static_string("WM_STATE") && !x11::managed(w->gdk_window()))
      w->withdrawn();
    return FALSE;
  });
}

void GtkWebWindow::withdrawn() {
  WindowVisibility::Asked asked = visibility_.withdrawn();
  if (closed_) return;
  if (asked.show) show();
  if (asked.focus) set_focus();
}

gboolean GtkWebWindow::on_withdraw_timeout(gpointer self) {
  return guarded([&] {
    static_cast<GtkWebWindow*>(self)->withdrawn();
    return G_SOURCE_REMOVE;
  });
}

gboolean GtkWebWindow::on_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time,
                                      gpointer self) {
  return guarded([&]() -> gboolean {
    auto* w = static_cast<GtkWebWindow*>(self);
    // Drags inside the page (HTML drag and drop) stay the page's.
    if (gtk_drag_get_source_widget(context) == GTK_WIDGET(w->view_.get())) return FALSE;
    gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
    return TRUE;
  });
}

gboolean GtkWebWindow::on_drag_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint time,
                                    gpointer self) {
  return guarded([&]() -> gboolean {
    auto* w = static_cast<GtkWebWindow*>(self);
    if (gtk_drag_get_source_widget(context) == GTK_WIDGET(w->view_.get())) return FALSE;
    gtk_drag_finish(context, FALSE, FALSE, time);
    return TRUE;
  });
}

// ---------------------------------------------------------------- queries

Status GtkWebWindow::check_open() const {
  if (closed_) return fail("window " + label_ + " is closed");
  return ok();
}

GdkWindow* GtkWebWindow::gdk_window() const { return gtk_widget_get_window(widget()); }

int GtkWebWindow::scale() const { return std::max(1, gtk_widget_get_scale_factor(widget())); }

bool GtkWebWindow::wm_state(const char* net_wm_atom, GdkWindowState gdk_flag) const {
  GdkWindow* gdk = gdk_window();
  if (!gdk) return false;
  if (gtk_widget_get_visible(widget()) && x11::wm_supports(gdk, net_wm_atom)) {
    return x11::has_net_wm_state(gdk, net_wm_atom);
  }
  return (gdk_window_get_state(gdk) & gdk_flag) != 0;
}

Result<bool> GtkWebWindow::is_visible() const {
  if (auto s = check_open(); !s) return fail(s.error());
  return visibility_.shown_meanwhile() || gtk_widget_get_visible(widget()) != FALSE;
}

Result<bool> GtkWebWindow::is_minimized() const {
  if (auto s = check_open(); !s) return fail(s.error());
  return wm_state("_NET_WM_STATE_HIDDEN", GDK_WINDOW_STATE_ICONIFIED);
}

Result<bool> GtkWebWindow::is_maximized() const {
  if (auto s = check_open(); !s) return fail(s.error());
  return wm_state("_NET_WM_STATE_MAXIMIZED_VERT", GDK_WINDOW_STATE_MAXIMIZED) &&
         wm_state("_NET_WM_STATE_MAXIMIZED_HORZ", GDK_WINDOW_STATE_MAXIMIZED);
}

Result<bool> GtkWebWindow::is_focused() const {
  if (auto s = check_open(); !s) return fail(s.error());
  if (!gtk_widget_get_visible(widget())) return false;
  GdkWindow* gdk = gdk_window();
  if (!gdk) return false;
  if (!x11::is_x11(gdk_window_get_display(gdk))) {
    return gtk_window_is_active(window_.get()) != FALSE;
  }
  return x11::is_active(gdk);
}

Result<bool> GtkWebWindow::is_always_on_top() const {
  if (auto s = check_open(); !s) return fail(s.error());
  return wm_state("_NET_WM_STATE_ABOVE", GDK_WINDOW_STATE_ABOVE);
}

Result<Position> GtkWebWindow::outer_position() const {
  if (auto s = check_open(); !s) return fail(s.error());
  GdkWindow* gdk = gdk_window();
  if (!gdk) return fail("window " + label_ + " has no position yet");
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk, &frame);
  int k = scale();
  return Position{frame.x * k, frame.y * k};
}

Result<Size> GtkWebWindow::outer_size() const {
  if (auto s = check_open(); !s) return fail(s.error());
  GdkWindow* gdk = gdk_window();
  if (!gdk) return fail("window " + label_ + " has no size yet");
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk, &frame);
  auto k = static_cast<std::uint32_t>(scale());
  return Size{static_cast<std::uint32_t>(std::max(0, frame.width)) * k,
              static_cast<std::uint32_t>(std::max(0, frame.height)) * k};
}

Result<Size> GtkWebWindow::inner_size() const {
  if (auto s = check_open(); !s) return fail(s.error());
  GdkWindow* gdk = gdk_window();
  if (!gdk) return fail("window " + label_ + " has no size yet");
  auto k = static_cast<std::uint32_t>(scale());
  return Size{static_cast<std::uint32_t>(std::max(0, gdk_window_get_width(gdk))) * k,
              static_cast<std::uint32_t>(std::max(0, gdk_window_get_height(gdk))) * k};
}

Result<double> GtkWebWindow::scale_factor() const {
  if (auto s = check_open(); !s) return fail(s.error());
  return static_cast<double>(scale());
}

// ---------------------------------------------------------------- actions

Status GtkWebWindow::show() {
  if (auto s = check_open(); !s) return s;
  switch (visibility_.phase()) {
    case WindowVisibility::Phase::withdrawing:
      visibility_.ask_after_withdraw(/*focus=*/false);
      return ok();
    case WindowVisibility::Phase::awaiting_content:
      reveal();
      return ok();
    case WindowVisibility::Phase::settled:
      break;
  }
  if (!gtk_widget_get_visible(widget())) {
    const WindowVisibility::Place& place = visibility_.hidden_place();
    if (auto at = place.position) gtk_window_move(window_.get(), at->first, at->second);
    // GDK maps a window iconified when its own record says so; that record
    // lags behind the window manager (an unminimise shortly before the window
    // was hidden may not have reached it), so it follows what the window
    // manager reported when the window was hidden.
    if (!place.minimized) gtk_window_deiconify(window_.get());
    // The same holds for the maximised state: a restore shortly before the
    // window was hidden would otherwise come back maximised.
    if (!place.maximized) gtk_window_unmaximize(window_.get());
  }
  visibility_.shown();
  gtk_widget_show(widget());
  return ok();
}

Status GtkWebWindow::hide() {
  if (auto s = check_open(); !s) return s;
  std::optional<WindowVisibility::Place> shown_at;
  if (gtk_widget_get_visible(widget())) {
    int x = 0, y = 0;
    gtk_window_get_position(window_.get(), &x, &y);
    shown_at = WindowVisibility::Place{std::pair{x, y}, *is_minimized(), *is_maximized()};
  }
  visibility_.hide(shown_at);
  if (gtk_widget_get_mapped(widget()) && x11::managed(gdk_window())) {
    visibility_.withdraw(glib::timeout(kWithdrawTimeout, &GtkWebWindow::on_withdraw_timeout, this));
  }
  gtk_widget_hide(widget());
  return ok();
}

Status GtkWebWindow::minimize() {
  if (auto s = check_open(); !s) return s;
  gtk_window_iconify(window_.get());
  return ok();
}

Status GtkWebWindow::unminimize() {
  if (auto s = check_open(); !s) return s;
  gtk_window_deiconify(window_.get());
  return ok();
}

Status GtkWebWindow::toggle_maximize() {
  if (auto s = check_open(); !s) return s;
  if (*is_maximized()) {
    gtk_window_unmaximize(window_.get());
  } else {
    gtk_window_maximize(window_.get());
  }
  return ok();
}

Status GtkWebWindow::set_focus() {
  if (auto s = check_open(); !s) return s;
  // Presenting maps a hidden window: while it is being withdrawn, that waits too.
  if (visibility_.phase() == WindowVisibility::Phase::withdrawing) {
    visibility_.ask_after_withdraw(/*focus=*/true);
    return ok();
  }
  // The server's current time: window managers refuse activation requests
  // that look older than the user's last interaction.
  gtk_window_present_with_time(window_.get(), x11::server_time(gdk_window()));
  return ok();
}

Status GtkWebWindow::set_position(Position position) {
  if (auto s = check_open(); !s) return s;
  int k = scale();
  int x = position.x / k, y = position.y / k;
  gtk_window_move(window_.get(), x, y);
  if (!gtk_widget_get_visible(widget())) visibility_.move_hidden(x, y);
  return ok();
}

Status GtkWebWindow::set_always_on_top(bool enabled) {
  if (auto s = check_open(); !s) return s;
  keep_above_ = enabled;
  gtk_window_set_keep_above(window_.get(), enabled);
  return ok();
}

Status GtkWebWindow::set_skip_taskbar(bool enabled) {
  if (auto s = check_open(); !s) return s;
  skip_taskbar_ = enabled;
  gtk_window_set_skip_taskbar_hint(window_.get(), enabled);
  gtk_window_set_skip_pager_hint(window_.get(), enabled);
  return ok();
}

Status GtkWebWindow::set_ignore_cursor_events(bool enabled) {
  if (auto s = check_open(); !s) return s;
  if (enabled) {
    // An empty input shape: pointer events go to whatever is below.
    Owned<cairo_region_t, cairo_region_destroy> empty(cairo_region_create());
    gtk_widget_input_shape_combine_region(widget(), empty.get());
  } else {
    gtk_widget_input_shape_combine_region(widget(), nullptr);
  }
  return ok();
}

Status GtkWebWindow::start_dragging() {
  if (auto s = check_open(); !s) return s;
  GdkDisplay* display = gtk_widget_get_display(widget());
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  if (!pointer) return fail("no pointer to drag the window with");
  // A move needs the primary button held: the window manager ends it at the
  // button's release, so one started after the release (a short click whose
  // request arrived late) would follow the pointer until the next click.
  GdkModifierType mask{};
  gdk_window_get_device_position(gdk_get_default_root_window(), pointer, nullptr, nullptr, &mask);
  if (!(mask & GDK_BUTTON1_MASK)) return ok();
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  guint32 time = gtk_get_current_event_time();
  if (time == GDK_CURRENT_TIME) time = x11::server_time(gdk_window());
  gtk_window_begin_move_drag(window_.get(), 1, x, y, time);
  return ok();
}

Status GtkWebWindow::set_theme(std::optional<std::string> theme) {
  if (auto s = check_open(); !s) return s;
  if (theme && *theme != "light" && *theme != "dark") return fail("unknown theme " + *theme);
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return fail("no toolkit settings");
  if (!initial_prefer_dark_) {
    gboolean dark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
    initial_prefer_dark_ = dark;
  }
  gboolean dark = theme ? (*theme == "dark" ? TRUE : FALSE) : *initial_prefer_dark_;
  gboolean current = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
  // Setting the property reloads the toolkit's theme for every widget (tens of
  // milliseconds on the main thread, at start-up while the first page shows),
  // even when the value stays the same.
  if ((current != FALSE) != (dark != FALSE)) {
    g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
  }
  return ok();
}

Result<bool> GtkWebWindow::set_translucent(bool translucent) {
  if (auto s = check_open(); !s) return fail(s.error());
  translucent_content_ = translucent;
  apply_render_mode();
  reported_translucency_ = translucency_available();
  return reported_translucency_;
}

void GtkWebWindow::on_composited_changed(GdkScreen*, gpointer self) {
  guarded([&] {
    auto* w = static_cast<GtkWebWindow*>(self);
    if (w->closed_) return;
    w->apply_render_mode();
    const bool available = w->translucency_available();
    if (available == w->reported_translucency_) return;
    w->reported_translucency_ = available;
    if (w->hooks_.on_translucency_changed) w->hooks_.on_translucency_changed(available);
  });
}

Status GtkWebWindow::request_close() {
  if (auto s = check_open(); !s) return s;
  // Goes through delete-event like the window manager's close button.
  gtk_window_close(window_.get());
  return ok();
}

void GtkWebWindow::set_close_handler(std::function<CloseAction()> handler) {
  close_handler_ = std::move(handler);
}

std::uint64_t GtkWebWindow::native_handle() const {
  if (closed_) return 0;
  return x11::xid(gdk_window());
}

Status GtkWebWindow::eval(const std::string& script) {
  if (auto s = check_open(); !s) return s;
  webkit_web_view_evaluate_javascript(view_.get(), script.data(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  return ok();
}

}  // namespace brindlow::desktop::gtk
