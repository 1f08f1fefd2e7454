#include "ui/image_cache/ImageDecode.h"

#include "api/http/Http.h"
#include "core/Endpoints.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

namespace kelvarin::ui {

namespace {

// The raster formats images come in, told by their leading bytes; anything else (SVG, which may
// name local files, and every other format Qt has a reader for) is never decoded.
enum class Kind { Jpeg, Png, Gif, Webp, Avif, Unknown };

// The size tests must come before the comparisons: compare() at offset 4 or 8 throws when the
// string is shorter than the offset.
Kind sniff(const std::string& b) {
  if (b.size() >= 3 && b.compare(0, 3, "\xFF\xD8\xFF") == 0) return Kind::Jpeg;
  if (b.size() >= 8 && b.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0) return Kind::Png;
  if (b.size() >= 6 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0)) return Kind::Gif;
  if (b.size() >= 12 && b.compare(0, 4, "RIFF") == 0 && b.compare(8, 4, "WEBP") == 0) return Kind::Webp;
  if (b.size() >= 12 && b.compare(4, 4, "ftyp") == 0 && (b.compare(8, 4, "avif") == 0 || b.compare(8, 4, "avis") == 0))
    return Kind::Avif;
  return Kind::Unknown;
}

const char* format_of(Kind kind) {
  switch (kind) {
    case Kind::Jpeg: return "jpeg";
    case Kind::Png: return "png";
    case Kind::Gif: return "gif";
    case Kind::Webp: return "webp";
    case Kind::Avif: return "avif";
    case Kind::Unknown: break;
  }
  // Null for Unknown makes can_decode() answer false, so no reader is ever built without a format
  // name.
  return nullptr;
}

// Whether this Qt has a reader for the format (AVIF comes with an optional plugin).
bool can_decode(Kind kind) {
  static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
  const char* format = format_of(kind);
  return format && formats.contains(QByteArray(format));
}

void set_allocation_limit(int mb) {
  // The limit is global to Qt, so the first decode sets it for the whole process; a different
  // value in later limits has no effect.
  static std::once_flag once;
  std::call_once(once, [mb] { QImageReader::setAllocationLimit(mb); });
}

// Reads big- and little-endian numbers out of the bytes; nothing past their end.
struct Bytes {
  const std::string& b;
  bool has(size_t at, size_t n) const { return at <= b.size() && n <= b.size() - at; }
  uint32_t u8(size_t at) const { return static_cast<unsigned char>(b[at]); }
  uint32_t be16(size_t at) const { return u8(at) << 8 | u8(at + 1); }
  uint32_t le16(size_t at) const { return u8(at) | u8(at + 1) << 8; }
  uint32_t le24(size_t at) const { return le16(at) | u8(at + 2) << 16; }
  uint32_t be32(size_t at) const { return be16(at) << 16 | be16(at + 2); }
  uint32_t le32(size_t at) const { return le16(at) | le16(at + 2) << 16; }
};

QSize size_of(uint64_t w, uint64_t h) {
  const uint64_t cap = std::numeric_limits<int>::max();
  return {static_cast<int>(std::min(w, cap)), static_cast<int>(std::min(h, cap))};
}

// JPEG: the frame header (SOFn) among the markers before the scan.
std::optional<QSize> jpeg_size(const Bytes& in) {
  size_t at = 2;
  while (in.has(at, 4)) {
    if (in.u8(at) != 0xFF) return std::nullopt;
    const uint32_t marker = in.u8(at + 1);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length of its own
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // the end, or the scan: no frame header
    const uint32_t length = in.be16(at + 2);
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (!in.has(at + 4, 5)) return std::nullopt;
      return size_of(in.be16(at + 7), in.be16(at + 5));
    }
    if (length < 2) return std::nullopt;
    at += 2 + length;
  }
  return std::nullopt;
}

// PNG (and APNG, whose frames lie within it): the header chunk.
std::optional<QSize> png_size(const Bytes& in) {
  if (!in.has(8, 16) || in.b.compare(12, 4, "IHDR") != 0) return std::nullopt;
  return size_of(in.be32(16), in.be32(20));
}

