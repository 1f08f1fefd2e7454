#pragma once
// A program a benchmark starts and reads: its error stream is gathered as it comes, and the
// benchmark waits for a text on it (a timing mark, "playing"). The program is ended, with what it
// started, when the object goes.

#include "platform/Platform.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin::bench {

class WatchedChild {
 public:
  // Null when the program could not be started.
  static std::unique_ptr<WatchedChild> spawn(const platform::SpawnOptions& options) {
    std::unique_ptr<WatchedChild> child(new WatchedChild());
    WatchedChild* self = child.get();
    auto process = platform::spawn_process(options, {}, [self](std::string_view chunk) {
      std::lock_guard lock(self->m_mutex);
      self->m_err.append(chunk);
      self->m_arrived.notify_all();
    });
    if (!process) return nullptr;
    child->m_process = std::move(process).value();
    return child;
  }

  ~WatchedChild() {
    if (!m_process) return;
    m_process->kill_tree();
    m_process->wait();
  }
  WatchedChild(const WatchedChild&) = delete;
  WatchedChild& operator=(const WatchedChild&) = delete;

  // Waits until the error stream holds `text`, for at most `limit`; the error stream so far, or
  // none when the text did not come in time.
  std::optional<std::string> wait_for(std::string_view text, std::chrono::milliseconds limit) {
    std::unique_lock lock(m_mutex);
    if (!m_arrived.wait_for(lock, limit, [&] { return m_err.find(text) != std::string::npos; })) return std::nullopt;
    return m_err;
  }

  // Waits until `done` holds for the error stream so far, for at most `limit`; that stream, or none.
  std::optional<std::string> wait_until(const std::function<bool(const std::string&)>& done,
                                        std::chrono::milliseconds limit) {
    std::unique_lock lock(m_mutex);
    if (!m_arrived.wait_for(lock, limit, [&] { return done(m_err); })) return std::nullopt;
    return m_err;
  }

  // The error stream so far.
  std::string errors() {
    std::lock_guard lock(m_mutex);
    return m_err;
  }

  uint32_t pid() const { return m_process->pid(); }

 private:
  WatchedChild() = default;

  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::string m_err;
  // Last: ended (and its reader done) before the members its reader writes go.
  std::unique_ptr<platform::Process> m_process;
};

}  // namespace kelvarin::bench
