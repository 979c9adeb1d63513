/*
 * Ends the process when an exception reaches a toolkit callback: the active exception is rethrown
 * to recover its text, which is written unbuffered before exiting.
 */
#include "desktop/gtk/guard.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace brindlow::desktop::gtk {
namespace {

// Plain write(2): no allocation, nothing that could throw.
void write_all(std::string_view text) noexcept {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n <= 0) return;
    // A write may be partial: if 4 of 10 bytes go out, the next pass sends the other 6.
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void end_on_loop_failure(std::string_view message) noexcept {
  // _Exit skips the stdio flush, so buffered output would be lost without this.
  std::fflush(stdout);
  write_all(message);
  write_all("\n");
  std::_Exit(101);
}

void end_on_current_exception() noexcept {
  try {
    // Needs an exception in handling; with none, a bare throw calls std::terminate.
    throw;
  } catch (const std::exception& e) {
    end_on_loop_failure(e.what());
  } catch (...) {
    end_on_loop_failure("unknown failure on the event loop");
  }
}

}  // namespace brindlow::desktop::gtk
