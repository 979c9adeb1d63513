// The real start-up routine on the fake desktop backend, for process tests:
// BRINDLOW_PROBE_TRAY_FAILURE makes the tray fail to appear;
// BRINDLOW_PROBE_READY_FILE is created once the loop runs.
#include <cstdlib>
#include <fstream>

#include "desktop/fake/fake_backend.h"
#include "lib/run.h"

int main() {
  using brindlow::desktop::fake::FakeBackend;
  FakeBackend::on_create([](FakeBackend& b) {
    if (const char* f = std::getenv("BRINDLOW_PROBE_TRAY_FAILURE")) b.fake_tray().create_failure = f;
    if (const char* ready = std::getenv("BRINDLOW_PROBE_READY_FILE")) {
      std::string path = ready;
      b.fake_main().post([path] { std::ofstream(path) << "ready"; });
    }
  });
  brindlow::lib::run();
}
