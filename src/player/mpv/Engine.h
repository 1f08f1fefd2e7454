#pragma once
// The seam between the player's logic and the playback engine: what an engine sends its owner
// (EngineEvent over an EngineEventChannel), what the owner asks of it (Engine), and the frame it
// renders (VideoFrame). The real engine is Mpv (libmpv); tests drive the logic with a fake one.
//
// Thread safety: an Engine's methods are called from its owner's thread (the UI thread), except
// take_frame(), which any thread may call. Events arrive from the engine's own threads.

#include "core/Executor.h"
#include "core/Result.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kelvarin::player {

// Frame storage, 64-byte aligned: with widths rounded to 16 pixels every row starts aligned, which
// suits the library's software renderer.
template <typename T>
struct AlignedAllocator {
  using value_type = T;
  AlignedAllocator() = default;
  template <typename U>
  AlignedAllocator(const AlignedAllocator<U>&) {}  // NOLINT: rebinding
  T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64))); }
  void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t(64)); }
  template <typename U>
  bool operator==(const AlignedAllocator<U>&) const {
    return true;
  }
};
using PixelBuffer = std::vector<uint32_t, AlignedAllocator<uint32_t>>;

// One rendered picture: rows top to bottom without gaps, each pixel one 32-bit word holding blue,
// green, red and alpha in memory order (the layout of QImage::Format_RGB32), alpha always 255.
struct VideoFrame {
  PixelBuffer pixels;    // at least width * height words
  uint64_t serial = 0;   // 1 for an engine's first frame, then one more per published frame
  uint32_t width = 0;    // a multiple of 16, at least 16
  uint32_t height = 0;   // at least 16
  uint8_t shade = 0;     // the alpha of the black laid over the picture (Engine::set_render_shade)
  uint64_t overlay = 0;  // the id of the overlay laid over it (Engine::set_render_overlay), 0 for none

  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(pixels.data()); }
  size_t byte_size() const { return pixels.size() * 4; }
  size_t stride() const { return size_t(width) * 4; }
};

// A picture laid over the frames at a whole pixel: premultiplied blue, green, red and alpha in memory
// order (the layout of QImage::Format_ARGB32_Premultiplied), rows without gaps, at an alpha of its own.
struct FrameSprite {
  int32_t x = 0, y = 0;  // its top left corner in the frame
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // width * height
  uint8_t alpha = 255;           // 255: as it is
  // When set, only that many of its columns from the left, as many as it says when each frame is
  // rendered: a progress line's played part follows playback without a new overlay for each pixel.
  std::shared_ptr<const std::atomic<uint32_t>> columns;
};

// Pictures laid over every frame of one size, one over another in order, after the shade: icons over
// a playing picture, blended here once per frame rather than by the interface on its own thread.
struct FrameOverlay {
  uint64_t id = 0;                             // never 0; a frame says which it has (VideoFrame::overlay)
  uint32_t frame_width = 0, frame_height = 0;  // frames of another size get none
  std::vector<FrameSprite> sprites;            // one not wholly inside the frame is left out
};

// The value of an observed property.
using MpvValue = std::variant<std::string, double, bool>;

// The observed properties; an event names one by its row. The row number is the reply id.
inline constexpr std::array<std::string_view, 13> kObservedProperties = {
    "time-pos", "duration", "pause", "eof-reached", "paused-for-cache", "seeking",  "demuxer-cache-time",
    "speed",    "volume",   "mute",  "dwidth",      "dheight",          "core-idle"};

// Events carry the playlist entry they belong to, so that an owner applies only those of the file
// its latest load opened (a previous file's end may still be queued when a new one starts).
struct FileLoaded {
  int64_t entry = 0;
};
struct PlaybackRestart {
  int64_t entry = 0;
};
struct EndFile {
  int64_t entry = 0;
  std::optional<std::string> error;  // the engine's text, when the file ended by an error
  bool eof = false;                  // the file played to its end
};
struct PropertyChange {
  std::string_view name;  // one of kObservedProperties
  MpvValue value;
};
struct FrameReady {};
struct Shutdown {};
// The engine's answer to a "loadfile" sent with a reply token: the playlist entry it made, or none
// when the command failed.
struct LoadReply {
  uint64_t token = 0;
  std::optional<int64_t> entry;
};

