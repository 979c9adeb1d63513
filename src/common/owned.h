// Owning handles for the C libraries of the Linux backends (GLib, GObject,
// Xlib and the few others they use): a handle frees what it holds when it
// goes, and is moved, never copied. Code that includes this links GLib.
//
// - Owned<T, free>: a pointer a library hands over together with the
//   function that frees it, e.g. Owned<cairo_region_t, cairo_region_destroy>
//   (get, release, reset, a test for null, and out() for out parameters).
// - glib::: objects, strings, byte buffers, addresses, errors, lists of
//   objects, main loops and contexts, hash tables, folders, and sources
//   (timers, idle callbacks, descriptor watches) that are removed from their
//   context when their handle goes.
// - xlib::: display connections and what Xlib hands out to be freed with
//   XFree. This part is there only after <X11/Xlib.h>: a file that uses X11
//   includes that first (and keeps its macros away from other files), and may
//   include this header again after it.
//
// What a GLib function returns decides how it is held: a "transfer full"
// result is adopted (the handle's constructor); a "transfer none" result that
// is kept beyond the call takes a reference of its own (glib::ref); a new
// floating object (a widget, any GInitiallyUnowned) is sunk (glib::ref_sink).

#ifndef BRINDLOW_COMMON_OWNED_H
#define BRINDLOW_COMMON_OWNED_H

#include <glib-object.h>
#include <glib-unix.h>
#include <glib.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace brindlow {

// A pointer that a library hands over together with the function that
// frees it. Move-only; null when empty (the free function never sees null).
template <class T, auto Free>
class Owned {
 public:
  constexpr Owned() noexcept = default;
  constexpr Owned(std::nullptr_t) noexcept {}
  explicit Owned(T* pointer) noexcept : pointer_(pointer) {}
  Owned(Owned&& other) noexcept : pointer_(other.release()) {}
  Owned& operator=(Owned&& other) noexcept {
    reset(other.release());
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { reset(); }

  T* get() const noexcept { return pointer_; }
  T* operator->() const noexcept { return pointer_; }
  T& operator*() const noexcept { return *pointer_; }
  explicit operator bool() const noexcept { return pointer_ != nullptr; }
  friend bool operator==(const Owned& handle, std::nullptr_t) noexcept { return !handle; }

  // Gives up the pointer without freeing it.
  [[nodiscard]] T* release() noexcept { return std::exchange(pointer_, nullptr); }
  // Frees what the handle holds and holds the pointer instead.
  void reset(T* pointer = nullptr) noexcept {
    if (T* old = std::exchange(pointer_, pointer)) Free(old);
  }
  // Frees what the handle holds and gives the address of its pointer, for a
  // C function that hands a pointer over through an out parameter:
  // `g_uri_parse(text, flags, error.out())`.
  T** out() noexcept {
    reset();
    return &pointer_;
  }

 private:
  T* pointer_ = nullptr;
};

namespace glib {

template <class T>
using Object = Owned<T, g_object_unref>;

// A reference of its own to an object the caller does not own (a
// "transfer none" result that is kept).
template <class T>
Object<T> ref(T* object) {
  if (object) g_object_ref(object);
  return Object<T>(object);
}

// Takes over a new floating object (a widget), or adds a reference to an
// object that is not floating.
template <class T>
Object<T> ref_sink(T* object) {
  if (object) g_object_ref_sink(object);
  return Object<T>(object);
}

using String = Owned<gchar, g_free>;
using Bytes = Owned<GBytes, g_bytes_unref>;
using Uri = Owned<GUri, g_uri_unref>;
using Error = Owned<GError, g_error_free>;
using MainLoop = Owned<GMainLoop, g_main_loop_unref>;
using MainContext = Owned<GMainContext, g_main_context_unref>;
using HashTable = Owned<GHashTable, g_hash_table_unref>;
using Dir = Owned<GDir, g_dir_close>;
// A list whose cells are owned, not its items (a "transfer container" list).
using List = Owned<GList, g_list_free>;

inline void free_object_list(GList* list) { g_list_free_full(list, g_object_unref); }
// A list that owns its cells and a reference to each object in it.
using ObjectList = Owned<GList, free_object_list>;

// A text GLib hands over ("transfer full") as a std::string, "" for null.
inline std::string take_string(gchar* text) {
  String owned(text);
  return text ? std::string(text) : std::string();
}

// The error's message, or the fallback when there is no error or message.
inline std::string message_of(const Error& error, std::string_view fallback) {
  return error && error->message ? std::string(error->message) : std::string(fallback);
}

// A byte buffer over the text, without a copy: the buffer keeps the text
// until its last reference goes.
inline Bytes bytes_of(std::string text) {
  auto* holder = new std::string(std::move(text));
  return Bytes(g_bytes_new_with_free_func(
      holder->data(), holder->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
      holder));
}

// A source attached to a main context, removed from it when its handle goes
// or is reset. A source that already ended by itself (its callback returned
// G_SOURCE_REMOVE) may still be held: removing it then does nothing.
inline void remove_source(GSource* source) {
  g_source_destroy(source);
  g_source_unref(source);
}
using Source = Owned<GSource, remove_source>;

// Attaches a new source with its callback to the context (null: the
// global default context, where g_timeout_add and g_idle_add put theirs).
inline Source attach(GSource* source, GSourceFunc callback, gpointer data,
                     GMainContext* context = nullptr) {
  g_source_set_callback(source, callback, data, nullptr);
  g_source_attach(source, context);
  return Source(source);
}

// Calls back after the delay, on the context's loop (at G_PRIORITY_DEFAULT,
// as g_timeout_add does), again for as long as the callback returns
// G_SOURCE_CONTINUE.
inline Source timeout(std::chrono::milliseconds delay, GSourceFunc callback, gpointer data,
                      GMainContext* context = nullptr) {
  return attach(g_timeout_source_new(static_cast<guint>(delay.count())), callback, data, context);
}

// Calls back when the default context's loop has nothing of a higher
// priority to do (G_PRIORITY_DEFAULT_IDLE, as g_idle_add does, unless given).
inline Source idle(GSourceFunc callback, gpointer data, gint priority = G_PRIORITY_DEFAULT_IDLE) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, priority);
  return attach(source, callback, data);
}

// Calls back when the descriptor is ready (as g_unix_fd_add does).
inline Source fd_watch(gint fd, GIOCondition condition, GUnixFDSourceFunc callback, gpointer data) {
  return attach(g_unix_fd_source_new(fd, condition), G_SOURCE_FUNC(callback), data);
}

}  // namespace glib
}  // namespace brindlow

#endif  // BRINDLOW_COMMON_OWNED_H

#if defined(_X11_XLIB_H_) && !defined(BRINDLOW_COMMON_OWNED_XLIB)
#define BRINDLOW_COMMON_OWNED_XLIB

namespace brindlow::xlib {

// A connection of its own to an X server, closed when the handle goes.
using Display = Owned<::Display, XCloseDisplay>;
// Memory Xlib hands over to be freed with XFree (property data, names,
// lists of windows).
template <class T>
using Data = Owned<T, XFree>;
using ModifierKeymap = Owned<XModifierKeymap, XFreeModifiermap>;

}  // namespace brindlow::xlib

#endif  // BRINDLOW_COMMON_OWNED_XLIB
