#pragma once
// The downloads of the running program: the download list, its history in the store, and three
// download threads that take the Queued entries in the order they were added. However many
// downloads are asked for (a playlist of thousands), three run and the rest show Queued until a
// thread is free.
//
// A thread the system refuses leaves the download to the threads there are; with none at all it
// fails with that message instead of ending the program.
//
// Every finished download (Done or Failed) and every removal is written to the history at once, so
// nothing finished is lost when the program ends while others still run.
//
// Thread safety: every method may be called from any thread. The download threads are made when the
// first download is added; the destructor cancels what still runs and waits for the threads.

#include "downloads/DownloadList.h"
#include "downloads/DownloadWorker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvarin {

class Store;

class DownloadQueue {
 public:
  static constexpr size_t kSlots = 3;
  // Starts a download thread; throws std::system_error when the system refuses one.
  using ThreadStarter = std::function<std::thread(std::function<void()>)>;

  DownloadQueue(Store& store, DownloadServices services, size_t slots = kSlots, ThreadStarter start_thread = {});
  ~DownloadQueue();
  DownloadQueue(const DownloadQueue&) = delete;
  DownloadQueue& operator=(const DownloadQueue&) = delete;

  DownloadList& list() { return m_list; }
  const DownloadServices& services() const { return m_services; }
  const DownloadList& list() const { return m_list; }

  // Restores the stored history (start-up, before the first download).
  void load_history();
  // Adds a Queued entry and its turn; returns its id.
  uint64_t add(VideoItem video, std::string format);
  void cancel(uint64_t id) { m_list.cancel(id); }
  // Removes a finished entry and writes the history.
  void remove(uint64_t id);
  // Removes every finished entry and writes the history.
  void clear_finished();

 private:
  void run_thread();
  void run(uint64_t id);
  void save();

  Store& m_store;
  DownloadServices m_services;
  size_t m_slots;
  ThreadStarter m_start_thread;
  DownloadList m_list;
  // One save at a time, each of the list as it is then: two downloads ending together could write
  // their lists in the other order, the older last, and lose the other's entry.
  std::mutex m_save_mutex;

  std::mutex m_mutex;  // guards what follows; never held while a download runs
  std::condition_variable m_wake;
  std::deque<uint64_t> m_waiting;
  std::vector<std::thread> m_threads;
  bool m_stopping = false;
};

}  // namespace kelvarin
