#pragma once
// A Player over a fake engine and recorded services, with the UI thread, the worker and time all
// driven by the test: open a video, answer its loads, play the engine's events.

#include "player/controller/Player.h"
#include "settings/SettingsHolder.h"

#include "FakeEngine.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelvarin::test {

struct RecordedToast {
  std::string message;
  std::vector<ToastAction> actions;
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const auto& a : actions) out.push_back(a.label);
    return out;
  }
};

struct RecordingToasts : ToastSink {
  std::vector<RecordedToast> shown;
  void show_toast(std::string message, std::vector<ToastAction> actions) override {
    shown.push_back({std::move(message), std::move(actions)});
  }
};

// Equality is the defaulted one, so positions and durations must match exactly, without a
// tolerance.
struct SaveCall {
  std::string id;
  double position, duration;
  bool wait;
  bool operator==(const SaveCall&) const = default;
};

inline VideoItem test_video(std::string id, std::optional<uint64_t> duration = 600, std::string title = "Title") {
  VideoItem v;
  v.id = std::move(id);
  v.title = std::move(title);
  v.channel_name = "Channel";
  v.channel_id = "UCchannel";
  v.duration_secs = duration;
  return v;
}

// A set with one 720p video and one audio format on the video CDN, and two caption tracks.
inline StreamSet test_stream(std::string id = "vid00000001") {
  StreamSet s;
  s.video_id = std::move(id);
  // Title, author and channel id differ from those of test_video(), so an assertion can tell which
  // of the two a shown value came from.
  s.title = "Stream title";
  s.author = "Stream author";
  s.channel_id = "UCstream";
  s.length_seconds = 600;
  StreamFormat v;
  v.url = "https://r1.googlevideo.com/v";
  v.mime_type = "video/webm";
  v.codecs = "vp9";
  v.width = 1280;
  v.height = 720;
  v.fps = 30;
  v.bitrate = 2'000'000;
  StreamFormat a;
  a.url = "https://r1.googlevideo.com/a";
  a.mime_type = "audio/webm";
  a.codecs = "opus";
  a.bitrate = 128'000;
  a.is_audio = true;
  a.audio_is_default = true;
  a.audio_track_name = "English original";
  s.video_formats = {v};
  s.audio_formats = {a};
  s.caption_tracks = {CaptionTrack{"en", "English", "https://captions/en", false},
                      CaptionTrack{"de", "Deutsch", "https://captions/de", false}};
  return s;
}

struct PlayerHarness {
  PlayerHarness() : scope(holder) { start(); }
  // Starts from the given settings.
  explicit PlayerHarness(PlaybackSettings initial)
      : scope(holder), playback(std::make_shared<const PlaybackSettings>(std::move(initial))) {
    start();
  }

  void start() {
    player::PlayerServices s;
    // The Player reads and writes these; the holder is only the process's (the texts' language).
    s.settings = PlaybackSettingsPort([this] { return playback; },
                                      [this](const PlaybackChange& change) {
                                        writes.push_back(change);
                                        set([&change](PlaybackSettings& p) { written(p, change); });
                                      });
    s.ui = &ui;
    s.worker = &worker;
    s.clock = &clock;
    s.engine_factory = engines.factory();
    s.addresses = {
        [](const std::string& url, uint32_t max, const std::optional<std::string>& audio) {
          return "http://proxy/h?u=" + url + "&max=" + std::to_string(max) + (audio ? "&audio=" + *audio : "");
        },
        [](const std::string& url, std::optional<uint64_t>, const std::string&) { return "http://proxy/s?u=" + url; }};
    s.toasts = &toasts;
    s.watch_progress = progress;
    s.resolve_streams = [this](const std::string& id) -> Result<StreamSet> {
      resolved.push_back(id);
      auto it = streams.find(id);
      if (it == streams.end()) return Error("no streams for " + id);
      return it->second;
    };
    s.skip_segments = [this](std::string, std::shared_ptr<const PlaybackSettings>) { return segments_answer; };
    s.annotations = [this](std::string) { return annotations_answer; };
    s.vote_segment = [this](std::string server, std::string uuid, std::string user, uint8_t type) -> Status {
      votes.push_back(server + "|" + uuid + "|" + user + "|" + std::to_string(type));
      return vote_result;
    };
    s.invalidate_streams = [this](const std::string& id) { invalidated.push_back(id); };
    s.report_segment_viewed = [this](std::string server, std::string uuid) { viewed.push_back(server + "|" + uuid); };
    s.record_history = [this](const VideoItem& v) { history_records.push_back(v.id); };
    s.history_progress = [this](const std::string& id) -> std::optional<WatchProgress> {
      progress_lookups.push_back(id);
      auto it = history.find(id);
      if (it == history.end()) return std::nullopt;
      return it->second;
    };
    s.save_progress = [this](std::string_view id, double pos, double dur, bool wait) {
      saves.push_back({std::string(id), pos, dur, wait});
    };
    s.watch_report = [this](web::WatchReport r) { reports.push_back(std::move(r)); };
    s.channel_speed = [this](const std::string& c) -> std::optional<double> {
      auto it = channel_speeds.find(c);
      if (it == channel_speeds.end()) return std::nullopt;
      return it->second;
    };
    s.set_channel_speed = [this](const std::string& c, double v) { channel_speeds[c] = v; };
    s.screenshot_base = [this]() { return screenshot_base; };
    s.replace_watch_video = [this](const std::string& id) { replaced_watch.push_back(id); };
    s.engine_log_file = [] { return std::optional<std::string>(); };
    s.timer = &timer;
    player = std::make_unique<player::Player>(std::move(s));
    player->set_notify([this] { ++notifies; });
    player->set_event_listener([this](player::PlayerEvent e) { events.push_back(e); });
  }

