#pragma once
// The writer thread that applies the player's position updates to the watch history (store/Store.h
// holds every operation on the history itself). The writes obey the history setting (nothing is
// recorded while it is off).
// Any thread, the UI thread included, unless a comment says otherwise.

#include "core/Result.h"
#include "store/Records.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

class Store;

inline constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

// `text` lower-cased by the full Unicode mapping of the root locale.
std::string lower_case_full(std::string_view text);

// The thread named "history-progress": applies position updates to a store one at a time, in the
// order they were sent, so a save does not block its sender unless it asks to wait.
class HistoryProgressWriter {
 public:
  // Starts the thread. `store` must outlive this object. `ack_timeout` bounds a waiting save.
  explicit HistoryProgressWriter(Store& store, std::chrono::milliseconds ack_timeout = std::chrono::seconds(5));
  // Lets the thread apply what was already sent, then ends it; also waits for direct writes.
  ~HistoryProgressWriter();
  HistoryProgressWriter(const HistoryProgressWriter&) = delete;
  HistoryProgressWriter& operator=(const HistoryProgressWriter&) = delete;

  // Sends one update. With `wait`, returns once it has been written, or after the time-out. When
  // the thread is gone, the update is written directly: on the calling thread with `wait`, else on
  // a detached thread so the caller never blocks on the store. Never fails. Any thread.
  void save(std::string_view video_id, double position, double duration, bool wait);

  // Ends the thread as if it had died: later saves are written directly. For tests.
  void stop_thread();

 private:
  struct Shared;
  std::shared_ptr<Shared> m_shared;
};

// The player's progress save: a writer of its own over `store` (which must outlive the function and
// its copies), ended with the last copy.
std::function<void(std::string_view video_id, double position, double duration, bool wait)> progress_saver(
    Store& store);

}  // namespace kelvarin
