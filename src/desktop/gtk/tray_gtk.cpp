// The notification-area icon as a GtkStatusIcon, which embeds itself (XEmbed)
// in the tray host of the X session. The icon shows the application's default
// window icon; the menu opens on a right click, and on a left click only when
// the options ask for it. Mouse buttons on the icon are reported as presses
// and releases; double-click events are not reported. Everything runs on the
// main thread, created after the display was opened.
#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/owned.h"
#include "desktop/gtk/guard.h"
#include "desktop/gtk/services.h"

// GtkStatusIcon is deprecated in GTK 3 but remains the XEmbed tray client.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace brindlow::desktop::gtk {
namespace {

// A plain rounded badge, used only when the application set no default
// window icon.
glib::Object<GdkPixbuf> fallback_icon() {
  constexpr int size = 32;
  Owned<cairo_surface_t, cairo_surface_destroy> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
  {
    Owned<cairo_t, cairo_destroy> context(cairo_create(surface.get()));
    cairo_t* cr = context.get();
    const double r = 7, x = 2, y = 2, w = size - 4, h = size - 4;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -G_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, G_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, G_PI / 2, G_PI);
    cairo_arc(cr, x + r, y + r, r, G_PI, 3 * G_PI / 2);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.16, 0.38, 0.86);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_arc(cr, size / 2.0, size / 2.0, 6, 0, 2 * G_PI);
    cairo_fill(cr);
  }
  return glib::Object<GdkPixbuf>(gdk_pixbuf_get_from_surface(surface.get(), 0, 0, size, size));
}

// The application's default window icon, or the fallback.
glib::Object<GdkPixbuf> default_icon() {
  glib::List icons(gtk_window_get_default_icon_list());
  GdkPixbuf* chosen = nullptr;
  for (GList* l = icons.get(); l; l = l->next) {
    auto* pixbuf = static_cast<GdkPixbuf*>(l->data);
    // The largest one: the tray scales it to its own size.
    if (!chosen || gdk_pixbuf_get_width(pixbuf) > gdk_pixbuf_get_width(chosen)) chosen = pixbuf;
  }
  return chosen ? glib::ref(chosen) : fallback_icon();
}

std::optional<MouseButton> button_of(guint button) {
  switch (button) {
    case 1:
      return MouseButton::left;
    case 2:
      return MouseButton::middle;
    case 3:
      return MouseButton::right;
    default:
      return std::nullopt;
  }
}

class GtkTray final : public TrayService {
 public:
  GtkTray() = default;
  GtkTray(const GtkTray&) = delete;
  GtkTray& operator=(const GtkTray&) = delete;

  ~GtkTray() override {
    if (icon_) {
      g_signal_handlers_disconnect_by_data(icon_.get(), this);
      gtk_status_icon_set_visible(icon_.get(), FALSE);
    }
    if (menu_) gtk_widget_destroy(menu_.get());
  }

  brindlow::Status create(TrayOptions options) override {
    // One icon for the process: a second creation keeps the first.
    if (icon_) return ok();
    options_ = std::move(options);

    menu_ = glib::ref_sink(gtk_menu_new());
    for (const auto& item : options_.menu) {
      GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
      auto* id = new std::string(item.id);
      g_object_set_data_full(G_OBJECT(widget), "brindlow-item-id", id,
                             [](gpointer p) { delete static_cast<std::string*>(p); });
      g_signal_connect(widget, "activate", G_CALLBACK(&GtkTray::on_item), this);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), widget);
    }
    gtk_widget_show_all(menu_.get());

    glib::Object<GdkPixbuf> pixbuf = default_icon();
    if (!pixbuf) return fail("the tray icon image could not be made");
    icon_.reset(gtk_status_icon_new_from_pixbuf(pixbuf.get()));
    if (!icon_) return fail("the tray icon could not be created");
    GtkStatusIcon* icon = icon_.get();
    if (!options_.tooltip.empty()) gtk_status_icon_set_tooltip_text(icon, options_.tooltip.c_str());
    if (!options_.id.empty()) gtk_status_icon_set_name(icon, options_.id.c_str());
    g_signal_connect(icon, "button-press-event", G_CALLBACK(&GtkTray::on_button), this);
    g_signal_connect(icon, "button-release-event", G_CALLBACK(&GtkTray::on_button), this);
    g_signal_connect(icon, "popup-menu", G_CALLBACK(&GtkTray::on_popup_menu), this);
    g_signal_connect(icon, "activate", G_CALLBACK(&GtkTray::on_activate), this);
    gtk_status_icon_set_visible(icon, TRUE);
    return ok();
  }

  brindlow::Status set_visible(bool visible) override {
    if (!icon_) return fail("tray icon not found");
    gtk_status_icon_set_visible(icon_.get(), visible ? TRUE : FALSE);
    return ok();
  }

  bool exists() const override { return icon_ != nullptr; }

 private:
  void popup(guint button, guint32 time) {
    if (!menu_) return;
    gtk_menu_popup(GTK_MENU(menu_.get()), nullptr, nullptr, gtk_status_icon_position_menu,
                   icon_.get(), button, time);
  }

  static void on_item(GtkMenuItem* item, gpointer self) {
    guarded([&] {
      auto* tray = static_cast<GtkTray*>(self);
      auto* id = static_cast<std::string*>(g_object_get_data(G_OBJECT(item), "brindlow-item-id"));
      if (id && tray->options_.on_menu) tray->options_.on_menu(*id);
    });
  }

  static gboolean on_button(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
    guarded([&] {
      auto* tray = static_cast<GtkTray*>(self);
      // Double and triple clicks come as extra events: not reported.
      if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return;
      auto button = button_of(event->button);
      if (!button || !tray->options_.on_icon) return;
      TrayIconEvent e;
      e.button = *button;
      e.state = event->type == GDK_BUTTON_PRESS ? MouseButtonState::down : MouseButtonState::up;
      tray->options_.on_icon(e);
    });
    return FALSE;  // the status icon's own handling (popup-menu, activate) goes on
  }

  static void on_popup_menu(GtkStatusIcon*, guint button, guint time, gpointer self) {
    guarded([&] { static_cast<GtkTray*>(self)->popup(button, time); });
  }

  static void on_activate(GtkStatusIcon*, gpointer self) {
    guarded([&] {
      auto* tray = static_cast<GtkTray*>(self);
      if (tray->options_.menu_on_left_click) tray->popup(1, gtk_get_current_event_time());
    });
  }

  TrayOptions options_;
  // Declared first, released last: the icon goes before the menu.
  glib::Object<GtkWidget> menu_;
  glib::Object<GtkStatusIcon> icon_;
};

}  // namespace

std::unique_ptr<TrayService> make_gtk_tray() { return std::make_unique<GtkTray>(); }

}  // namespace brindlow::desktop::gtk

G_GNUC_END_IGNORE_DEPRECATIONS
