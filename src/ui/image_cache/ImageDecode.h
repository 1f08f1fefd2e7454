#pragma once
// Decoding of remote images for the image cache, with fixed limits: a still image is scaled down
// to fit 1280 × 720; an animated GIF or WebP keeps at most 150 frames (every second one when there
// are more than 40), scaled to fit 240 × 240 and a 6 MiB budget over all kept frames. The scale of
// an animation is decided from its first frame and each kept frame is scaled as soon as it is
// decoded; dropped frames are released at once, and an animation whose frames would hold more than
// 64 MiB while decoding is shown as its still first image instead. Frames are BGRA in memory
// (QImage::Format_ARGB32_Premultiplied, or Format_RGB32 for opaque images, whose alpha byte is 255)
// with their display delay.
//
// Only the raster formats images come in are decoded, told by their leading bytes: JPEG, PNG, GIF,
// WebP and, where Qt has its reader, AVIF. Anything else, SVG above all (it may draw local files or
// wait on a named pipe it names), fails with "unsupported image format" unread.
//
// Before anything is decoded, the size the image declares is read from its bytes (its header; for
// an animation the canvas its frames are composed on) without asking any image reader, since
// Qt's WebP reader builds the whole canvas when asked for the size, and checked: more than 16
// megapixels (or a side above 16384) is refused, and an animation whose canvas has more than 4 megapixels is shown as
// its still first image. What the decoding may then hold (from that size, the format's own working
// copies included) is reserved from one DecodeBudget shared by every decoder of the process, so the
// image workers together never hold more than it however large the images they get at once.
//
// Thread safety: the functions may run on any thread (the image workers call them).

#include "core/Result.h"

#include <QImage>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin::ui {

struct ImageFrame {
  QImage image;
  uint32_t delay_num = 0;  // display delay in milliseconds as a fraction; 0/1 for a still image
  uint32_t delay_den = 1;
};

struct RenderImage {
  std::vector<ImageFrame> frames;  // at least one
  int width() const { return frames.empty() ? 0 : frames.front().image.width(); }
  int height() const { return frames.empty() ? 0 : frames.front().image.height(); }
  // 4 × width × height × frames, from the first frame.
  uint64_t bytes() const;
};

using RenderImagePtr = std::shared_ptr<const RenderImage>;

struct DecodeLimits {
  int still_width = 1280, still_height = 720;
  int animated_box = 240;
  uint64_t animation_budget = 6'291'456;
  int max_frames = 150;
  int halve_above = 40;
  uint64_t gif_memory_limit = 50'000'000;
  uint64_t held_frames_limit = 64ull << 20;
  int allocation_limit_mb = 512;
  // The declared size: larger images are refused unread.
  uint64_t max_pixels = 4096ull * 4096;
  int max_side = 16384;
  // An animation whose canvas is larger is decoded as its first frame alone.
  uint64_t max_animated_pixels = 2048ull * 2048;
};

// The memory all image decoders of the process may hold at once. A decode reserves what it may
// need before it starts and gives it back when it ends; a reservation waits while others hold too
// much, and reservations are served in the order they were asked for.
class DecodeBudget {
 public:
  explicit DecodeBudget(uint64_t bytes) : m_capacity(bytes) {}
  DecodeBudget(const DecodeBudget&) = delete;
  DecodeBudget& operator=(const DecodeBudget&) = delete;

  // Bytes held until it goes.
  class Hold {
   public:
    Hold(Hold&& other) noexcept : m_budget(std::exchange(other.m_budget, nullptr)), m_bytes(other.m_bytes) {}
    Hold& operator=(Hold&&) = delete;
    ~Hold();

   private:
    friend class DecodeBudget;
    Hold(DecodeBudget* budget, uint64_t bytes) : m_budget(budget), m_bytes(bytes) {}
    DecodeBudget* m_budget;
    uint64_t m_bytes;
  };

  // Waits until `bytes` are free and holds them; none when they exceed the whole budget.
  std::optional<Hold> reserve(uint64_t bytes);

  uint64_t capacity() const { return m_capacity; }
  // The most held at once so far, and the reservations waiting now (tests).
  uint64_t peak() const;
  size_t waiting() const;

  // The image workers' budget: 256 MiB.
  static DecodeBudget& shared();

 private:
  void release(uint64_t bytes);

  const uint64_t m_capacity;
  mutable std::mutex m_mutex;
  std::condition_variable m_freed;
  uint64_t m_held = 0;
  uint64_t m_peak = 0;
  uint64_t m_next_ticket = 0;
  uint64_t m_serving = 0;
};

// Decodes fetched bytes (the still path for anything that is not an animated GIF or WebP; a GIF or
// WebP shown as a still decodes its first frame alone), within the budget.
Result<RenderImagePtr> decode_image_bytes(const std::string& bytes, const DecodeLimits& limits = {},
                                          DecodeBudget& budget = DecodeBudget::shared());

// Fetches the URL through the HTTP layer (the service's image hosts on the current endpoints) and
// decodes it. Fetch errors come back unchanged.
Result<RenderImagePtr> decode_thumbnail(std::string_view url);

// The size a still image of w × h is scaled to (unchanged when it fits 1280 × 720).
std::pair<int, int> still_target_size(int w, int h, const DecodeLimits& limits = {});

}  // namespace kelvarin::ui
