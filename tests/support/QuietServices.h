#pragma once
// Player services that keep to themselves: no history, no progress rows, no watch reports, no
// SponsorBlock or annotations, no channel speeds, no screenshots folder. Tests and benchmarks that
// play through real parts start from it and set what they exercise.

#include "player/controller/Player.h"
#include "player/mpv/Mpv.h"
#include "settings/SettingsHolder.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kelvarin::test {

// A thread per job, as the program's worker, but the destructor waits for the jobs still running,
// so none of them posts to an executor the test has already taken down.
class JoinedWorker final : public Worker {
 public:
  ~JoinedWorker() override {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [&] { return m_running == 0; });
  }
  void run(std::function<void()> job) override {
    {
      std::lock_guard lock(m_mutex);
      ++m_running;
    }
    std::thread([this, job = std::move(job)] {
      job();
      std::lock_guard lock(m_mutex);
      if (--m_running == 0) m_idle.notify_all();
    }).detach();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_idle;
  size_t m_running = 0;
};

// The Player reads and keeps its settings in `settings`.
inline player::PlayerServices quiet_player_services(Executor& ui, Worker& worker, PlaybackSettingsPort settings) {
  player::PlayerServices s;
  s.settings = std::move(settings);
  s.ui = &ui;
  s.worker = &worker;
  s.clock = &system_clock();
  s.addresses = {[](const std::string& u, uint32_t, const std::optional<std::string>&) { return u; },
                 [](const std::string& u, std::optional<uint64_t>, const std::string&) { return u; }};
  s.watch_progress = std::make_shared<player::WatchProgressMap>();
  s.resolve_streams = [](const std::string& id) -> Result<StreamSet> { return Error("no streams for " + id); };
  s.skip_segments = [](std::string, std::shared_ptr<const PlaybackSettings>) { return std::vector<SkipSegment>{}; };
  s.annotations = [](std::string) { return std::vector<Annotation>{}; };
  s.vote_segment = [](std::string, std::string, std::string, uint8_t) { return Status(); };
  s.invalidate_streams = [](const std::string&) {};
  s.report_segment_viewed = [](std::string, std::string) {};
  s.record_history = [](const VideoItem&) {};
  s.history_progress = [](const std::string&) { return std::optional<WatchProgress>(); };
  s.save_progress = [](std::string_view, double, double, bool) {};
  s.watch_report = [](web::WatchReport) {};
  s.channel_speed = [](const std::string&) { return std::optional<double>(); };
  s.set_channel_speed = [](const std::string&, double) {};
  s.screenshot_base = [] { return std::optional<std::filesystem::path>(); };
  s.replace_watch_video = [](const std::string&) {};
  s.engine_log_file = [] { return std::optional<std::string>(); };
  return s;
}
inline player::PlayerServices quiet_player_services(Executor& ui, Worker& worker, SettingsHolder& settings) {
  return quiet_player_services(ui, worker, PlaybackSettingsPort(&settings));
}

// A port that reads one struct and keeps no write.
inline PlaybackSettingsPort fixed_playback_settings(PlaybackSettings settings) {
  auto held = std::make_shared<const PlaybackSettings>(std::move(settings));
  return PlaybackSettingsPort([held] { return held; }, [](const PlaybackChange&) {});
}

// The streams of a 6-second video `id` titled "Clip" whose one muxed format, also its one quality
// tier, is at `url` (an http address: the engine opens nothing else).
inline StreamSet clip_streams(const std::string& id, const std::string& url, uint32_t width, uint32_t height) {
  StreamSet set;
  set.video_id = id;
  set.title = "Clip";
  set.length_seconds = 6;
  set.source = "innertube";
  StreamFormat muxed;
  muxed.url = url;
  muxed.width = width;
  muxed.height = height;
  set.muxed_formats = {muxed};
  set.video_formats = {muxed};
  return set;
}

// The program's engine without a sound device.
inline player::EngineFactory quiet_engine_factory() {
  return [](const player::EngineOptions& options, std::shared_ptr<player::EngineEventChannel> events) {
    player::EngineOptions quiet = options;
    quiet.emplace_back("ao", "null");
    return player::mpv_engine_factory()(quiet, std::move(events));
  };
}

}  // namespace kelvarin::test
