/*
 * Shares a decoded frame's pixels with an image, whose cleanup callback frees the heap-held
 * reference that keeps them alive.
 */
#include "ui/player/FrameSource.h"

namespace kelvarin::ui {

QImage frame_image(std::shared_ptr<const player::VideoFrame> frame) {
  if (!frame || frame->width == 0 || frame->height == 0 || frame->pixels.size() < size_t(frame->width) * frame->height)
    return {};
  // Taken before the move below, which leaves `frame` empty.
  const player::VideoFrame* f = frame.get();
  auto* keep = new std::shared_ptr<const player::VideoFrame>(std::move(frame));
  return QImage(
      f->bytes(), static_cast<int>(f->width), static_cast<int>(f->height), static_cast<qsizetype>(f->stride()),
      QImage::Format_RGB32, [](void* p) { delete static_cast<std::shared_ptr<const player::VideoFrame>*>(p); }, keep);
}

}  // namespace kelvarin::ui