// GIF: the logical screen, which frames are composed on and clipped to. As the reader does, a
// screen of no size, or one far larger than its first frame, is taken to be that frame's extent.
std::optional<QSize> gif_size(const Bytes& in) {
  if (!in.has(6, 7)) return std::nullopt;
  int64_t w = in.le16(6), h = in.le16(8);
  auto table = [&](uint32_t packed) -> size_t { return packed & 0x80 ? 3u << ((packed & 7) + 1) : 0; };
  size_t at = 13 + table(in.u8(10));
  while (in.has(at, 2) && in.u8(at) == 0x21) {  // extensions before the first image
    at += 2;
    while (in.has(at, 1)) {
      const size_t n = in.u8(at);
      at += 1 + n;
      if (n == 0) break;
    }
  }
  if (in.has(at, 10) && in.u8(at) == 0x2C) {
    const int64_t left = in.le16(at + 1), top = in.le16(at + 3), fw = in.le16(at + 5), fh = in.le16(at + 7);
    if (w / 10 > std::max<int64_t>(fw, 16384)) w = 0;
    if (h / 10 > std::max<int64_t>(fh, 16384)) h = 0;
    if (w <= 0) w = left + fw;
    if (h <= 0) h = top + fh;
  }
  return size_of(static_cast<uint64_t>(w), static_cast<uint64_t>(h));
}

// WebP: the canvas of an extended file, else the size in the lossy or lossless bitstream's header.
std::optional<QSize> webp_size(const Bytes& in) {
  if (!in.has(12, 18)) return std::nullopt;
  if (in.b.compare(12, 4, "VP8X") == 0) return size_of(uint64_t(in.le24(24)) + 1, uint64_t(in.le24(27)) + 1);
  if (in.b.compare(12, 4, "VP8L") == 0 && in.u8(20) == 0x2F) {
    const uint32_t bits = in.le32(21);
    return size_of((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
  }
  if (in.b.compare(12, 4, "VP8 ") == 0 && in.u8(23) == 0x9D && in.u8(24) == 0x01 && in.u8(25) == 0x2A)
    return size_of(in.le16(26) & 0x3FFF, in.le16(28) & 0x3FFF);
  return std::nullopt;
}

// AVIF: the largest image extent ('ispe') among the item properties, and the largest track of an
// image sequence ('tkhd').
std::optional<QSize> avif_size(const Bytes& in) {
  uint64_t w = 0, h = 0;
  // Walks the boxes in [from, to); containers are entered, `depth` bounds the nesting.
  auto walk = [&](auto& self, size_t from, size_t to, int depth) -> void {
    size_t at = from;
    while (depth < 8 && at + 8 <= to && in.has(at, 8)) {
      uint64_t size = in.be32(at);
      size_t header = 8;
      if (size == 1) {
        if (!in.has(at + 8, 8)) return;
        size = uint64_t(in.be32(at + 8)) << 32 | in.be32(at + 12);
        header = 16;
      } else if (size == 0) {
        size = to - at;
      }
      if (size < header || size > to - at) return;
      const std::string_view type(in.b.data() + at + 4, 4);
      const size_t body = at + header, end = at + static_cast<size_t>(size);
      if (type == "meta") self(self, body + 4, end, depth + 1);  // a full box: version and flags first
      else if (type == "iprp" || type == "ipco" || type == "moov" || type == "trak") self(self, body, end, depth + 1);
      else if (type == "ispe" && body + 12 <= end) {
        w = std::max<uint64_t>(w, in.be32(body + 4));
        h = std::max<uint64_t>(h, in.be32(body + 8));
      } else if (type == "tkhd" && body + 4 <= end) {
        const size_t dims = body + (in.u8(body) == 1 ? 88 : 76);  // 16.16 width and height
        if (dims + 8 <= end) {
          w = std::max<uint64_t>(w, in.be32(dims) >> 16);
          h = std::max<uint64_t>(h, in.be32(dims + 4) >> 16);
        }
      }
      at = end;
    }
  };
  walk(walk, 0, in.b.size(), 0);
  if (w == 0 || h == 0) return std::nullopt;
  return size_of(w, h);
}

// The size the image declares, read from its bytes alone: no image reader is asked, since some
// build the whole canvas when asked for its size (Qt's WebP reader does for an animation). For an
// animation it is the canvas its frames are composed on.
std::optional<QSize> declared_size(const std::string& bytes, Kind kind) {
  const Bytes in{bytes};
  switch (kind) {
    case Kind::Jpeg: return jpeg_size(in);
    case Kind::Png: return png_size(in);
    case Kind::Gif: return gif_size(in);
    case Kind::Webp: return webp_size(in);
    case Kind::Avif: return avif_size(in);
    case Kind::Unknown: break;
  }
  return std::nullopt;
}

uint64_t pixels_of(QSize size) {
  // An invalid QSize has sides of -1 and counts as 0 pixels; the 64-bit product cannot overflow
  // for any int sides.
  return static_cast<uint64_t>(std::max(size.width(), 0)) * static_cast<uint64_t>(std::max(size.height(), 0));
}

// A reader of one format over bytes that outlive it; it never turns to another format's reader.
class BytesReader {
 public:
  BytesReader(const std::string& bytes, Kind kind)
      : m_data(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))), m_buffer(&m_data) {
    m_buffer.open(QIODevice::ReadOnly);
    m_reader.setDevice(&m_buffer);
    m_reader.setFormat(format_of(kind));
    m_reader.setAutoDetectImageFormat(false);
  }
  QImageReader& operator*() { return m_reader; }
  QImageReader* operator->() { return &m_reader; }

 private:
  // The order of these members matters: the buffer points at the array and the reader at the
  // buffer, and destruction runs in reverse.
  QByteArray m_data;
  QBuffer m_buffer;
  QImageReader m_reader;
};

