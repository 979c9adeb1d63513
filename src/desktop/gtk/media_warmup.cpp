#include "desktop/gtk/media_warmup.h"

#include <glib/gstdio.h>
#include <gst/gst.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "common/log.h"
#include "common/owned.h"

namespace brindlow::desktop::gtk {
namespace {
constexpr const char* kLogTarget = "app_lib::desktop";
// The warm-up thread's niceness (0 is the default, 19 the lowest priority).
constexpr int kWarmUpNice = 10;
// The latest start of the build after the web context exists, for a program
// whose window never shows a page (a start to the tray, a test host).
constexpr guint kLatestWarmUpMs = 5000;
}

std::string media_registry_path(const std::string& cache_dir) {
  return cache_dir + "/gstreamer-1.0/registry.bin";
}

void prepare_media_engine(const std::string& cache_dir) {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  const char* named = std::getenv("GST_REGISTRY");
  if (!named || !named[0]) {
    const std::string path = media_registry_path(cache_dir);
    g_mkdir_with_parents((cache_dir + "/gstreamer-1.0").c_str(), 0700);
    // Before the web process is spawned: it inherits the environment.
    setenv("GST_REGISTRY", path.c_str(), 1);
  }
  g_timeout_add(kLatestWarmUpMs, [](gpointer) -> gboolean {
    warm_media_engine();
    return G_SOURCE_REMOVE;
  }, nullptr);
}

void warm_media_engine() {
  static bool started = false;
  if (started) return;
  started = true;
  // gst_init loads the registry, rescans the plug-ins when it is missing or
  // out of date (in helper processes) and writes it back. The engine stays
  // initialised: WebKit's own side of this process may use it later, and it
  // cannot be initialised a second time.
  std::thread([] {
    // At a low priority: on a fresh profile the plug-in scan (a helper
    // process, which inherits the thread's priority) loads every plug-in,
    // seconds of CPU that would otherwise compete with the page for the CPU.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kWarmUpNice);
    glib::Error error;
    const gint64 start = g_get_monotonic_time();
    if (!gst_init_check(nullptr, nullptr, error.out())) {
      log::warn(kLogTarget,
                "media engine warm-up failed: " + glib::message_of(error, "unknown error"));
      return;
    }
    log::info(kLogTarget, "media engine registry ready after " +
                              std::to_string((g_get_monotonic_time() - start) / 1000) + " ms");
  }).detach();
}

}  // namespace brindlow::desktop::gtk
