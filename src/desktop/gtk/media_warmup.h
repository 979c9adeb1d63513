// The web view's media engine (GStreamer) builds its plug-in registry on
// first use, in the web process's main thread: on a fresh profile about a
// second during which the page cannot draw. The host builds that registry
// soon after start, on a thread of its own, in the program's cache folder,
// and points the web process at the same file, which then finds it ready.
// The build waits until the first window shows its page (the scan costs
// seconds of CPU on a fresh profile, and even loading a ready registry is
// work the first frame does not need), and starts at the latest a few
// seconds after the web context exists.
#pragma once

#include <string>

namespace brindlow::desktop::gtk {

// The registry file under the cache folder.
std::string media_registry_path(const std::string& cache_dir);

// Sets GST_REGISTRY (unless the environment already names a registry) before
// any web process starts, and arms the latest start of the build. Called
// once, on the main thread, before the web context exists.
void prepare_media_engine(const std::string& cache_dir);

// Builds the registry on a background thread; only the first call starts it.
// Called on the main thread when a window first shows its page.
void warm_media_engine();

}  // namespace brindlow::desktop::gtk
