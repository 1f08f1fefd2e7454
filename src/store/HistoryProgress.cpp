// The history-progress writer.
#include "store/History.h"

#include "platform/Platform.h"
#include "store/Store.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace kelvarin {

namespace {

// Carries playback positions from their senders to the store through one queue, which a single
// thread empties in the order it was filled. save() queues an update under the mutex; a sender
// that waits keeps a future whose promise travels with the update. Once the thread is gone or the
// owner is closing, saves skip the queue and write directly. Detached writes share ownership of
// the state but hold the store only by reference, so the destructor joins the thread and then
// waits until no detached write is left.
struct ProgressUpdate {
  std::string video_id;
  double progress = 0;
  double duration = 0;
  std::optional<std::promise<void>> ack;  // present when the sender waits for the write
};

void name_this_thread() { platform::set_current_thread_name("history-progress"); }

}  // namespace

struct HistoryProgressWriter::Shared {
  Shared(Store& s, std::chrono::milliseconds timeout) : store(s), ack_timeout(timeout) {}

  Store& store;
  const std::chrono::milliseconds ack_timeout;

  std::mutex mutex;  // guards the channel below
  std::condition_variable wake;
  std::deque<ProgressUpdate> queue;
  // While closing is set, run() still empties the queue before it returns; receiver_gone makes it
  // return at once.
  bool closing = false;        // the owner is ending: finish what was sent
  bool receiver_gone = false;  // no thread takes updates any more
  std::thread thread;

  std::mutex direct_mutex;  // guards `direct`
  std::condition_variable direct_done;
  int direct = 0;  // direct writes still running on detached threads

  // The writer never fails its senders: a failed write is logged.
  void write(std::string_view video_id, double progress, double duration) {
    if (auto st = store.update_history_progress(video_id, progress, duration); !st) {
      report_store_fault("save_playback_progress", st.error());
    }
  }

  void run() {
    name_this_thread();
    for (;;) {
      ProgressUpdate u;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return !queue.empty() || closing || receiver_gone; });
        // With closing set and two updates queued, both are written before the queue is found
        // empty and the loop ends.
        if (receiver_gone || queue.empty()) return;
        // Taken out under the lock but written after it is released, so senders can queue more
        // while the store is busy.
        u = std::move(queue.front());
        queue.pop_front();
      }
      write(u.video_id, u.progress, u.duration);
      // Set after a failed write too: the sender learns that the write was tried, not that it
      // succeeded.
      if (u.ack) u.ack->set_value();
    }
  }

  void write_directly(std::shared_ptr<Shared> self, std::string video_id, double progress, double duration, bool wait) {
    if (wait) {
      write(video_id, progress, duration);
      return;
    }
    {
      std::lock_guard lock(direct_mutex);
      // Counted before the thread starts, so the destructor cannot find zero while a write is
      // about to begin.
      ++direct;
    }
    auto finish = [self] {
      std::lock_guard lock(self->direct_mutex);
      --self->direct;
      self->direct_done.notify_all();
    };
    try {
      std::thread([self, finish, id = std::move(video_id), progress, duration] {
        self->write(id, progress, duration);
        finish();
      }).detach();
    } catch (const std::system_error&) {
      write(video_id, progress, duration);
      finish();
    }
  }
};

HistoryProgressWriter::HistoryProgressWriter(Store& store, std::chrono::milliseconds ack_timeout)
    : m_shared(std::make_shared<Shared>(store, ack_timeout)) {
  try {
    // The raw pointer is enough here: the destructor joins this thread before m_shared is
    // released.
    m_shared->thread = std::thread([shared = m_shared.get()] { shared->run(); });
  } catch (const std::system_error&) {
    m_shared->receiver_gone = true;  // every save is then written directly
  }
}

HistoryProgressWriter::~HistoryProgressWriter() {
  {
    std::lock_guard lock(m_shared->mutex);
    m_shared->closing = true;
  }
  m_shared->wake.notify_all();
  if (m_shared->thread.joinable()) m_shared->thread.join();
  std::unique_lock lock(m_shared->direct_mutex);
  m_shared->direct_done.wait(lock, [&] { return m_shared->direct == 0; });
}

void HistoryProgressWriter::stop_thread() {
  {
    std::lock_guard lock(m_shared->mutex);
    m_shared->receiver_gone = true;
    // Destroying a promise makes its future ready with an error; save() only waits and never calls
    // get(), so nothing is thrown there.
    m_shared->queue.clear();  // their senders stop waiting: the acknowledgements are gone
  }
  m_shared->wake.notify_all();
  // After this join the thread is no longer joinable, so the destructor skips its own.
  if (m_shared->thread.joinable()) m_shared->thread.join();
}

void HistoryProgressWriter::save(std::string_view video_id, double position, double duration, bool wait) {
  std::optional<std::future<void>> acked;
  bool sent = false;
  {
    std::lock_guard lock(m_shared->mutex);
    if (!m_shared->receiver_gone && !m_shared->closing) {
      ProgressUpdate u{std::string(video_id), position, duration, std::nullopt};
      // The future is taken before the update moves into the queue, where the writer thread may
      // take it at any moment.
      if (wait) acked = u.ack.emplace().get_future();
      m_shared->queue.push_back(std::move(u));
      sent = true;
    }
  }
  if (sent) {
    m_shared->wake.notify_one();
    // Waits with the mutex released, since run() needs it to take the update. A time-out does not
    // withdraw the update: it stays queued and is written later.
    if (acked) acked->wait_for(m_shared->ack_timeout);  // a time-out or a dropped update ends the wait
    return;
  }
  m_shared->write_directly(m_shared, std::string(video_id), position, duration, wait);
}

std::function<void(std::string_view video_id, double position, double duration, bool wait)> progress_saver(
    Store& store) {
  // std::function needs a copyable target and the writer cannot be copied, so the copies share
  // one.
  auto writer = std::make_shared<HistoryProgressWriter>(store);
  return [writer](std::string_view video_id, double position, double duration, bool wait) {
    writer->save(video_id, position, duration, wait);
  };
}

}  // namespace kelvarin
