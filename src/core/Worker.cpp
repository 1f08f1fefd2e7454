#include "core/Worker.h"

#include "core/Log.h"

#include <system_error>

namespace kelvarin {

void ThreadWorker::run(std::function<void()> job) {
  try {
    std::thread(std::move(job)).detach();
  } catch (const std::system_error& e) {
    write_log(LogLevel::Error, "worker", "worker thread could not start: {}", e.what());
  }
}

Worker& thread_worker() {
  static ThreadWorker* worker = new ThreadWorker();
  return *worker;
}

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
      m_wake.wait_until(lock, first->first);
      continue;
    }
    auto task = std::move(first->second);
    m_due.erase(first);
    lock.unlock();
    m_ui.post(std::move(task));
    lock.lock();
  }
}

}  // namespace kelvarin
