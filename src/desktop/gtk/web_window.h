// A GTK top-level window holding one WebKitWebView: the window of the desktop
// layer on Linux. Created by the GTK backend; every method runs on the main
// thread. Tests and benchmarks reach the toolkit objects through web_view()
// and gtk_window().
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "common/owned.h"
#include "desktop/backend.h"
#include "desktop/context.h"
#include "desktop/gtk/window_visibility.h"
#include "desktop/window.h"

namespace brindlow::desktop::gtk {

class GtkMainThread;

class GtkWebWindow final : public Window {
 public:
  struct Setup {
    WindowOptions options;
    PageHooks hooks;
    WebKitWebContext* context = nullptr;
    // Views of a process driven by WebDriver are built as controlled by
    // automation.
    bool automation = false;
    GtkMainThread* main_thread = nullptr;
  };

  explicit GtkWebWindow(Setup setup);
  ~GtkWebWindow() override;
  GtkWebWindow(const GtkWebWindow&) = delete;
  GtkWebWindow& operator=(const GtkWebWindow&) = delete;

  // The window that owns a web view (null for views of no window of ours).
  static GtkWebWindow* from_view(WebKitWebView* view);

  WebKitWebView* web_view() const { return view_.get(); }
  GtkWindow* gtk_window() const { return window_.get(); }
  const PageHooks& hooks() const { return hooks_; }
  bool closed() const { return closed_; }

  // Loads the first page.
  void load(const std::string& uri);

  const std::string& label() const override { return label_; }

  Result<bool> is_visible() const override;
  Result<bool> is_minimized() const override;
  Result<bool> is_maximized() const override;
  Result<bool> is_focused() const override;
  Result<bool> is_always_on_top() const override;
  Result<Position> outer_position() const override;
  Result<Size> outer_size() const override;
  Result<Size> inner_size() const override;
  Result<double> scale_factor() const override;

  Status show() override;
  Status hide() override;
  Status minimize() override;
  Status unminimize() override;
  Status toggle_maximize() override;
  Status set_focus() override;
  Status set_position(Position position) override;
  Status set_always_on_top(bool enabled) override;
  Status set_skip_taskbar(bool enabled) override;
  Status set_ignore_cursor_events(bool enabled) override;
  Status start_dragging() override;
  Status set_theme(std::optional<std::string> theme) override;
  Result<bool> set_translucent(bool translucent) override;
  Status request_close() override;
  void set_close_handler(std::function<CloseAction()> handler) override;
  std::uint64_t native_handle() const override;
  Status eval(const std::string& script) override;

 private:
  Status check_open() const;
  GtkWidget* widget() const { return GTK_WIDGET(window_.get()); }
  GdkWindow* gdk_window() const;
  int scale() const;
  // A state flag: what the window manager reports while the window is shown
  // (when one runs that supports the hint), else GDK's own record.
  bool wm_state(const char* net_wm_atom, GdkWindowState gdk_flag) const;

  void build_window();
  void build_view();
  void connect_signals();

  // Toolkit callbacks (each body runs guarded).
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent event, gchar* failing_uri,
                                 GError* error, gpointer self);
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                                        gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean on_map_event(GtkWidget*, GdkEvent* event, gpointer self);
  static gboolean on_property_notify(GtkWidget*, GdkEventProperty* event, gpointer self);
  static gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time,
                                 gpointer self);
  static gboolean on_drag_drop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time,
                               gpointer self);
  static void on_composited_changed(GdkScreen*, gpointer self);

  // A transparent window with an alpha visual under a compositing manager.
  bool translucency_available() const;
  // Picks the page's renderer for what it draws now (see the definition).
  void apply_render_mode();

  std::string label_;
  WindowOptions options_;
  PageHooks hooks_;
  WebKitWebContext* context_ = nullptr;
  bool automation_ = false;
  GtkMainThread* main_thread_ = nullptr;

  // Released in this order when the wrapper goes: the view, its content
  // manager, the window (GTK owns top-level windows; this reference keeps
  // the object valid after the window was destroyed, until the wrapper goes).
  glib::Object<GtkWindow> window_;
  glib::Object<WebKitUserContentManager> content_;
  glib::Object<WebKitWebView> view_;
  bool closed_ = false;
  // Shown, hidden, awaiting its page's first content (shown then, or after
  // its options' reveal_fallback) or being withdrawn.
  WindowVisibility visibility_;
  void reveal();
  static gboolean on_reveal_timeout(gpointer self);
  void withdrawn();
  static gboolean on_withdraw_timeout(gpointer self);
  std::function<CloseAction()> close_handler_;
  // The wished window states, asked of the window manager again each time
  // the window is mapped (see on_map_event).
  bool keep_above_ = false;
  bool skip_taskbar_ = false;
  std::optional<gboolean> initial_prefer_dark_;
  // The first page, and the last page of the local origin the main frame
  // showed: where a failed navigation away from the local origin returns.
  std::string start_uri_;
  std::string last_local_uri_;
  // The inner size last reported through hooks_.on_resized.
  std::optional<Size> reported_size_;
  // What the page last said of its content (set_translucent), and the
  // translucency the page last learnt (from the call or the hook).
  bool translucent_content_ = false;
  bool reported_translucency_ = false;
};

}  // namespace brindlow::desktop::gtk
