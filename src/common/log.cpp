/*
 * Hands each log record to one process-wide sink, or drops it while none is set.
 */
#include "common/log.h"

#include <memory>
#include <mutex>

namespace brindlow::log {
namespace {

std::mutex& sink_mutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<const Sink>& sink_slot() {
  static std::shared_ptr<const Sink> slot;
  return slot;
}

}  // namespace

void set_sink(Sink sink) {
  std::shared_ptr<const Sink> next;
  // An empty function is stored as null, so write has a single case to test.
  if (sink) next = std::make_shared<const Sink>(std::move(sink));
  std::lock_guard lock(sink_mutex());
  sink_slot() = std::move(next);
}

void write(Level level, std::string_view target, std::string message) {
  std::shared_ptr<const Sink> sink;
  {
    std::lock_guard lock(sink_mutex());
    // The copy keeps the sink alive if it is replaced meanwhile, and lets it run unlocked, so it
    // may itself log.
    sink = sink_slot();
  }
  if (!sink) return;
  (*sink)(Record{level, std::string(target), std::move(message)});
}

}  // namespace brindlow::log
