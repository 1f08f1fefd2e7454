/*
 * Runs a pool of detached threads that take requests from one queue, fetch each image without
 * holding the lock and hand the result to the request's reply. The pool object and its threads
 * share one State, whose mutex guards everything in it but the fetch function, which is set before
 * the first thread starts and may be called by several workers at once.
 */
#include "ui/image_cache/ImageWorkers.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace kelvarin::ui {

struct ImageWorkers::State {
  ImageFetch fetch;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<ImageRequest> queue;
  size_t workers = 0;
  bool closing = false;
  uint64_t fetched = 0;
  uint64_t skipped = 0;
};

namespace {

void worker_main(const std::shared_ptr<ImageWorkers::State>& state) {
  for (;;) {
    // Declared outside the lock's scope, so a skipped request and its reply are destroyed after
    // the mutex is released.
    ImageRequest request;
    {
      std::unique_lock lock(state->mutex);
      state->wake.wait(lock, [&] { return state->closing || !state->queue.empty(); });
      // Closing alone does not end a worker: requests already queued are still taken, and it
      // leaves once the queue is empty.
      if (state->queue.empty()) {
        --state->workers;
        return;
      }
      request = std::move(state->queue.front());
      state->queue.pop_front();
      if (request.alive.expired()) {
        ++state->skipped;
        continue;
      }
      ++state->fetched;
    }
    Result<RenderImagePtr> result = Error("image decoding failed");
    try {
      result = state->fetch(request.url);
    } catch (...) {
      // A failed request drops its reply unanswered; the asker sees a cancelled request.
      continue;
    }
    // Checked again because the asker may have gone during the fetch.
    if (!request.alive.expired() && request.reply) request.reply(std::move(result));
  }
}

}  // namespace

ImageWorkers::ImageWorkers(size_t threads, ImageFetch fetch) : m_state(std::make_shared<State>()) {
  m_state->fetch = fetch ? std::move(fetch) : ImageFetch([](const std::string& url) { return decode_thumbnail(url); });
  for (size_t i = 0; i < threads; ++i) {
    {
      // Counted before the thread starts, so the worker's own decrement can never come first.
      std::lock_guard lock(m_state->mutex);
      ++m_state->workers;
    }
    try {
      std::thread([state = m_state] { worker_main(state); }).detach();
    } catch (const std::system_error&) {
      std::lock_guard lock(m_state->mutex);
      --m_state->workers;
      std::fputs("failed to spawn thread\n", stderr);
      // Threads already started keep serving; submit() fails only when the count is 0.
      break;
    }
  }
}

ImageWorkers::~ImageWorkers() {
  {
    std::lock_guard lock(m_state->mutex);
    // Nothing is joined here, so destruction does not wait for a running fetch.
    m_state->closing = true;
  }
  m_state->wake.notify_all();
}

Status ImageWorkers::submit(ImageRequest request) {
  {
    std::lock_guard lock(m_state->mutex);
    if (m_state->workers == 0 || m_state->closing) return Error("image workers unavailable");
    m_state->queue.push_back(std::move(request));
  }
  m_state->wake.notify_one();
  return {};
}

ImageWorkers& ImageWorkers::shared() {
  static ImageWorkers* pool = new ImageWorkers();
  return *pool;
}

uint64_t ImageWorkers::fetched() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->fetched;
}

uint64_t ImageWorkers::skipped() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->skipped;
}

}  // namespace kelvarin::ui
