#include "core/Worker.h"

#include "core/Log.h"

#include <algorithm>
#include <system_error>

namespace kelvarin {

struct ThreadPool::State {
  State(size_t n, ThreadStarter s) : limit(n == 0 ? 1 : n), start(std::move(s)) {}
  const size_t limit;
  const ThreadStarter start;
  mutable std::mutex mutex;
  std::condition_variable work;   // a job was queued
  std::condition_variable ended;  // a job ended
  std::deque<std::pair<uint64_t, std::function<void()>>> queue;
  uint64_t next_ticket = 0;
  size_t threads = 0;    // started, running a job or waiting for one
  size_t idle = 0;       // waiting for a job
  size_t jobs = 0;       // queued or running
  bool closing = false;  // the pool is gone: its threads end once the queue is empty
};

namespace {

// One thread of a pool: takes the queued jobs in order for as long as the pool lives.
void pool_thread(const std::shared_ptr<ThreadPool::State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    while (state->queue.empty()) {
      if (state->closing) {
        --state->threads;
        return;
      }
      ++state->idle;
      state->work.wait(lock);
      --state->idle;
    }
    std::function<void()> job = std::move(state->queue.front().second);
    state->queue.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // its captures go before the job counts as ended
    lock.lock();
    --state->jobs;
    state->ended.notify_all();
  }
}

bool start_detached(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

ThreadPool::ThreadPool(size_t limit, ThreadStarter start)
    : m_state(std::make_shared<State>(limit, start ? std::move(start) : ThreadStarter(start_detached))) {}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(m_state->mutex);
    m_state->closing = true;
  }
  m_state->work.notify_all();
}

void ThreadPool::run(std::function<void()> job) {
  if (!try_run(std::move(job))) write_log(LogLevel::Error, "worker", "{}", kNoWorkerThread);
}

bool ThreadPool::try_run(std::function<void()> job) {
  State& s = *m_state;
  std::unique_lock lock(s.mutex);
  const uint64_t ticket = s.next_ticket++;
  s.queue.emplace_back(ticket, std::move(job));
  ++s.jobs;
  if (s.queue.size() <= s.idle) {
    s.work.notify_one();
    return true;
  }
  if (s.threads >= s.limit) return true;  // a running thread takes it in turn
  ++s.threads;
  lock.unlock();
  if (s.start([state = m_state] { pool_thread(state); })) return true;
  lock.lock();
  --s.threads;
  if (s.threads > 0) return true;  // the threads there are take it in turn
  // No thread at all: the job is refused, unless a thread started meanwhile has taken it.
  auto it = std::find_if(s.queue.begin(), s.queue.end(), [&](const auto& entry) { return entry.first == ticket; });
  if (it == s.queue.end()) return true;
  std::function<void()> refused = std::move(it->second);
  s.queue.erase(it);
  --s.jobs;
  s.ended.notify_all();
  lock.unlock();
  return false;  // `refused` goes here, outside the lock
}

bool ThreadPool::wait_for_jobs(std::chrono::milliseconds limit) {
  std::unique_lock lock(m_state->mutex);
  return m_state->ended.wait_for(lock, limit, [&] { return m_state->jobs == 0; });
}

size_t ThreadPool::limit() const { return m_state->limit; }

size_t ThreadPool::threads() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->threads;
}

size_t ThreadPool::jobs() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->jobs;
}

namespace {

ThreadPool& process_pool() {
  static ThreadPool* pool = new ThreadPool(kThreadWorkerLimit);
  return *pool;
}

}  // namespace

Worker& thread_worker() { return process_pool(); }

bool wait_for_thread_worker_jobs(std::chrono::milliseconds limit) { return process_pool().wait_for_jobs(limit); }

// m_thread is declared last, so the mutex, the map and the flag exist before loop() uses them.
ThreadTimer::ThreadTimer(Executor& ui) : m_ui(ui), m_thread([this] { loop(); }) {}

ThreadTimer::~ThreadTimer() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void ThreadTimer::post_after(std::chrono::milliseconds delay, std::function<void()> task) {
  {
    std::lock_guard lock(m_mutex);
    m_due.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
  }
  m_wake.notify_all();
}

void ThreadTimer::loop() {
  std::unique_lock lock(m_mutex);
  while (!m_stopping) {
    if (m_due.empty()) {
      m_wake.wait(lock);
      continue;
    }
    auto first = m_due.begin();
    if (first->first > std::chrono::steady_clock::now()) {
      // An earlier task or a stop can end this wait, so the loop starts over and looks again.
      m_wake.wait_until(lock, first->first);
      continue;
    }
    auto task = std::move(first->second);
    m_due.erase(first);
    // Unlocked while posting, so callers of post_after() are not held up by the executor.
    lock.unlock();
    m_ui.post(std::move(task));
    lock.lock();
  }
}

}  // namespace kelvarin
