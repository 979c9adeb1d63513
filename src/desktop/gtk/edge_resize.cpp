#include "desktop/gtk/edge_resize.h"

#include <optional>

#include "common/owned.h"
#include "desktop/frame_edges.h"
#include "desktop/gtk/guard.h"

namespace brindlow::desktop::gtk {
namespace {

struct EdgeResize {
  GtkWindow* window;
  GtkWidget* content;
  // The cursor the content had before the pointer entered the band (the
  // content's GdkWindow holds it; referenced here while replaced).
  glib::Object<GdkCursor> saved_cursor;
  bool over_band = false;
};

GdkWindowEdge gdk_edge(FrameEdge edge) {
  switch (edge) {
    case FrameEdge::kNorthWest: return GDK_WINDOW_EDGE_NORTH_WEST;
    case FrameEdge::kNorth: return GDK_WINDOW_EDGE_NORTH;
    case FrameEdge::kNorthEast: return GDK_WINDOW_EDGE_NORTH_EAST;
    case FrameEdge::kWest: return GDK_WINDOW_EDGE_WEST;
    case FrameEdge::kEast: return GDK_WINDOW_EDGE_EAST;
    case FrameEdge::kSouthWest: return GDK_WINDOW_EDGE_SOUTH_WEST;
    case FrameEdge::kSouth: return GDK_WINDOW_EDGE_SOUTH;
    case FrameEdge::kSouthEast: return GDK_WINDOW_EDGE_SOUTH_EAST;
  }
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

const char* cursor_name(FrameEdge edge) {
  switch (edge) {
    case FrameEdge::kNorthWest: return "nw-resize";
    case FrameEdge::kNorth: return "n-resize";
    case FrameEdge::kNorthEast: return "ne-resize";
    case FrameEdge::kWest: return "w-resize";
    case FrameEdge::kEast: return "e-resize";
    case FrameEdge::kSouthWest: return "sw-resize";
    case FrameEdge::kSouth: return "s-resize";
    case FrameEdge::kSouthEast: return "se-resize";
  }
  return "default";
}

// The edge under a point of the window, when the window may be resized now.
std::optional<FrameEdge> resize_edge(GtkWindow* window, double x, double y) {
  if (!gtk_window_get_resizable(window)) return std::nullopt;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk) return std::nullopt;
  const GdkWindowState state = gdk_window_get_state(gdk);
  if (state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) return std::nullopt;
  return frame_edge_at(x, y, gtk_widget_get_allocated_width(GTK_WIDGET(window)),
                       gtk_widget_get_allocated_height(GTK_WIDGET(window)));
}

// The point of the content's event in window coordinates.
bool window_point(EdgeResize* self, double x, double y, double* wx, double* wy) {
  int ix = 0, iy = 0;
  if (!gtk_widget_translate_coordinates(self->content, GTK_WIDGET(self->window),
                                        static_cast<int>(x), static_cast<int>(y), &ix, &iy)) {
    return false;
  }
  *wx = ix + (x - static_cast<int>(x));
  *wy = iy + (y - static_cast<int>(y));
  return true;
}

// Connected before the web view's own handler: a press on the band starts
// the resize and stops there, so the page never sees it.
gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  return guarded([&]() -> gboolean {
    auto* self = static_cast<EdgeResize*>(data);
    if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
    double x = 0, y = 0;
    if (!window_point(self, event->x, event->y, &x, &y)) return FALSE;
    auto edge = resize_edge(self->window, x, y);
    if (!edge) return FALSE;
    gtk_window_begin_resize_drag(self->window, gdk_edge(*edge), static_cast<gint>(event->button),
                                 static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                                 event->time);
    return TRUE;
  });
}

void show_cursor(EdgeResize* self, std::optional<FrameEdge> edge) {
  GdkWindow* target = gtk_widget_get_window(self->content);
  if (!target) return;
  if (edge) {
    if (!self->over_band) {
      self->saved_cursor = glib::ref(gdk_window_get_cursor(target));
      self->over_band = true;
    }
    glib::Object<GdkCursor> cursor(
        gdk_cursor_new_from_name(gdk_window_get_display(target), cursor_name(*edge)));
    gdk_window_set_cursor(target, cursor.get());
  } else if (self->over_band) {
    // Back to what the page showed, which the web view does not set again
    // until its own cursor changes.
    gdk_window_set_cursor(target, self->saved_cursor.get());
    self->saved_cursor.reset();
    self->over_band = false;
  }
}

gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  guarded([&] {
    auto* self = static_cast<EdgeResize*>(data);
    double x = 0, y = 0;
    if (!window_point(self, event->x, event->y, &x, &y)) return;
    show_cursor(self, resize_edge(self->window, x, y));
  });
  return FALSE;  // the page still sees the pointer move
}

gboolean on_leave(GtkWidget*, GdkEventCrossing*, gpointer data) {
  guarded([&] { show_cursor(static_cast<EdgeResize*>(data), std::nullopt); });
  return FALSE;
}

void free_state(gpointer data) { delete static_cast<EdgeResize*>(data); }

}  // namespace

void enable_edge_resize(GtkWindow* window, GtkWidget* content) {
  auto* self = new EdgeResize{window, content};
  // The state lives as long as the content.
  g_object_set_data_full(G_OBJECT(content), "brindlow-edge-resize", self, free_state);
  gtk_widget_add_events(content, GDK_BUTTON_PRESS_MASK | GDK_POINTER_MOTION_MASK |
                                     GDK_LEAVE_NOTIFY_MASK);
  // These signals run their class handlers last, so handlers connected here
  // run before the web view's own.
  g_signal_connect(content, "button-press-event", G_CALLBACK(on_button_press), self);
  g_signal_connect(content, "motion-notify-event", G_CALLBACK(on_motion), self);
  g_signal_connect(content, "leave-notify-event", G_CALLBACK(on_leave), self);
}

}  // namespace brindlow::desktop::gtk
