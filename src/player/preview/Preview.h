#pragma once
// The hover preview: when the pointer rests on a video card for 650 ms, the video's streams are
// resolved on the worker and played muted, at a low resolution, in an engine of the preview's own
// (created on first use, kept while previews follow each other, released 20 s after the last one
// ended). The card's thumbnail reports its rectangle into the PreviewSlot, and the shell draws the
// one preview overlay there.
//
// Every retarget and every end of hover advances the generation; delayed steps and late results
// of an older generation do nothing. Only the events of the file the latest load opened count.
//
// Thread safety: UI thread only; the engine's threads reach the Preview through its channel.

#include "api/streams/StreamSet.h"
#include "core/Executor.h"
#include "core/Worker.h"
#include "player/controller/FormatChoice.h"
#include "player/controller/PlaybackSettings.h"
#include "player/controller/StreamAddress.h"
#include "player/mpv/Engine.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kelvarin {
class StreamResolver;
}  // namespace kelvarin

namespace kelvarin::player {

struct PreviewBounds {
  float x = 0, y = 0, width = 0, height = 0;  // window pixels
  bool operator==(const PreviewBounds&) const = default;
};

// Where the previewed card's thumbnail is on screen; none hides the overlay.
struct PreviewSlot {
  std::optional<PreviewBounds> bounds;
};

struct PreviewServices {
  // The settings it reads (whether cards preview, the format preferences); required.
  PlaybackSettingsPort settings;
  Executor* ui = nullptr;
  Worker* worker = nullptr;
  Timer* timer = nullptr;
  EngineFactory engine_factory;
  StreamAddresses addresses;
  std::function<Result<StreamSet>(const std::string& video_id)> resolve_streams;  // blocking
  // Warms the stream cache for a card the pointer entered (debounced by whoever gives it); none:
  // no prefetch.
  std::function<void(const std::string& video_id)> prefetch;
  // Whether the main player plays now (a video open, not paused, not ended): no previews then.
  std::function<bool()> main_player_playing;
  // Drops the last reference of an idle engine somewhere its teardown cannot block the UI thread.
  std::function<void(std::shared_ptr<Engine>)> release_engine;
};

// The program's own services over `streams` and `proxy`, posting to `ui`; the main player's state
// comes from `playing`. The prefetch is left to the interface (its hover prefetch), which the
// interface's wiring fills in.
PreviewServices default_preview_services(Executor& ui, Timer& timer, StreamResolver& streams,
                                         proxy::ProxyService& proxy, std::function<bool()> playing);

class Preview {
 public:
  static constexpr std::chrono::milliseconds kHoverDelay{650};
  static constexpr std::chrono::milliseconds kEngineIdleTime{20'000};
  static constexpr uint32_t kRenderWidth = 640, kRenderHeight = 360;

  Preview(PreviewServices services, std::shared_ptr<PreviewSlot> slot);
  ~Preview();
  Preview(const Preview&) = delete;
  Preview& operator=(const Preview&) = delete;

  // Views re-render on notify; the shell listens for the change event (a frame appeared, or the
  // frame was dropped).
  void set_notify(std::function<void()> notify) { m_notify = std::move(notify); }
  void set_change_listener(std::function<void()> changed) { m_on_change = std::move(changed); }

  // A card's hover listener: entering warms the stream cache, then both go to on_hover_move.
  void on_card_hover(const std::string& video_id, bool hovered);
  void on_hover_move(const std::string& video_id, bool hovered);
  // Hides and stops the preview, and arms the release of the idle engine.
  void end_hover();
  // The seek bar: jumps to a fraction of the duration (at most half a second before the end).
  void seek_fraction(double fraction);

  const std::optional<std::string>& video_id() const { return m_video_id; }
  const std::shared_ptr<const VideoFrame>& frame() const { return m_frame; }
  uint64_t frame_image_id() const { return m_frame_image_id; }
  double position() const { return m_position; }
  double duration() const { return m_duration; }
  bool playing() const { return m_playing; }
  bool has_engine() const { return m_engine != nullptr; }
  uint64_t generation() const { return m_generation; }
  const std::shared_ptr<PreviewSlot>& slot() const { return m_slot; }

 private:
  void stop_playback();
  void hover_delay_passed(const std::string& video_id, uint64_t generation);
  void start(const StreamSet& set);
  void on_engine_batch(EngineEventChannel::Batch batch);
  void release_idle_engine(uint64_t generation);
  void notify() {
    if (m_notify) m_notify();
  }
  void changed() {
    if (m_on_change) m_on_change();
  }

  PreviewServices m_services;
  std::shared_ptr<PreviewSlot> m_slot;
  std::shared_ptr<Preview*> m_self;
  std::function<void()> m_notify;
  std::function<void()> m_on_change;

  std::deque<std::shared_ptr<const VideoFrame>> m_retired_frames;
  std::optional<std::string> m_video_id;
  std::shared_ptr<Engine> m_engine;
  std::shared_ptr<EngineEventChannel> m_channel;
  std::shared_ptr<const VideoFrame> m_frame;
  uint64_t m_frame_image_id = 0;
  uint64_t m_generation = 0;
  double m_position = 0;
  double m_duration = 0;
  bool m_playing = false;
  uint64_t m_next_load_token = 1;
  uint64_t m_load_token = 0;
  std::optional<int64_t> m_load_entry;
};

}  // namespace kelvarin::player
