#pragma once
// The jobs that cards start, bounded by the card lane (four at a time) instead of a thread each: a
// Home page of unknown videos asks for one DeArrow lookup per card in one frame, and every hover used
// to start a sleeping thread.
//
// - Hover prefetch: hovering a card starts a 400 ms timer (not a thread); only when no other hover
//   started meanwhile are the card's streams resolved into the stream cache, on the lane.
// - Delayed prefetch: 8 seconds after the watch page got its next video, that video's streams are
//   resolved on the lane, whatever plays by then.
// - Branding: request_branding() looks a video up with DeArrow on the lane and hands the result to
//   the card on the UI thread while the card exists.
//
// Thread safety: UI thread, except that `resolve` and `lookup` run on lane threads.

#include "api/services/DeArrow.h"
#include "core/Executor.h"
#include "core/Worker.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kelvarin::ui {

inline constexpr std::chrono::milliseconds kHoverPrefetchDelay{400};
inline constexpr std::chrono::milliseconds kDelayedPrefetch{8000};

class HoverPrefetch {
 public:
  // `resolve` fills the stream cache for a video; unset: the prefetches do nothing.
  HoverPrefetch(Timer& timer, Worker& lane, std::function<void(const std::string&)> resolve = {});
  // The program's resolve, set once its services are there (UI thread; later prefetches use it).
  void set_resolve(std::function<void(const std::string&)> resolve) { m_resolve = std::move(resolve); }

  // prefetch_streams_debounced: the pointer started hovering a card.
  void hovered(std::string video_id);
  // delayed_prefetch: the watch page's next video.
  void delayed(std::string video_id);
  // Forgets every prefetch whose time has not come yet (the interface is going away).
  void cancel();

  uint64_t generation() const { return m_generation.load(); }

 private:
  Timer& m_timer;
  Worker& m_lane;
  std::function<void(const std::string&)> m_resolve;
  std::atomic<uint64_t> m_generation{0};
  std::atomic<uint64_t> m_cancels{0};
};

// A card's DeArrow lookup (`lookup`, given the video's id) on the card lane; `apply` runs on the UI
// thread (through `ui`) while `card` lives.
void request_branding(QObject* card, Executor& ui, std::string video_id,
                      std::function<std::optional<Branding>(std::string)> lookup,
                      std::function<void(std::optional<Branding>)> apply);

}  // namespace kelvarin::ui
