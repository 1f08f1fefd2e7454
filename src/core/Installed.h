#pragma once
// The process's own instance of a service, installed for a scope. Only the settings holder is
// installed (settings/SettingsHolder.h: the composition root, app/, installs the program's; a test
// installs its own), for the interface's readers of current_settings() and the texts' language;
// every other service is handed to whoever uses it. Used by settings/ and app/ alone, and without a
// fallback: a facade reached with nothing installed says so and ends the process.
//
// Thread safety: installed<T>() may be called from any thread. Installing is meant for start-up and
// tests: install before starting the threads that read it, and let the object outlive them.

#include <atomic>

namespace kelvarin {

namespace detail {
template <typename T>
std::atomic<T*>& installed_slot() {
  static std::atomic<T*> slot{nullptr};
  return slot;
}
}  // namespace detail

// The installed instance of T, or null.
template <typename T>
T* installed() {
  return detail::installed_slot<T>().load(std::memory_order_acquire);
}

// Makes `value` the installed T while this object lives, then puts the previous one back.
template <typename T>
class ScopedInstall {
 public:
  explicit ScopedInstall(T& value)
      : m_previous(detail::installed_slot<T>().exchange(&value, std::memory_order_acq_rel)) {}
  ~ScopedInstall() { detail::installed_slot<T>().store(m_previous, std::memory_order_release); }
  ScopedInstall(const ScopedInstall&) = delete;
  ScopedInstall& operator=(const ScopedInstall&) = delete;

 private:
  T* m_previous;
};

}  // namespace kelvarin
