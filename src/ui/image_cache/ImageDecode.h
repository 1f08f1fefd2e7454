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
// Thread safety: the functions may run on any thread (the image workers call them).

#include "core/Result.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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
};

// Decodes fetched bytes (the still path for anything that is not an animated GIF or WebP).
Result<RenderImagePtr> decode_image_bytes(const std::string& bytes, const DecodeLimits& limits = {});

// Fetches the URL through the HTTP layer and decodes it. Fetch errors come back unchanged.
Result<RenderImagePtr> decode_thumbnail(std::string_view url);

// The size a still image of w × h is scaled to (unchanged when it fits 1280 × 720).
std::pair<int, int> still_target_size(int w, int h, const DecodeLimits& limits = {});

}  // namespace kelvarin::ui
