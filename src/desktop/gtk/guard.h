// Exceptions never cross into GLib, GTK or WebKit frames. Every callback the
// toolkit calls runs its body through guarded(): an exception escaping the body
// is a failure on the event loop, which ends the process with exit code 101
// after writing the exception's message to standard error.
#pragma once

#include <exception>
#include <string_view>
#include <utility>

namespace brindlow::desktop::gtk {

// Writes the message as one line to standard error and ends the process with
// exit code 101 at once. No destructors or exit handlers run: the loop is in
// the middle of a toolkit callback and its state cannot be trusted.
[[noreturn]] void end_on_loop_failure(std::string_view message) noexcept;

// The message of the exception being handled ("unknown failure" for one that
// is not a std::exception).
[[noreturn]] void end_on_current_exception() noexcept;

// Runs body and returns its result; an exception ends the process (see above).
template <class F>
decltype(auto) guarded(F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    end_on_current_exception();
  }
}

}  // namespace brindlow::desktop::gtk
