/*
 * Carries engine events from any thread to the owner's executor in batches, and opens files with a
 * fallback between two command forms. Sends fill a queue under the mutex, and one posted drain
 * empties it into the handler.
 */
#include "player/mpv/Engine.h"

#include <utility>

namespace kelvarin::player {

std::shared_ptr<EngineEventChannel> EngineEventChannel::create(Executor& executor, Handler handler) {
  std::shared_ptr<EngineEventChannel> channel(new EngineEventChannel(executor, std::move(handler)));
  channel->m_self = channel;
  return channel;
}

void EngineEventChannel::send(EngineEvent event) {
  // Posted under the lock: once close() has returned, no send reaches the executor, which its owner
  // may then end.
  std::lock_guard lock(m_mutex);
  if (m_closed) return;
  m_queue.push_back(std::move(event));
  if (std::exchange(m_drain_posted, true)) return;
  // The task holds only a weak reference, so a pending drain does not keep the channel alive.
  m_executor.post([weak = m_self] {
    if (auto self = weak.lock()) self->drain();
  });
}

void EngineEventChannel::drain() {
  Batch batch;
  {
    std::lock_guard lock(m_mutex);
    // Cleared under the same lock as the swap, so an event sent while the handler runs posts a new
    // drain.
    m_drain_posted = false;
    if (m_closed) return;
    batch.swap(m_queue);
  }
  // Called without the lock, so the handler may itself send or close.
  if (!batch.empty()) m_handler(std::move(batch));
}

void EngineEventChannel::close() {
  std::lock_guard lock(m_mutex);
  m_closed = true;
  m_queue.clear();
}

bool EngineEventChannel::closed() const {
  std::lock_guard lock(m_mutex);
  return m_closed;
}

Status load_file(Engine& engine, const std::string& url, const std::string& options, uint64_t token) {
  if (!engine.refuses_loadfile_index.load()) {
    if (engine.command({"loadfile", url, "replace", "-1", options}, token).ok()) return {};
    engine.refuses_loadfile_index = true;
  }
  return engine.command({"loadfile", url, "replace", options}, token);
}

}  // namespace kelvarin::player
