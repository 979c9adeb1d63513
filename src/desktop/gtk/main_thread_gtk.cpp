#include "desktop/gtk/main_thread_gtk.h"

#include <glib.h>

#include <vector>

#include "desktop/gtk/guard.h"

namespace brindlow::desktop::gtk {

GtkMainThread::GtkMainThread()
    : queue_(std::make_shared<Queue>()), owner_(std::this_thread::get_id()) {}

GtkMainThread::~GtkMainThread() { close(); }

bool GtkMainThread::is_current() const { return owner_.load() == std::this_thread::get_id(); }

void GtkMainThread::claim_current_thread() { owner_.store(std::this_thread::get_id()); }

void GtkMainThread::post(std::function<void()> task) {
  if (!task) return;
  bool schedule = false;
  {
    std::lock_guard lock(queue_->mutex);
    if (queue_->closed) {
      // Dropped; the task is destroyed below, outside the lock, because its
      // destructor may post again (an unanswered call rejects itself).
    } else {
      queue_->tasks.push_back(std::move(task));
      if (!queue_->scheduled) {
        queue_->scheduled = true;
        schedule = true;
      }
    }
  }
  if (schedule) {
    // g_idle_add_full is safe from any thread and wakes the loop. The source
    // keeps the queue alive, so a source left behind after close() finds it
    // closed and empty.
    g_idle_add_full(G_PRIORITY_DEFAULT, &GtkMainThread::drain, new std::shared_ptr<Queue>(queue_),
                    &GtkMainThread::release);
  }
}

void GtkMainThread::post_after(std::chrono::milliseconds delay, std::function<void()> task) {
  if (!task) return;
  if (delay.count() <= 0) return post(std::move(task));
  // The timer only moves the task into the queue, so it runs in order with
  // what was posted before it fired, and is dropped once the queue closed.
  struct Delayed {
    GtkMainThread* thread;
    std::shared_ptr<Queue> queue;
    std::function<void()> task;
  };
  auto* delayed = new Delayed{this, queue_, std::move(task)};
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
      [](gpointer data) -> gboolean {
        return guarded([&] {
          auto* d = static_cast<Delayed*>(data);
          bool closed;
          {
            std::lock_guard lock(d->queue->mutex);
            closed = d->queue->closed;
          }
          if (!closed) d->thread->post(std::move(d->task));
          return G_SOURCE_REMOVE;
        });
      },
      delayed, [](gpointer data) { delete static_cast<Delayed*>(data); });
}

int GtkMainThread::drain(void* data) {
  return guarded([&] {
    auto& queue = *static_cast<std::shared_ptr<Queue>*>(data);
    // Run the batch that is queued now; tasks posted meanwhile schedule a new
    // source that runs after this one, so the order stays first-in first-out
    // and other sources (drawing, input) get their turn between batches.
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lock(queue->mutex);
      batch.swap(queue->tasks);
      queue->scheduled = false;
    }
    while (!batch.empty()) {
      std::function<void()> task = std::move(batch.front());
      batch.pop_front();
      {
        std::lock_guard lock(queue->mutex);
        if (queue->closed) break;
      }
      task();
    }
    return G_SOURCE_REMOVE;
  });
}

void GtkMainThread::release(void* data) { delete static_cast<std::shared_ptr<Queue>*>(data); }

void GtkMainThread::close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(queue_->mutex);
    queue_->closed = true;
    dropped.swap(queue_->tasks);
  }
  // Destroying the tasks may post (and be dropped) again: keep going until
  // nothing is left.
  while (!dropped.empty()) {
    dropped.clear();
    std::lock_guard lock(queue_->mutex);
    dropped.swap(queue_->tasks);
  }
}

}  // namespace brindlow::desktop::gtk