  // Runs the worker's jobs and the UI thread's tasks until both are quiet.
  void run() {
    while (worker.run_pending() + ui.run_pending() > 0) {
    }
  }
  FakeEngine& engine() { return engines.last(); }
  void send(player::EngineEvent e) {
    engine().events->send(std::move(e));
    ui.run_pending();
  }
  // The engine takes the value and reports it.
  void property(std::string_view name, player::MpvValue value) {
    engine().hold(name, value);
    send(player::PropertyChange{name, std::move(value)});
  }
  // Opens a video whose streams resolve to `stream` and lets the engine load it as entry `entry`.
  void open(VideoItem v, std::optional<double> start = std::nullopt, std::optional<StreamSet> stream = std::nullopt,
            int64_t entry = 1) {
    std::string id = v.id;
    streams[id] = stream ? *stream : test_stream(id);
    player->play_video(std::move(v), start);
    run();
    engine().answer_last_load(entry);
    send(player::FileLoaded{entry});
  }
  // Opens a video whose engine has taken the load as `entry` but not loaded the file yet.
  void loading(VideoItem v, int64_t entry = 1) {
    std::string id = v.id;
    streams[id] = test_stream(id);
    player->play_video(std::move(v));
    run();
    engine().answer_last_load(entry);
  }
  // The open video plays at `t`; what was saved and reported until now is forgotten.
  void playing_at(double t) {
    property("pause", false);
    property("time-pos", t);
    saves.clear();
    reports.clear();
  }
  std::vector<std::string> last_loadfile() {
    auto loads = engine().commands_named("loadfile");
    return loads.empty() ? std::vector<std::string>{} : loads.back();
  }
  // A new snapshot of the settings, as an update of the holder makes one.
  void set(const std::function<void(PlaybackSettings&)>& change) {
    PlaybackSettings next = *playback;
    change(next);
    playback = std::make_shared<const PlaybackSettings>(std::move(next));
  }
  // What a holder's update makes of a write-back.
  static void written(PlaybackSettings& p, const PlaybackChange& c) {
    if (c.volume) p.volume = *c.volume;
    if (c.default_quality) p.default_quality = *c.default_quality;
    if (c.captions_enabled) p.captions_enabled = *c.captions_enabled;
    if (c.captions_lang) p.captions_lang = *c.captions_lang;
    if (c.audio_only) p.audio_only = *c.audio_only;
    if (c.ambient_mode) p.ambient_mode = *c.ambient_mode;
    if (c.annotations) p.annotations = *c.annotations;
  }

  SettingsHolder holder;
  ScopedSettingsHolder scope;
  std::shared_ptr<const PlaybackSettings> playback =
      std::make_shared<const PlaybackSettings>(default_playback_settings());
  std::vector<PlaybackChange> writes;
  ManualClock clock;
  ManualTimer timer{clock};  // the open time limit's
  ManualExecutor ui;
  ManualWorker worker;
  FakeEngineFactory engines;
  RecordingToasts toasts;
  std::shared_ptr<player::WatchProgressMap> progress = std::make_shared<player::WatchProgressMap>();
  std::map<std::string, StreamSet> streams;  // a video without an entry fails to resolve
  std::vector<SkipSegment> segments_answer;
  std::vector<Annotation> annotations_answer;
  Status vote_result;
  std::vector<std::string> resolved, invalidated, viewed, votes, history_records, progress_lookups, replaced_watch;
  std::map<std::string, WatchProgress> history;
  std::vector<SaveCall> saves;
  std::vector<web::WatchReport> reports;
  std::map<std::string, double> channel_speeds;
  std::optional<std::filesystem::path> screenshot_base;
  int notifies = 0;
  std::vector<player::PlayerEvent> events;
  std::unique_ptr<player::Player> player;
};

// "Start", "Progress" or "Stop" with the video id and the number, for comparing report lists.
inline std::string describe(const web::WatchReport& r) {
  // Seconds are cut to whole numbers, not rounded: a playing report for "a" at 12.9 reads
  // "Progress a 12 playing". The final std::get throws for a report that is none of the three
  // kinds.
  if (auto* s = std::get_if<web::WatchStart>(&r))
    return "Start " + s->video_id + " " + std::to_string(int(s->duration));
  if (auto* p = std::get_if<web::WatchProgress>(&r))
    return "Progress " + p->video_id + " " + std::to_string(int(p->position)) + (p->playing ? " playing" : " paused");
  auto& st = std::get<web::WatchStop>(r);
  return "Stop " + st.video_id + " " + std::to_string(int(st.position));
}
inline std::vector<std::string> describe_all(const std::vector<web::WatchReport>& reports) {
  std::vector<std::string> out;
  for (const auto& r : reports) out.push_back(describe(r));
  return out;
}

}  // namespace kelvarin::test
