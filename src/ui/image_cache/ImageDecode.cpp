#include "ui/image_cache/ImageDecode.h"

#include "api/http/Http.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace kelvarin::ui {

namespace {

enum class Kind { Gif, Webp, Other };

Kind sniff(const std::string& b) {
  if (b.size() >= 6 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0)) return Kind::Gif;
  if (b.size() >= 12 && b.compare(0, 4, "RIFF") == 0 && b.compare(8, 4, "WEBP") == 0) return Kind::Webp;
  return Kind::Other;
}

void set_allocation_limit(int mb) {
  static std::once_flag once;
  std::call_once(once, [mb] { QImageReader::setAllocationLimit(mb); });
}

// Opaque images stay RGB32 (the same BGRA bytes with alpha 255); others become premultiplied ARGB32.
QImage to_bgra(QImage image) {
  if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32)
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
  return image;
}

Result<RenderImagePtr> decode_still(const std::string& bytes, const DecodeLimits& limits) {
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);  // the format comes from the content
  QImage image = reader.read();
  if (image.isNull()) return Error(reader.errorString().toStdString());
  const auto [w, h] = still_target_size(image.width(), image.height(), limits);
  if (w != image.width() || h != image.height())
    image = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  auto out = std::make_shared<RenderImage>();
  out->frames.push_back({to_bgra(std::move(image)), 0, 1});
  return RenderImagePtr(std::move(out));
}

// The animated path; none means "decode it as a still image instead".
std::shared_ptr<RenderImage> decode_animation(const std::string& bytes, Kind kind, const DecodeLimits& limits) {
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, kind == Kind::Gif ? "gif" : "webp");
  if (!reader.canRead() || !reader.supportsAnimation()) return nullptr;
  const int count = std::min(reader.imageCount(), limits.max_frames);
  if (count < 2) return nullptr;
  const QSize canvas = reader.size();
  const uint64_t canvas_bytes = 4ull * static_cast<uint64_t>(std::max(canvas.width(), 0)) *
                                static_cast<uint64_t>(std::max(canvas.height(), 0));
  if (kind == Kind::Gif && canvas_bytes > limits.gif_memory_limit) return nullptr;

  const int step = count > limits.halve_above ? 2 : 1;
  const int kept = (count + step - 1) / step;
  auto out = std::make_shared<RenderImage>();
  out->frames.reserve(static_cast<size_t>(kept));
  float scale = 1.0f;
  uint64_t held = 0;
  for (int i = 0; i < count; ++i) {
    QImage frame = reader.read();
    if (frame.isNull()) return nullptr;
    const uint64_t frame_bytes = 4ull * static_cast<uint64_t>(frame.width()) * static_cast<uint64_t>(frame.height());
    if (held + frame_bytes > limits.held_frames_limit) return nullptr;
    if (i == 0) {
      const float w = frame.width() > 0 ? static_cast<float>(frame.width()) : 1.0f;
      const float h = frame.height() > 0 ? static_cast<float>(frame.height()) : 1.0f;
      const float box = static_cast<float>(limits.animated_box);
      scale = std::min({box / w, box / h,
                        std::sqrt(static_cast<float>(limits.animation_budget) / (4.0f * w * h * static_cast<float>(kept))),
                        1.0f});
    }
    const int delay = reader.nextImageDelay();
    if (i % step != 0) continue;  // dropped at once
    uint32_t num = delay <= 10 ? 100u : static_cast<uint32_t>(delay);
    num *= static_cast<uint32_t>(step);
    if (scale < 1.0f) {
      const int w = std::max(1, static_cast<int>(static_cast<float>(frame.width()) * scale));
      const int h = std::max(1, static_cast<int>(static_cast<float>(frame.height()) * scale));
      frame = frame.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    frame = to_bgra(std::move(frame));
    held += 4ull * static_cast<uint64_t>(frame.width()) * static_cast<uint64_t>(frame.height());
    out->frames.push_back({std::move(frame), num, 1});
  }
  if (out->frames.size() < 2) return nullptr;
  return out;
}

}  // namespace

uint64_t RenderImage::bytes() const {
  if (frames.empty()) return 0;
  const auto w = static_cast<uint64_t>(std::max(width(), 0));
  const auto h = static_cast<uint64_t>(std::max(height(), 0));
  return 4 * w * h * frames.size();
}

std::pair<int, int> still_target_size(int w, int h, const DecodeLimits& limits) {
  if (w <= limits.still_width && h <= limits.still_height) return {w, h};
  const float scale = std::min(static_cast<float>(limits.still_width) / static_cast<float>(w),
                               static_cast<float>(limits.still_height) / static_cast<float>(h));
  const int nw = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * scale)));
  const int nh = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * scale)));
  return {nw, nh};
}

Result<RenderImagePtr> decode_image_bytes(const std::string& bytes, const DecodeLimits& limits) {
  set_allocation_limit(limits.allocation_limit_mb);
  const Kind kind = sniff(bytes);
  if (kind != Kind::Other)
    if (auto animated = decode_animation(bytes, kind, limits)) return RenderImagePtr(std::move(animated));
  return decode_still(bytes, limits);
}

Result<RenderImagePtr> decode_thumbnail(std::string_view url) {
  auto bytes = http_get_bytes(url);
  if (!bytes.ok()) return std::move(bytes).error();
  return decode_image_bytes(*bytes);
}

}  // namespace kelvarin::ui
