#pragma once
// Wall and monotonic time behind one interface, so tests can set the time.
//
// Thread safety: every Clock may be read from any thread. ManualClock's setters may race with
// readers only through its atomics, so tests can move time while workers read it.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace kelvarin {

class Clock {
 public:
  virtual ~Clock() = default;
  // Wall time.
  virtual std::chrono::system_clock::time_point wall_now() const = 0;
  // Monotonic time, for time-outs and intervals.
  virtual std::chrono::steady_clock::time_point steady_now() const = 0;

  // Whole seconds since 1970-01-01 00:00 UTC; 0 for a clock set before 1970.
  int64_t unix_seconds() const {
    auto s = std::chrono::duration_cast<std::chrono::seconds>(wall_now().time_since_epoch()).count();
    return s < 0 ? 0 : s;
  }
  // Milliseconds since 1970, 0 before.
  int64_t unix_millis() const {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wall_now().time_since_epoch()).count();
    return ms < 0 ? 0 : ms;
  }
};

// The real clocks.
class SystemClock final : public Clock {
 public:
  std::chrono::system_clock::time_point wall_now() const override { return std::chrono::system_clock::now(); }
  std::chrono::steady_clock::time_point steady_now() const override { return std::chrono::steady_clock::now(); }
};

// The process's system clock; never destroyed.
inline const Clock& system_clock() {
  static const SystemClock* clock = new SystemClock();
  return *clock;
}

// A clock that moves only when told to. Starts at the given Unix second.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(int64_t unix_seconds = 1'700'000'000) : m_wall_ms(unix_seconds * 1000) {}

  std::chrono::system_clock::time_point wall_now() const override {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(m_wall_ms.load()));
  }
  std::chrono::steady_clock::time_point steady_now() const override {
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(m_steady_ms.load()));
  }

  void set_unix_seconds(int64_t s) { m_wall_ms = s * 1000; }
  // Moves both clocks forward.
  void advance(std::chrono::milliseconds d) {
    m_wall_ms += d.count();
    m_steady_ms += d.count();
  }

 private:
  std::atomic<int64_t> m_wall_ms;
  std::atomic<int64_t> m_steady_ms{1'000'000};
};

}  // namespace kelvarin
