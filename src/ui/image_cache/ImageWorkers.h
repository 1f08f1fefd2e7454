#pragma once
// The image workers: eight threads that fetch and decode remote images (ImageDecode.h) in the order
// they were asked for, at most eight at a time. A request whose asker has gone by the time a worker
// takes it (its `alive` reference expired: the cache entry was evicted) is skipped without a
// download. The reply is called on the worker thread; the cache posts it to the UI thread.
//
// Thread safety: submit() may be called from any thread.

#include "core/Result.h"
#include "ui/image_cache/ImageDecode.h"

#include <functional>
#include <memory>
#include <string>

namespace kelvarin::ui {

struct ImageRequest {
  std::string url;
  std::weak_ptr<const void> alive;
  std::function<void(Result<RenderImagePtr>)> reply;
};

using ImageFetch = std::function<Result<RenderImagePtr>(const std::string& url)>;

class ImageWorkers {
 public:
  // `threads` workers running `fetch` (decode_thumbnail by default); the threads live as long as the
  // pool's shared state, which outlives the pool object while a worker still runs.
  explicit ImageWorkers(size_t threads = 8, ImageFetch fetch = {});
  ~ImageWorkers();
  ImageWorkers(const ImageWorkers&) = delete;
  ImageWorkers& operator=(const ImageWorkers&) = delete;

  // Queues the request; an error ("image workers unavailable") when no worker could be started.
  Status submit(ImageRequest request);

  // The process's pool, created on first use and never destroyed.
  static ImageWorkers& shared();

  // Requests fetched so far and skipped because their asker had gone (tests and benchmarks).
  uint64_t fetched() const;
  uint64_t skipped() const;

  struct State;

 private:
  std::shared_ptr<State> m_state;
};

}  // namespace kelvarin::ui
