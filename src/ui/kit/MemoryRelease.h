#pragma once
// Hands the allocator's free memory back to the system after the interface let much go: a page
// released by a navigation, with the images the cache trims after it, or the window minimised.
// Requests coming close together make one release: the first starts a wait of `delay`, those
// arriving meanwhile join it, and then the release runs once on the worker (it takes milliseconds
// and holds the heaps' locks in turn, so never on the UI thread).
//
// Thread safety: UI thread only; the release runs on a worker thread.

#include "core/Worker.h"

#include <chrono>
#include <functional>
#include <memory>

namespace kelvarin::ui {

// After a navigation the image cache trims 1.5 s later; the release follows that.
inline constexpr std::chrono::milliseconds kMemoryReleaseDelay{2000};

class MemoryRelease {
 public:
  // `release`: platform::release_free_memory unless given.
  MemoryRelease(Timer& timer, Worker& worker, std::function<void()> release = {},
                std::chrono::milliseconds delay = kMemoryReleaseDelay);
  ~MemoryRelease();
  MemoryRelease(const MemoryRelease&) = delete;
  MemoryRelease& operator=(const MemoryRelease&) = delete;

  void request();

 private:
  struct State {
    bool waiting = false;
  };
  Timer& m_timer;
  Worker& m_worker;
  std::function<void()> m_release;
  std::chrono::milliseconds m_delay;
  std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace kelvarin::ui
