// The Linux host is not Windows: it has no build number, so window privacy
// treats it like a Windows build without capture exclusion.
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os.h"

namespace brindlow::platform {
namespace {

class LinuxOs final : public Os {
 public:
  Result<OsVersion> version() const override {
    struct utsname u {};
    if (uname(&u) != 0) {
      int err = errno;
      return fail(std::string("uname failed: ") + std::strerror(err) + " (" + std::to_string(err) +
                  ")");
    }
    OsVersion v;
    v.windows = false;
    v.build = 0;
    v.name = std::string(u.sysname) + " " + u.release;
    return v;
  }

  Result<bool> process_elevated() const override { return geteuid() == 0; }
};

}  // namespace

Os& os() {
  static LinuxOs instance;
  return instance;
}

}  // namespace brindlow::platform
