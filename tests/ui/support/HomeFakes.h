#pragma once
// Items, feed sources and a worker the Home tests drive by hand.

#include "core/Worker.h"
#include "model/Items.h"
#include "ui/pages/home/HomeFeed.h"

#include <fmt/format.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelvarin::test {

// An 11-character video id made from a number: "vid00000042".
inline std::string vid(int n) { return fmt::format("vid{:08d}", n); }

inline VideoItem video(int n, bool is_short = false) {
  VideoItem v;
  v.id = vid(n);
  v.title = fmt::format("Video {}", n);
  v.channel_name = "Channel";
  v.thumbnail = "http://127.0.0.1:1/vi/" + v.id + "/hq.jpg";
  v.is_short = is_short;
  return v;
}

inline Item video_item(int n, bool is_short = false) { return video(n, is_short); }

inline Item channel_item(std::string id) {
  ChannelItem c;
  c.id = std::move(id);
  c.name = "A channel";
  return c;
}

inline std::vector<Item> videos(int first, int count) {
  std::vector<Item> out;
  for (int i = 0; i < count; ++i) out.push_back(video_item(first + i));
  return out;
}

// The ids of the videos of a list, "-" for other entries.
inline std::vector<std::string> ids(const std::vector<Item>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(as_video(item) ? as_video(item)->id : "-");
  return out;
}

// Leaves every shuffled run in its order (Fisher-Yates swapping each entry with itself).
inline uint64_t keep_order(uint64_t bound) { return bound - 1; }

// A worker whose jobs wait until the test runs them, one by one or all, in any order; with
// `refuse` set it takes none, as a system that gives no thread would.
class QueueWorker final : public Worker {
 public:
  void run(std::function<void()> job) override {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
  }
  bool try_run(std::function<void()> job) override {
    if (refuse) return false;
    run(std::move(job));
    return true;
  }
  bool refuse = false;
  size_t queued() const {
    std::lock_guard lock(m_mutex);
    return m_jobs.size();
  }
  // Runs job `index` of those waiting and removes it.
  void run_job(size_t index) {
    std::function<void()> job;
    {
      std::lock_guard lock(m_mutex);
      job = std::move(m_jobs.at(index));
      m_jobs.erase(m_jobs.begin() + static_cast<std::ptrdiff_t>(index));
    }
    job();
  }
  void run_all() {
    while (queued() > 0) run_job(0);
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::function<void()>> m_jobs;
};

// Runs each job on a thread of its own and counts the jobs still running, so a test can wait for
// them before what they post to goes away.
class CountingWorker final : public Worker {
 public:
  void run(std::function<void()> job) override {
    {
      std::lock_guard lock(m_state->mutex);
      ++m_state->running;
    }
    thread_worker().run([state = m_state, job = std::move(job)] {
      job();
      std::lock_guard lock(state->mutex);
      --state->running;
      state->idle.notify_all();
    });
  }
  void wait_idle() {
    std::unique_lock lock(m_state->mutex);
    m_state->idle.wait(lock, [&] { return m_state->running == 0; });
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
  };
  std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace kelvarin::test