// What decoding may hold besides its result, in decoded canvases of 4 bytes a pixel, as measured on
// Qt's readers: the image and one converted or scaled copy; WebP composes every frame on a canvas of
// its own and hands out a copy of it.
uint64_t working_canvases(Kind kind) { return kind == Kind::Webp ? 4 : 2; }

// Opaque images stay RGB32 (the same BGRA bytes with alpha 255); others become premultiplied ARGB32.
QImage to_bgra(QImage image) {
  if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32)
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
  return image;
}

Result<RenderImagePtr> decode_still(const std::string& bytes, Kind kind, QSize declared, const DecodeLimits& limits,
                                    DecodeBudget& budget) {
  const auto [tw, th] = still_target_size(declared.width(), declared.height(), limits);
  // A 4000 × 3000 JPEG costs 2 × 4 × 12,000,000 bytes for its canvases plus 4 × 960 × 720 for the
  // scaled result, 98,764,800 in all.
  const uint64_t cost = working_canvases(kind) * 4 * pixels_of(declared) + 4 * pixels_of(QSize(tw, th));
  auto hold = budget.reserve(cost);
  if (!hold) return Error::format("image too large to decode: {} × {}", declared.width(), declared.height());
  BytesReader reader(bytes, kind);
  QImage image = reader->read();
  if (image.isNull()) return Error(reader->errorString().toStdString());
  // Computed anew from the decoded image, because the declared size may be a canvas larger than
  // the first frame that Qt returns.
  const auto [w, h] = still_target_size(image.width(), image.height(), limits);
  if (w != image.width() || h != image.height())
    image = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  auto out = std::make_shared<RenderImage>();
  out->frames.push_back({to_bgra(std::move(image)), 0, 1});
  return RenderImagePtr(std::move(out));
}

// The animated path; none means "decode it as a still image instead".
std::shared_ptr<RenderImage> decode_animation(const std::string& bytes, Kind kind, const DecodeLimits& limits,
                                              DecodeBudget& budget) {
  BytesReader reader(bytes, kind);
  if (!reader->canRead() || !reader->supportsAnimation()) return nullptr;
  // A reader that cannot tell the number of frames reports 0, which also leads to the still path.
  const int count = std::min(reader->imageCount(), limits.max_frames);
  if (count < 2) return nullptr;
  const QSize canvas = reader->size();
  const uint64_t canvas_bytes = 4 * pixels_of(canvas);
  if (kind == Kind::Gif && canvas_bytes > limits.gif_memory_limit) return nullptr;
  const uint64_t box = static_cast<uint64_t>(limits.animated_box);
  // Covers the working canvases, all kept frames and one more scaled frame. A 480 × 480 canvas
  // reserves 3,686,400 + 6,291,456 + 230,400 bytes. Each early return below frees this before the
  // still path reserves its own share, so a decode never waits for itself.
  auto hold = budget.reserve(4 * canvas_bytes + limits.animation_budget + 4 * box * box);
  if (!hold) return nullptr;

  const int step = count > limits.halve_above ? 2 : 1;
  // Rounds up because frame 0 is kept: 41 frames at step 2 keep 21, while 40 frames stay at step 1
  // and keep all.
  const int kept = (count + step - 1) / step;
  auto out = std::make_shared<RenderImage>();
  out->frames.reserve(static_cast<size_t>(kept));
  float scale = 1.0f;
  uint64_t held = 0;
  for (int i = 0; i < count; ++i) {
    QImage frame = reader->read();
    if (frame.isNull()) return nullptr;
    const uint64_t frame_bytes = 4ull * static_cast<uint64_t>(frame.width()) * static_cast<uint64_t>(frame.height());
    // Counts the kept frames at their scaled size plus the new one at full size, since both are in
    // memory until the new one is scaled or dropped.
    if (held + frame_bytes > limits.held_frames_limit) return nullptr;
    if (i == 0) {
      const float w = frame.width() > 0 ? static_cast<float>(frame.width()) : 1.0f;
      const float h = frame.height() > 0 ? static_cast<float>(frame.height()) : 1.0f;
      const float edge = static_cast<float>(limits.animated_box);
      // The square root is there because the scale applies to both sides. For 40 frames of 480 ×
      // 480 the box allows 0.5 but the budget only about 0.413, which gives 198 × 198 and
      // 6,272,640 bytes, just inside the budget.
      scale = std::min(
          {edge / w, edge / h,
           std::sqrt(static_cast<float>(limits.animation_budget) / (4.0f * w * h * static_cast<float>(kept))), 1.0f});
    }
    const int delay = reader->nextImageDelay();
    if (i % step != 0) continue;  // dropped at once
    // Delays of 10 ms or less, including a negative one for an error, become 100 ms, much as
    // browsers treat them. A kept frame then also stands in for the dropped one after it: 40 ms at
    // step 2 becomes 80.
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
  // Limits that halve very short animations can leave a single frame, which belongs on the still
  // path.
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
  // A very thin image would round to nothing: 10000 × 1 scales by 0.128, and its height is held at
  // 1.
  const int nw = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * scale)));
  const int nh = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * scale)));
  return {nw, nh};
}

