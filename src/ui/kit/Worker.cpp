/*
 * Bounds how many bodies run at once by counting lane threads under one mutex. submit starts a
 * detached thread while a slot is free and otherwise queues the body; each thread takes queued
 * bodies in order and gives its slot back when it finds none. The state is shared with the
 * threads, so it outlives the lane if they do.
 */
#include "ui/kit/Worker.h"

#include "core/Log.h"

#include <condition_variable>
#include <system_error>

namespace kelvarin::ui {

struct WorkerLane::State {
  // A limit of 0 becomes 1, since otherwise every body would be queued with no thread to take it.
  explicit State(size_t n) : limit(n == 0 ? 1 : n) {}
  const size_t limit;
  mutable std::mutex mutex;
  std::deque<std::function<void()>> queue;
  std::condition_variable idle;  // running went to 0
  size_t running = 0;
  size_t peak = 0;
};

namespace {

// One lane thread: runs bodies until the queue is empty.
void lane_loop(const std::shared_ptr<WorkerLane::State>& state, std::function<void()> body) {
  for (;;) {
    body();
    // Destroys the body's captures before the lock is taken, so their destructors may use the lane
    // without deadlock.
    body = nullptr;
    std::lock_guard lock(state->mutex);
    if (state->queue.empty()) {
      if (--state->running == 0) state->idle.notify_all();
      return;
    }
    body = std::move(state->queue.front());
    state->queue.pop_front();
  }
}

}  // namespace

WorkerLane::WorkerLane(size_t limit) : m_state(std::make_shared<State>(limit)) {}

bool WorkerLane::submit(std::function<void()> body) {
  std::unique_lock lock(m_state->mutex);
  if (m_state->running >= m_state->limit) {
    m_state->queue.push_back(std::move(body));
    return true;
  }
  // The slot is taken under the lock before the thread exists, so concurrent submits cannot exceed
  // the limit.
  ++m_state->running;
  if (m_state->running > m_state->peak) m_state->peak = m_state->running;
  lock.unlock();
  try {
    std::thread([state = m_state, body = std::move(body)]() mutable { lane_loop(state, std::move(body)); }).detach();
    return true;
  } catch (const std::system_error&) {
    lock.lock();
    if (--m_state->running == 0) m_state->idle.notify_all();
    return false;
  }
}

void WorkerLane::cancel_and_wait() {
  std::deque<std::function<void()>> dropped;
  std::unique_lock lock(m_state->mutex);
  // With the queue emptied, each running thread ends after its current body, which lets the wait
  // finish.
  dropped.swap(m_state->queue);
  m_state->idle.wait(lock, [this] { return m_state->running == 0; });
  lock.unlock();
  // Destroyed outside the lock: a body may hold what takes the lane's mutex on its way out.
  dropped.clear();
}

size_t WorkerLane::limit() const { return m_state->limit; }

size_t WorkerLane::running() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->running;
}

size_t WorkerLane::peak() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->peak;
}

WorkerLane& card_lane() {
  static WorkerLane* lane = new WorkerLane(4);
  return *lane;
}

void report_worker_fault(const Error& fault) { log_error("ui", fault.to_string()); }

}  // namespace kelvarin::ui
