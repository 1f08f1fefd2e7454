/*
 * Fills the bundle of callbacks and pointers through which a player reaches the settings, the
 * store, the stream resolver, the proxy and the web jobs. Several callbacks keep references to the
 * caller's objects, so streams, proxy and store must outlive every copy of the result, as must the
 * settings and executor it points to. The progress map is shared by ownership instead.
 */
#include "player/controller/EngineSetup.h"
#include "player/controller/Player.h"

#include "api/annotations/Annotations.h"
#include "api/services/ServiceJobs.h"
#include "api/streams/StreamResolver.h"
#include "platform/Platform.h"
#include "player/mpv/Mpv.h"
#include "store/History.h"
#include "store/Store.h"

namespace kelvarin::player {

// Holding the settings by shared pointer keeps this snapshot alive for the whole call; it must not
// be null.
std::vector<SkipSegment> skip_segments_for(std::string video_id, std::shared_ptr<const PlaybackSettings> settings) {
  return skip_segments_job(std::move(video_id), settings->sponsorblock_server, settings->sb_actions);
}

PlayerServices default_player_services(Executor& ui, StreamResolver& streams, proxy::ProxyService& proxy, Store& store,
                                       SettingsHolder& settings, ToastSink* toasts,
                                       std::shared_ptr<WatchProgressMap> progress) {
  PlayerServices s;
  s.settings = &settings;
  // A separate copy for the watch_report callback below, which would otherwise have to refer to
  // the local `s`.
  const PlaybackSettingsPort port = s.settings;
  s.ui = &ui;
  s.worker = &thread_worker();
  s.clock = &system_clock();
  s.engine_factory = mpv_engine_factory();
  s.addresses = proxy_stream_addresses(proxy);
  s.toasts = toasts;
  s.watch_progress = std::move(progress);
  s.resolve_streams = [&streams](const std::string& id) { return streams.resolve(id); };
  s.skip_segments = skip_segments_for;
  s.annotations = annotations_job;
  s.vote_segment = sponsorblock_vote_job;
  s.invalidate_streams = [&streams](const std::string& id) { streams.invalidate(id); };
  s.report_segment_viewed = sponsorblock_viewed_job;
  // A failed write is logged; playback goes on.
  s.record_history = [&store](const VideoItem& v) {
    (void)report_if_failed("record_history", store.record_history(v));
  };
  s.history_progress = [&store](const std::string& id) { return store.history_progress(id); };
  s.save_progress = progress_saver(store);
  s.watch_report = [port](web::WatchReport report) {
    // The history switch is read at each report, so a change of the setting applies from the next
    // one.
    web::send_watch_report(std::move(report), port.current()->history_enabled);
  };
  s.channel_speed = [&store](const std::string& channel) { return store.get_channel_speed(channel); };
  s.set_channel_speed = [&store](const std::string& channel, double speed) {
    (void)report_if_failed("set_channel_speed", store.set_channel_speed(channel, speed));
  };
  s.screenshot_base = []() -> std::optional<std::filesystem::path> {
    auto pictures = platform::known_folder(platform::KnownFolder::Pictures);
    // A failed lookup becomes none, so the caller never gets an error to unpack.
    if (!pictures.ok()) return std::nullopt;
    return *pictures;
  };
  s.engine_log_file = engine_log_file_from_environment;
  return s;
}

}  // namespace kelvarin::player
