// The web view's media engine (GStreamer) builds its plug-in registry on
// first use, in the web process's main thread: on a fresh profile about a
// second during which the page cannot draw. The host builds that registry
// at start, on a thread of its own, in the program's cache folder, and
// points the web process at the same file, which then finds it ready.
#pragma once

#include <string>

namespace brindlow::desktop::gtk {

// The registry file under the cache folder.
std::string media_registry_path(const std::string& cache_dir);

// Sets GST_REGISTRY (unless the environment already names a registry) before
// any web process starts, and builds the registry on a background thread.
// Called once, on the main thread, before the web context exists.
void warm_media_engine(const std::string& cache_dir);

}  // namespace brindlow::desktop::gtk
