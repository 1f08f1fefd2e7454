#pragma once
// One running libmpv instance with its two threads: "mpv-events" turns the library's events into
// EngineEvents (and keeps the system awake while something plays), "mpv-render" renders frames in
// software into the one-frame slot and announces each with FrameReady. Made by Mpv::create from an
// ordered option list; shared by whoever holds it, and torn down when the last holder lets go:
// the render thread ends first (freeing the render context), then "quit" ends the event thread,
// then the instance is destroyed. No event is sent after the destructor returns.
//
// Thread safety: the Engine methods may be called from one owner thread at a time (set_render_size,
// set_render_shade, set_render_overlay and take_frame from any thread). The destructor blocks until
// both threads have ended.

#include "platform/Platform.h"
#include "player/mpv/Engine.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

struct mpv_handle;
struct mpv_render_context;

namespace kelvarin::player {

struct MpvLibrary;

// Frame storage the owner has let go of, kept for the next frames so that none is allocated (and
// touched page by page) while the size stays.
struct FramePool {
  static constexpr size_t kKeep = 3;
  std::mutex mutex;
  std::vector<PixelBuffer> free;
};

// What the render thread shares with the library's update callback and the owner.
struct RenderShared {
  std::shared_ptr<FramePool> pool = std::make_shared<FramePool>();
  std::mutex slot_mutex;
  std::optional<VideoFrame> slot;
  std::atomic<uint64_t> frames{0};  // frames published
  std::mutex wake_mutex;
  std::condition_variable wake;
  bool dirty = false;  // guarded by wake_mutex
  std::atomic<bool> quit{false};
  std::atomic<bool> redraw{false};
  std::mutex size_mutex;
  uint32_t width = 640;  // guarded by size_mutex, as are shade and overlay
  uint32_t height = 360;
  uint8_t shade = 0;
  std::shared_ptr<const FrameOverlay> overlay;

  void wake_up();
};

// The system's keep-awake need of an engine, from its last "core-idle" and "dwidth" values.
struct KeepAwakeState {
  bool playing = false;
  bool has_video = false;
  platform::KeepAwake need() const {
    if (!playing) return platform::KeepAwake::Nothing;
    return has_video ? platform::KeepAwake::SystemAndDisplay : platform::KeepAwake::System;
  }
  // Folds one property change in (no value: none); true when it was one of the two.
  bool apply(std::string_view name, const std::optional<MpvValue>& value);
};

// The render size a wanted size gives: width raised to 16 and rounded up to a multiple of 16,
// height raised to 16.
inline uint32_t render_width(uint32_t w) { return w < 16 ? 16 : (w + 15) / 16 * 16; }
inline uint32_t render_height(uint32_t h) { return h < 16 ? 16 : h; }

// Lays black at that alpha over the pixels (blue, green, red and a fourth byte, which is not read:
// "bgr0"'s undefined one, or "bgra"'s alpha, whose transparent bars are black) and makes them
// opaque: each colour becomes c * (255 - alpha) / 255, rounded as a painter's source-over blend of
// that black over the opaque picture rounds it, so the result is the same as drawing the layer.
void lay_black_over(uint32_t* pixels, size_t words, uint8_t alpha);

// Lays the overlay's pictures over opaque pixels of a frame `width` by `height` (its own size) as a
// painter's source-over blend of them draws them, rounding alike; a sprite not wholly inside the
// frame, or whose pixels are too few, is left out.
void lay_sprites_over(uint32_t* pixels, uint32_t width, uint32_t height, const FrameOverlay& overlay);

class Mpv final : public Engine {
 public:
  // Errors, in the order they can happen: the loader's text, "mpv_create failed", "nul byte found
  // in provided data at position: {}", "mpv_initialize failed: {}", "render context: {}", or the
  // system's text when a thread cannot start. Whatever was built is undone first.
  static Result<std::shared_ptr<Mpv>> create(const EngineOptions& options, std::shared_ptr<EngineEventChannel> events);

  ~Mpv() override;
  Mpv(const Mpv&) = delete;
  Mpv& operator=(const Mpv&) = delete;

  Status command(const std::vector<std::string>& args, uint64_t reply_token = 0) override;
  bool set_string(std::string_view name, std::string_view value) override;
  void set_double(std::string_view name, double value) override;
  void set_flag(std::string_view name, bool value) override;
  std::optional<bool> get_flag(std::string_view name) override;
  std::optional<double> get_double(std::string_view name) override;
  std::optional<std::string> get_string(std::string_view name) override;
  void set_render_size(uint32_t width, uint32_t height) override;
  void set_render_shade(uint8_t alpha) override;
  void set_render_overlay(std::shared_ptr<const FrameOverlay> overlay) override;
  void redraw() override;
  std::shared_ptr<const VideoFrame> take_frame() override;

  // Frames published so far.
  uint64_t frames_published() const { return m_render->frames.load(); }

 private:
  Mpv(const MpvLibrary& lib, mpv_handle* handle, std::shared_ptr<RenderShared> render);

  const MpvLibrary& m_lib;
  mpv_handle* m_handle;
  std::shared_ptr<RenderShared> m_render;
  std::mutex m_threads_mutex;
  std::thread m_event_thread;
  std::thread m_render_thread;
};

// The program's engine factory (Mpv::create).
EngineFactory mpv_engine_factory();

}  // namespace kelvarin::player
