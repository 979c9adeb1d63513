/*
 * Restarts the program by spawning a second process with the same arguments and environment, then
 * telling the App to exit. The arguments are read back from the kernel, so nothing has to be kept
 * from main(). handle() turns the text restart() returns into the reply, an empty text meaning
 * success.
 */
#include "desktop/process_facility.h"

#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "desktop/executable_path.h"
#include "desktop/single_instance_facility.h"

extern char** environ;

namespace brindlow::desktop {

// The kernel ends each argument with a NUL byte, so an empty argument between two others is kept
// as an empty string. If the file cannot be read, the list is empty.
std::vector<std::string> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::string current;
  for (char c : all) {
    if (c == '\0') {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) args.push_back(current);
  return args;
}

std::string ProcessFacility::restart(App& app) {
  // Released before the spawn, because the new process can start while this one still runs and
  // would find the guard taken.
  if (auto* guard = app.facility<SingleInstanceFacility>()) guard->release();
  std::vector<std::string> args = process_arguments();
  if (args.empty()) return "unable to read the program's arguments";
  std::vector<char*> argv;
  // These pointers refer to the strings in args, which must stay alive and unchanged until
  // posix_spawn returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The program's file by its path, not /proc/self/exe: after an update has
  // replaced the file, /proc/self/exe still names the old, deleted one.
  const std::string exe = running_executable();
  if (exe.empty()) return "unable to find the program's file";
  int rc = posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return std::string("unable to restart: ") + std::strerror(rc);
  app.exit(0);
  return {};
}

bool ProcessFacility::handle(App& app, Invocation& call) {
  if (call.command != "process.restart") return false;
  std::string error = restart(app);
  if (error.empty()) {
    call.responder.resolve("null");
  } else {
    call.responder.reject(error);
  }
  return true;
}

std::string debug_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += '"';
    // Unsigned, so bytes from 0x80 up, as in UTF-8 text, pass through instead of comparing as
    // negative and being escaped.
    for (unsigned char c : items[i]) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20 || c == 0x7f) {
            char buf[12];
            std::snprintf(buf, sizeof buf, "\\u{%x}", c);
            out += buf;
          } else {
            out.push_back(static_cast<char>(c));
          }
      }
    }
    out += '"';
  }
  out += "]";
  return out;
}

}  // namespace brindlow::desktop