using EngineEvent = std::variant<FileLoaded, PlaybackRestart, EndFile, PropertyChange, FrameReady, Shutdown, LoadReply>;

// The one channel from an engine's threads to its owner: any thread sends, and the owner receives
// every event once, in order, in batches on its executor. One drain is posted per non-empty batch,
// so however many events pile up while the owner is busy, they cost one handler call. After
// close() (the owner is gone), sends are dropped and no handler call happens any more.
class EngineEventChannel {
 public:
  using Batch = std::vector<EngineEvent>;
  using Handler = std::function<void(Batch)>;

  // `executor` must outlive every send before close(); `handler` runs on the executor.
  static std::shared_ptr<EngineEventChannel> create(Executor& executor, Handler handler);

  void send(EngineEvent event);
  // Call on the executor's thread; no handler call starts afterwards, and no send posts to the
  // executor any more.
  void close();
  bool closed() const;

 private:
  EngineEventChannel(Executor& executor, Handler handler) : m_executor(executor), m_handler(std::move(handler)) {}
  void drain();

  Executor& m_executor;
  Handler m_handler;
  std::weak_ptr<EngineEventChannel> m_self;
  mutable std::mutex m_mutex;
  Batch m_queue;
  bool m_drain_posted = false;
  bool m_closed = false;
};

using EngineOptions = std::vector<std::pair<std::string, std::string>>;

class Engine {
 public:
  virtual ~Engine() = default;

  // Submits a command without waiting for it; only a refusal at submission is an error,
  // "mpv command {}: {}". A non-zero token asks for a LoadReply (used by load_file).
  virtual Status command(const std::vector<std::string>& args, uint64_t reply_token = 0) = 0;
  // Setters; set_string answers whether the engine took the value (most callers do not care).
  virtual bool set_string(std::string_view name, std::string_view value) = 0;
  virtual void set_double(std::string_view name, double value) = 0;
  virtual void set_flag(std::string_view name, bool value) = 0;
  // Readers of the engine's current value (every setter above has taken effect): none when the
  // engine has no value.
  virtual std::optional<bool> get_flag(std::string_view name) = 0;
  virtual std::optional<double> get_double(std::string_view name) = 0;
  virtual std::optional<std::string> get_string(std::string_view name) = 0;
  // The size frames are rendered at (clamped to 16..3840 by 16..2160).
  virtual void set_render_size(uint32_t width, uint32_t height) = 0;
  // Black at that alpha laid over the frames rendered from now on (0: none), pixel for pixel as a
  // translucent black layer drawn over them would be; the current picture is rendered again when
  // it changes. A frame says which it has (VideoFrame::shade).
  virtual void set_render_shade(uint8_t alpha) = 0;
  // The overlay laid over the frames rendered from now on (none: nullptr), after the shade, pixel
  // for pixel as a painter draws its pictures over them; the current picture is rendered again when
  // it changes.
  virtual void set_render_overlay(std::shared_ptr<const FrameOverlay> overlay) = 0;
  // Renders the current picture again (with the overlay as it is now: a progress line moved while
  // nothing plays).
  virtual void redraw() = 0;
  // Takes the newest frame out of the engine's one-frame slot, leaving it empty. Its storage goes
  // back to the engine for later frames when the last reference is dropped.
  virtual std::shared_ptr<const VideoFrame> take_frame() = 0;

  // Set once the engine refused the "loadfile" form with an insertion index, so later loads go
  // straight to the older form.
  std::atomic<bool> refuses_loadfile_index{false};
};

// Makes an engine from its options, sending its events into the channel.
using EngineFactory = std::function<Result<std::shared_ptr<Engine>>(const EngineOptions& options,
                                                                    std::shared_ptr<EngineEventChannel> events)>;

// Opens `url` in place of the current file with per-file `options` ("key=value,..."): first as
// "loadfile url replace -1 options", and when the engine refuses that form at once (libmpv 0.35
// has no index argument), as "loadfile url replace options", remembering the refusal for this
// engine. The LoadReply for `token` tells which playlist entry the load made. The error is the
// last form's refusal.
Status load_file(Engine& engine, const std::string& url, const std::string& options, uint64_t token);

}  // namespace kelvarin::player
