/*
 * Delays prefetches on a timer and then hands them to a worker lane; a waiting prefetch is dropped
 * when a counter no longer has the value it had at the start. Branding lookups go to the card lane
 * without a delay.
 */
#include "ui/kit/CardJobs.h"

#include "ui/kit/QtWorker.h"

namespace kelvarin::ui {

HoverPrefetch::HoverPrefetch(Timer& timer, Worker& lane, std::function<void(const std::string&)> resolve)
    : m_timer(timer), m_lane(lane), m_resolve(std::move(resolve)) {}

void HoverPrefetch::hovered(std::string video_id) {
  // Hover A takes 1 and hover B takes 2, so A's timer finds 2 and does nothing.
  const uint64_t n = ++m_generation;
  m_timer.post_after(kHoverPrefetchDelay, [this, n, id = std::move(video_id)] {
    if (m_generation.load() != n) return;  // another card was hovered since, or cancel()
    if (m_resolve) m_lane.run([resolve = m_resolve, id] { resolve(id); });
  });
}

void HoverPrefetch::delayed(std::string video_id) {
  m_timer.post_after(kDelayedPrefetch, [this, cancels = m_cancels.load(), id = std::move(video_id)] {
    // Compares only the cancel count, so later hovers leave this prefetch waiting.
    if (m_cancels.load() != cancels) return;
    if (m_resolve) m_lane.run([resolve = m_resolve, id] { resolve(id); });
  });
}

void HoverPrefetch::cancel() {
  ++m_generation;
  ++m_cancels;
}

void request_branding(QObject* card, Executor& ui, std::string video_id,
                      std::function<std::optional<Branding>(std::string)> lookup,
                      std::function<void(std::optional<Branding>)> apply) {
  run_on_lane(
      card_lane(), card, ui, [lookup = std::move(lookup), id = std::move(video_id)]() mutable { return lookup(id); },
      std::move(apply));
}

}  // namespace kelvarin::ui