DecodeBudget::Hold::~Hold() {
  // A moved-from Hold has a null budget, so the bytes are given back exactly once.
  if (m_budget) m_budget->release(m_bytes);
}

std::optional<DecodeBudget::Hold> DecodeBudget::reserve(uint64_t bytes) {
  // Refused before a ticket is taken: such a request could never be served and would block
  // everyone behind it.
  if (bytes > m_capacity) return std::nullopt;
  std::unique_lock lock(m_mutex);
  const uint64_t ticket = m_next_ticket++;
  // Strictly first come, first served: a small request waits behind a large one even when it would
  // fit, so a stream of small images cannot starve a large one.
  m_freed.wait(lock, [&] { return m_serving == ticket && m_held + bytes <= m_capacity; });
  ++m_serving;
  m_held += bytes;
  m_peak = std::max(m_peak, m_held);
  m_freed.notify_all();  // the next in line may fit too
  return Hold(this, bytes);
}

void DecodeBudget::release(uint64_t bytes) {
  {
    std::lock_guard lock(m_mutex);
    m_held -= bytes;
  }
  // Wakes all waiters, since only the one whose ticket is being served can proceed and notify_one
  // might pick another.
  m_freed.notify_all();
}

uint64_t DecodeBudget::peak() const {
  std::lock_guard lock(m_mutex);
  return m_peak;
}

size_t DecodeBudget::waiting() const {
  std::lock_guard lock(m_mutex);
  return static_cast<size_t>(m_next_ticket - m_serving);
}

DecodeBudget& DecodeBudget::shared() {
  // Never destroyed, so detached worker threads can still release their holds while the process
  // exits.
  static DecodeBudget* budget = new DecodeBudget(256ull << 20);
  return *budget;
}

Result<RenderImagePtr> decode_image_bytes(const std::string& bytes, const DecodeLimits& limits, DecodeBudget& budget) {
  set_allocation_limit(limits.allocation_limit_mb);
  const Kind kind = sniff(bytes);
  if (!can_decode(kind)) return Error("unsupported image format");
  // The size the header declares, read before anything is decoded.
  const QSize declared = declared_size(bytes, kind).value_or(QSize());
  if (declared.width() <= 0 || declared.height() <= 0) return Error("image without a size");
  if (declared.width() > limits.max_side || declared.height() > limits.max_side ||
      pixels_of(declared) > limits.max_pixels)
    return Error::format("image too large: {} × {}", declared.width(), declared.height());
  if ((kind == Kind::Gif || kind == Kind::Webp) && pixels_of(declared) <= limits.max_animated_pixels)
    if (auto animated = decode_animation(bytes, kind, limits, budget)) return RenderImagePtr(std::move(animated));
  return decode_still(bytes, kind, declared, limits, budget);
}

Result<RenderImagePtr> decode_thumbnail(std::string_view url) {
  auto bytes = http_get_bytes(image_url_on_endpoints(url));
  if (!bytes.ok()) return std::move(bytes).error();
  return decode_image_bytes(*bytes);
}

}  // namespace kelvarin::ui
