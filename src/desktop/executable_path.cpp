/*
 * Reads the /proc/self/exe link and strips the suffix the kernel adds for a deleted file.
 */
#include "desktop/executable_path.h"

#include <unistd.h>

#include <string_view>

namespace brindlow::desktop {

std::string running_executable() {
  std::string buf(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0) return {};
  // readlink writes no terminating zero, so its byte count sets the length.
  buf.resize(static_cast<std::size_t>(n));
  constexpr std::string_view deleted = " (deleted)";
  if (buf.ends_with(deleted)) buf.resize(buf.size() - deleted.size());
  return buf;
}

}  // namespace brindlow::desktop
