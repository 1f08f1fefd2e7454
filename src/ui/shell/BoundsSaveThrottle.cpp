/*
 * Limits how often a save callback runs by measuring the time since the last save, and hands the
 * caller a delay for the trailing save instead of running a timer itself.
 */
#include "ui/shell/BoundsSaveThrottle.h"

#include <utility>

namespace kelvarin::shell {

BoundsSaveThrottle::BoundsSaveThrottle(const Clock& clock, std::function<void()> save)
    : m_clock(clock), m_save(std::move(save)), m_last_save(clock.steady_now()) {}

std::optional<std::chrono::milliseconds> BoundsSaveThrottle::on_bounds_changed() {
  const auto now = m_clock.steady_now();
  const auto elapsed = now > m_last_save ? std::chrono::duration_cast<std::chrono::milliseconds>(now - m_last_save)
                                         : std::chrono::milliseconds(0);
  if (elapsed > kInterval) {
    save_now();
    return std::nullopt;
  }
  if (m_owed) return std::nullopt;
  // With the last save 200 ms ago, the caller gets 500 - 200 + 1 = 301 ms.
  m_owed = true;
  // One past the interval, so the trailing save lands "more than 500 ms" after the last one.
  return kInterval - elapsed + std::chrono::milliseconds(1);
}

void BoundsSaveThrottle::on_timer() {
  if (m_owed) save_now();
}

void BoundsSaveThrottle::save_now() {
  // Clearing the flag here makes a timer still pending after an immediate save do nothing.
  m_owed = false;
  m_last_save = m_clock.steady_now();
  if (m_save) m_save();
}

}  // namespace kelvarin::shell
