// The asynchronous runtime: a pool of workers for tasks and a separate pool
// for blocking work (credential store, file and device access). Both start on
// first use. A task that throws is logged and dropped; it never reaches
// std::terminate.
#pragma once

#include <functional>

namespace brindlow::runtime {

// Runs the task on a worker (as many workers as there are cores).
void spawn(std::function<void()> task);

// Runs the task on the blocking pool, which grows as needed.
void spawn_blocking(std::function<void()> task);

}  // namespace brindlow::runtime
