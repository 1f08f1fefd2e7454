/*
 * Runs jobs on detached threads and posts delayed tasks from one timer thread. Each ThreadWorker
 * job raises a shared count that falls when it ends, and wait_for_thread_worker_jobs() sleeps
 * until that count is 0. ThreadTimer keeps tasks ordered by due time in m_due: post_after() adds
 * to it and loop() hands due ones to the executor.
 */
#include "core/Worker.h"

#include "core/Log.h"

#include <system_error>

namespace kelvarin {

namespace {

// The jobs of every ThreadWorker that still run. Never destroyed: detached jobs may end after main().
struct RunningJobs {
  std::mutex mutex;
  std::condition_variable ended;
  size_t count = 0;

  void finished() {
    std::lock_guard lock(mutex);
    --count;
    ended.notify_all();
  }
};

RunningJobs& running_jobs() {
  static RunningJobs* jobs = new RunningJobs();
  return *jobs;
}

}  // namespace

void ThreadWorker::run(std::function<void()> job) {
  RunningJobs& jobs = running_jobs();
  {
    std::lock_guard lock(jobs.mutex);
    // Counted before the thread starts, so a wait that begins right after run() already sees this
    // job.
    ++jobs.count;
  }
  try {
    std::thread([job = std::move(job), &jobs]() mutable {
      struct Finish {
        RunningJobs& jobs;
        ~Finish() { jobs.finished(); }
      } finish{jobs};
      // Declared after the guard, so the job's captures are gone before it counts the job ended.
      std::function<void()> run = std::move(job);
      run();
    }).detach();
  } catch (const std::system_error& e) {
    // No thread started, so no Finish guard will lower the count.
    jobs.finished();
    write_log(LogLevel::Error, "worker", "worker thread could not start: {}", e.what());
  }
}

bool wait_for_thread_worker_jobs(std::chrono::milliseconds limit) {
  RunningJobs& jobs = running_jobs();
  std::unique_lock lock(jobs.mutex);
  return jobs.ended.wait_for(lock, limit, [&] { return jobs.count == 0; });
}

Worker& thread_worker() {
  static ThreadWorker* worker = new ThreadWorker();
  return *worker;
}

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
