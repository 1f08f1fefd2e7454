/*
 * Runs one hover preview as a chain of steps: a hover arms a timer, the timer sends the stream
 * lookup to the worker, the result loads a file into the engine, and the engine's event batches
 * bring its frames back. Each deferred step holds only a weak reference to m_self, so one that
 * fires after destruction does nothing. Timer steps and lookup results are matched by generation,
 * engine events by load token and then playlist entry. Engine and channel are made and dropped as
 * a pair and outlast single previews.
 */
#include "player/preview/Preview.h"

#include "api/streams/StreamResolver.h"
#include "player/controller/EngineSetup.h"
#include "player/mpv/Mpv.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>

namespace kelvarin::player {

PreviewServices default_preview_services(Executor& ui, Timer& timer, StreamResolver& streams,
                                         proxy::ProxyService& proxy, std::function<bool()> playing) {
  PreviewServices s;
  s.ui = &ui;
  s.worker = &thread_worker();
  s.timer = &timer;
  s.engine_factory = mpv_engine_factory();
  s.addresses = proxy_stream_addresses(proxy);
  // Captured by reference and called on the worker, so the resolver has to outlive every lookup
  // still running.
  s.resolve_streams = [&streams](const std::string& id) { return streams.resolve(id); };
  s.main_player_playing = std::move(playing);
  s.release_engine = [](std::shared_ptr<Engine> engine) {
    // Without a thread for it the engine goes here, blocking briefly.
    (void)thread_worker().try_run([engine = std::move(engine)]() mutable { engine.reset(); });
  };
  return s;
}

Preview::Preview(PreviewServices services, std::shared_ptr<PreviewSlot> slot)
    : m_services(std::move(services)), m_slot(std::move(slot)), m_self(std::make_shared<Preview*>(this)) {}

Preview::~Preview() {
  // Goes first, so that no callback can lock its way back into a half-destroyed object.
  m_self.reset();
  if (m_channel) m_channel->close();
}

void Preview::on_card_hover(const std::string& video_id, bool hovered) {
  if (hovered && m_services.prefetch) m_services.prefetch(video_id);
  on_hover_move(video_id, hovered);
}

void Preview::on_hover_move(const std::string& video_id, bool hovered) {
  if (!hovered) {
    // When the pointer goes from card A to B and B's enter arrives first, A's late leave no longer
    // matches and B's preview goes on.
    if (m_video_id == video_id) end_hover();
    return;
  }
  if (!m_services.settings.current()->hover_preview) return;
  if (m_services.main_player_playing && m_services.main_player_playing()) return;
  bool new_target = m_video_id != video_id;
  if (new_target) m_slot->bounds.reset();
  // Also cancels a pending engine release, and on re-entering the same card makes the delay start
  // over.
  ++m_generation;
  if (new_target) stop_playback();
  m_video_id = video_id;
  std::weak_ptr<Preview*> weak = m_self;
  uint64_t generation = m_generation;
  m_services.timer->post_after(kHoverDelay, [weak, video_id, generation] {
    if (auto self = weak.lock()) (*self)->hover_delay_passed(video_id, generation);
  });
}

void Preview::end_hover() {
  m_slot->bounds.reset();
  ++m_generation;
  m_video_id.reset();
  stop_playback();
  std::weak_ptr<Preview*> weak = m_self;
  uint64_t generation = m_generation;
  m_services.timer->post_after(kEngineIdleTime, [weak, generation] {
    if (auto self = weak.lock()) (*self)->release_idle_engine(generation);
  });
}

void Preview::stop_playback() {
  if (m_engine) (void)m_engine->command({"stop"});
  m_position = 0;
  m_duration = 0;
  m_playing = false;
  // Zero means no load is current: replies are ignored, and with no entry set no restart can
  // match.
  m_load_token = 0;
  m_load_entry.reset();
  bool had_frame = m_frame != nullptr;
  m_frame.reset();
  m_retired_frames.clear();
  if (had_frame) changed();
  notify();
}

void Preview::hover_delay_passed(const std::string& video_id, uint64_t generation) {
  if (m_generation != generation) return;
  std::weak_ptr<Preview*> weak = m_self;
  // The job owns copies of the resolver function and the id, so the worker never touches this
  // object.
  run_on_worker(
      *m_services.worker, *m_services.ui, [job = m_services.resolve_streams, video_id] { return job(video_id); },
      [weak, generation](Result<StreamSet> result) {
        auto self = weak.lock();
        if (!self || (*self)->m_generation != generation || !result.ok()) return;
        (*self)->start(*result);
      });
}

void Preview::start(const StreamSet& set) {
  auto settings = m_services.settings.current();
  FormatPrefs prefs{settings->codec_pref, settings->enhanced_bitrate, settings->original_audio, settings->language};
  auto url = preview_stream_url(set, prefs, m_services.addresses);
  if (!url) return;
  if (!m_engine) {
    std::weak_ptr<Preview*> weak = m_self;
    auto channel = EngineEventChannel::create(*m_services.ui, [weak](EngineEventChannel::Batch batch) {
      if (auto self = weak.lock()) (*self)->on_engine_batch(std::move(batch));
    });
    auto engine = m_services.engine_factory(preview_engine_options(*settings), channel);
    if (!engine.ok()) {
      // m_engine stays null here, so the next preview tries to create one again.
      channel->close();
      return;
    }
    m_engine = std::move(engine).value();
    m_engine->set_render_size(kRenderWidth, kRenderHeight);
    m_channel = std::move(channel);
  }
  m_playing = false;
  // After loads 1 and 2, a late reply with token 1 is ignored, and the entry stays empty until
  // reply 2 arrives.
  m_load_token = m_next_load_token++;
  m_load_entry.reset();
  (void)load_file(*m_engine, *url, "pause=no", m_load_token);
}

void Preview::on_engine_batch(EngineEventChannel::Batch batch) {
  bool restart = false, frame = false;
  for (const auto& event : batch) {
    if (std::holds_alternative<Shutdown>(event)) return;
    if (auto* reply = std::get_if<LoadReply>(&event)) {
      if (reply->token == m_load_token && m_load_token != 0) m_load_entry = reply->entry;
    } else if (auto* r = std::get_if<PlaybackRestart>(&event)) {
      // A restart of the file before (still queued) does not start this one.
      restart |= m_load_entry && r->entry == *m_load_entry;
    } else if (std::holds_alternative<FrameReady>(event)) {
      frame = true;
    }
  }
  if (restart) m_playing = m_video_id.has_value();
  if (!frame || !m_engine) return;
  // Several FrameReady events in a batch lead to one take; a frame that comes before this load's
  // restart is taken but not shown.
  auto taken = m_engine->take_frame();
  if (!taken || !m_playing) return;
  if (auto t = m_engine->get_double("time-pos")) m_position = *t;
  if (auto d = m_engine->get_double("duration")) m_duration = *d;
  if (!m_video_id) return;
  // Widened before multiplying so the product cannot overflow 32 bits; 640 by 360 needs 230400
  // pixels.
  uint64_t words = uint64_t(taken->width) * taken->height;
  if (taken->pixels.size() < words) return;
  // Shared by all previews of the process, so no two frames get the same id; the first is 1.
  static std::atomic<uint64_t> image_ids{0};
  bool first = m_frame == nullptr;
  // The replaced frame lives one step longer: after A, B and C, C is current, B is retained and A
  // is let go.
  if (m_frame) m_retired_frames.push_back(std::move(m_frame));
  m_frame = std::move(taken);
  m_frame_image_id = ++image_ids;
  while (m_retired_frames.size() > 1) m_retired_frames.pop_front();
  if (first) changed();
  notify();
}

void Preview::release_idle_engine(uint64_t generation) {
  if (m_generation != generation || !m_engine) return;
  // Closed before the engine is handed off, so its teardown sends nothing back here.
  if (m_channel) m_channel->close();
  m_channel.reset();
  auto engine = std::move(m_engine);
  m_load_token = 0;
  m_load_entry.reset();
  if (m_services.release_engine) m_services.release_engine(std::move(engine));
}

void Preview::seek_fraction(double fraction) {
  if (!m_engine || !(m_duration > 0)) return;
  double t = std::clamp(fraction, 0.0, 1.0) * m_duration;
  // With a duration of 10, fraction 1 gives 9.5; with 0.3 it gives -0.2, which the outer max
  // raises to 0.
  t = std::max(std::min(t, m_duration - 0.5), 0.0);
  // Set at once so the seek bar moves without waiting for the next frame, which overwrites it with
  // the engine's own position.
  m_position = t;
  (void)m_engine->command({"seek", fmt::format("{:.2f}", t), "absolute+keyframes"});
  notify();
}

}  // namespace kelvarin::player
