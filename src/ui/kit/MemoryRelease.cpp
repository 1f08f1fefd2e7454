/*
 * A request arms one timer and marks the shared State as waiting; when it fires, the worker gets a
 * copy of the release.
 */
#include "ui/kit/MemoryRelease.h"

#include "platform/Platform.h"

#include <utility>

namespace kelvarin::ui {

MemoryRelease::MemoryRelease(Timer& timer, Worker& worker, std::function<void()> release,
                             std::chrono::milliseconds delay)
    : m_timer(timer),
      m_worker(worker),
      m_release(release ? std::move(release) : platform::release_free_memory),
      m_delay(delay) {}

MemoryRelease::~MemoryRelease() = default;

void MemoryRelease::request() {
  if (m_state->waiting) return;
  m_state->waiting = true;
  m_timer.post_after(m_delay, [weak = std::weak_ptr<State>(m_state), &worker = m_worker, release = m_release] {
    auto state = weak.lock();
    if (!state) return;  // the owner went while the wait ran
    // Cleared before the run, so a request made while the release is running starts a new wait.
    state->waiting = false;
    worker.run(release);
  });
}

}  // namespace kelvarin::ui
