/*
 * Runs downloads on a small set of threads that take ids from m_waiting, while the entries
 * themselves live in m_list. Adding a download appends the entry, queues its id and may start a
 * thread; run then carries the entry to Done, Failed or Cancelled, and save writes the history.
 * The waiting ids, the threads and the stop flag share m_mutex, which is released before a
 * download or a save begins.
 */
#include "downloads/DownloadQueue.h"

#include "core/Log.h"
#include "downloads/DownloadHistory.h"
#include "platform/Platform.h"
#include "store/Store.h"

#include <fmt/format.h>

#include <system_error>

namespace kelvarin {

// Zero slots count as one, because add starts a thread only while there are fewer than m_slots and
// nothing would ever take a turn otherwise.
DownloadQueue::DownloadQueue(Store& store, DownloadServices services, size_t slots, ThreadStarter start_thread)
    : m_store(store),
      m_services(std::move(services)),
      m_slots(slots == 0 ? 1 : slots),
      m_start_thread(start_thread ? std::move(start_thread)
                                  : [](std::function<void()> f) { return std::thread(std::move(f)); }) {}

DownloadQueue::~DownloadQueue() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  // The running workers' flags are raised before the joins below, which would otherwise wait for
  // those downloads to run to their end.
  m_list.cancel_all();
  m_wake.notify_all();
  for (std::thread& t : m_threads) t.join();
}

void DownloadQueue::load_history() { load_download_history(m_list, m_store); }

uint64_t DownloadQueue::add(VideoItem video, std::string format) {
  const uint64_t id = m_list.add(std::move(video), std::move(format));
  std::string refused;
  {
    std::lock_guard lock(m_mutex);
    m_waiting.push_back(id);
    // Threads grow with the adds, up to the limit: with 3 slots the first three downloads each
    // start one and a fourth only queues its id.
    if (m_threads.size() < m_slots) {
      try {
        m_threads.push_back(m_start_thread([this] { run_thread(); }));
      } catch (const std::system_error& e) {
        // The threads there take it in turn; without any, nothing would.
        if (m_threads.empty()) {
          // The lock is still held since the push, so the last id is the one just added.
          m_waiting.pop_back();
          refused = e.what();
        }
      }
    }
  }
  if (!refused.empty()) {
    m_list.start(id);
    m_list.finish(id, DownloadState::Failed, fmt::format("could not start a download thread: {}", refused));
    save();
    return id;
  }
  m_wake.notify_one();
  return id;
}

void DownloadQueue::remove(uint64_t id) {
  m_list.remove(id);
  save();
}

void DownloadQueue::clear_finished() {
  m_list.clear_finished();
  save();
}

void DownloadQueue::run_thread() {
  platform::set_current_thread_name("download");
  for (;;) {
    uint64_t id;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
      // Stopping is looked at before the queue, so ids still waiting are left unstarted when the
      // program ends.
      if (m_stopping) return;
      id = m_waiting.front();
      m_waiting.pop_front();
    }
    run(id);
  }
}

void DownloadQueue::run(uint64_t id) {
  // Cancelled while it waited: the entry is Cancelled already and its turn is skipped.
  if (!m_list.start(id)) return;
  // A copy of the entry, so the worker reads it without the list's lock; the cancel flag in it is
  // still the shared one.
  std::optional<Download> entry = m_list.find(id);
  if (!entry) return;
  const std::shared_ptr<std::atomic<bool>> cancel = entry->cancel;
  auto progress = [this, id](float fraction, const std::string& status) { m_list.report(id, fraction, status); };
  Result<std::string> saved = download_worker(*entry, *cancel, progress, m_services);
  // Success is judged before the flag: a download that completed although it was cancelled
  // meanwhile ends as Done and is kept.
  if (saved.ok()) {
    std::string path = std::move(saved).value();
    if (auto found = find_download_by_id(platform::path_from_utf8(path), entry->video.id))
      path = platform::path_to_utf8(*found);
    m_list.finish(id, DownloadState::Done, std::move(path));
  } else if (cancel->load()) {
    m_list.finish(id, DownloadState::Cancelled);
    return;  // a cancelled download is not kept
  } else {
    // The list shows the reason as a sentence; the error as it came is kept here.
    const std::string error = saved.error().to_string();
    log_warning("downloads", fmt::format("the download of {} ({}) failed: {}", entry->video.id, entry->format, error));
    m_list.finish(id, DownloadState::Failed, error);
  }
  save();
}

void DownloadQueue::save() {
  std::lock_guard lock(m_save_mutex);
  if (Status saved = save_download_history(m_list, m_store); !saved.ok())
    log_warning("downloads", fmt::format("the download history could not be saved: {}", saved.error().to_string()));
}

}  // namespace kelvarin
