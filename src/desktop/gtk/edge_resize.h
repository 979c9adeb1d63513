// Resizing a frameless window from its edges and corners: without the window
// manager's frame there is nothing to grab, so the host starts the window
// manager's resize itself when a press lands on the window's edge band.
#pragma once

#include <gtk/gtk.h>

namespace brindlow::desktop::gtk {

// Lets `window` be resized from its edges while it is resizable and neither
// maximised nor full-screen. Presses on the edge band start the resize and
// never reach the page; over the band the pointer shows the resize cursor.
// `content` is the widget whose cursor is shown (the web view).
void enable_edge_resize(GtkWindow* window, GtkWidget* content);

}  // namespace brindlow::desktop::gtk
