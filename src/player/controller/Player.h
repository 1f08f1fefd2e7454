#pragma once
// The Player: the one object that plays videos in the main window. It holds the open video, the
// play queue, the resolved streams, the engine and every piece of playback state that the player
// view, the watch page, the Shorts page, the mini player and the hover preview read; it opens and
// closes videos, loads streams into the engine, turns the engine's events into that state, saves
// progress and reports watch time, skips SponsorBlock segments, applies captions, tracks and
// settings, and goes on through the queue at the end of a file.
//
// Everything happens on the UI thread. The engine's threads reach the Player only through its
// event channel, drained in one handler call per batch; background loads run on the worker and
// come back through the UI executor carrying the load generation they started with, and are
// dropped when the Player has moved on (another video, a stop) or is gone.
//
// Observers: the notify callback runs once at the end of every operation that changed what views
// show; PlayerEvents are delivered after it, in the order they happened.

#include "api/annotations/Annotations.h"
#include "api/innertube/WatchNext.h"
#include "api/services/SponsorBlock.h"
#include "api/streams/StreamSet.h"
#include "api/web/WatchReport.h"
#include "core/Clock.h"
#include "core/Executor.h"
#include "core/ToastSink.h"
#include "core/Worker.h"
#include "model/Items.h"
#include "player/controller/FormatChoice.h"
#include "player/controller/PlaybackSettings.h"
#include "player/controller/StreamAddress.h"
#include "player/controller/WatchProgressMap.h"
#include "player/mpv/Engine.h"
#include "store/Records.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kelvarin {

class SettingsHolder;
class Store;
class StreamResolver;
}  // namespace kelvarin

namespace kelvarin::player {

enum class PlayerEvent : uint8_t { Ended = 0, Loaded = 1, AmbientChanged = 2 };

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
  bool operator==(const Rgba&) const = default;
};

// The average colour of a frame for the ambient backdrop: 12 rows by 16 columns of samples, each
// channel's mean scaled by 1.25 and capped at 1. None for frames smaller than 4 by 4.
std::optional<Rgba> ambient_color_of(const VideoFrame& frame);

// The English label of a SponsorBlock category ("Segment" for unknown keys); callers translate it.
std::string_view sponsor_category_label(std::string_view category);

// Where a navigation goes to play a video.
struct WatchRoute {
  std::string video_id;
  std::optional<std::string> playlist_id;
  std::optional<double> start;
  bool shorts = false;  // the Shorts page instead of the watch page
  bool operator==(const WatchRoute&) const = default;
};

// The render size for the video element: the video fitted into 1920x1080 (never enlarged), but no
// larger than the picture as displayed in the element (in device pixels); before the video's size
// is known, the element's size in device pixels capped at 1280x720.
std::pair<uint32_t, uint32_t> render_size_for(double video_w, double video_h, double element_w, double element_h,
                                              double device_pixel_ratio);

// The file name part a screenshot takes from a video id: the id when it is 1 to 64 of
// [A-Za-z0-9_-], else "frame".
std::string screenshot_name_part(std::string_view video_id);

// What the Player needs of the rest of the program.
struct PlayerServices {
  // The settings it reads and the choices it keeps (quality, captions); required.
  PlaybackSettingsPort settings;
  Executor* ui = nullptr;
  Worker* worker = nullptr;
  const Clock* clock = nullptr;
  EngineFactory engine_factory;
  StreamAddresses addresses;
  ToastSink* toasts = nullptr;
  std::shared_ptr<WatchProgressMap> watch_progress;

  // Blocking; run on the worker.
  std::function<Result<StreamSet>(const std::string& video_id)> resolve_streams;
  std::function<std::vector<SkipSegment>(std::string video_id, std::shared_ptr<const PlaybackSettings>)> skip_segments;
  std::function<std::vector<Annotation>(std::string video_id)> annotations;
  std::function<Status(std::string server, std::string uuid, std::string user_id, uint8_t type)> vote_segment;
  // Return at once.
  std::function<void(const std::string& video_id)> invalidate_streams;
  std::function<void(std::string server, std::string uuid)> report_segment_viewed;
  std::function<void(const VideoItem&)> record_history;
  std::function<std::optional<WatchProgress>(const std::string& video_id)> history_progress;
  std::function<void(std::string_view video_id, double position, double duration, bool wait)> save_progress;
  std::function<void(web::WatchReport)> watch_report;
  std::function<std::optional<double>(const std::string& channel_id)> channel_speed;
  std::function<void(const std::string& channel_id, double speed)> set_channel_speed;
  std::function<std::optional<std::filesystem::path>()> screenshot_base;  // the Pictures folder
  std::function<void(const std::string& video_id)> replace_watch_video;
  std::function<std::optional<std::string>()> engine_log_file;
  // Where the open time limit waits (the UI thread's timer); without one there is no limit.
  Timer* timer = nullptr;
  // A load that has not started playing within this time ends with "The video did not start in
  // time" (a playlist of endless segments, a stream that stalls before its first picture); a video
  // that has played and then waits on its stream for as long ends with "The video stopped loading".
  std::chrono::milliseconds open_limit{30'000};
};

// The SponsorBlock segments of a video from the settings' server, in their categories that are not
// off (skip_segments_job); blocking.
std::vector<SkipSegment> skip_segments_for(std::string video_id, std::shared_ptr<const PlaybackSettings> settings);

// The program's own services over `streams`, `proxy`, `store` and `settings` (and the reporters),
// posting to `ui`.
PlayerServices default_player_services(Executor& ui, StreamResolver& streams, proxy::ProxyService& proxy, Store& store,
                                       SettingsHolder& settings, ToastSink* toasts,
                                       std::shared_ptr<WatchProgressMap> progress);

class Player {
 public:
  // Reads the initial volume, speed, quality cap, audio-only and loop flags from the settings.
  explicit Player(PlayerServices services);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // The settings it reads and keeps its choices in (its services').
  const PlaybackSettingsPort& settings() const { return m_services.settings; }

  void set_notify(std::function<void()> notify) { m_notify = std::move(notify); }
  void set_event_listener(std::function<void(PlayerEvent)> listener) { m_on_event = std::move(listener); }

  // ---- opening and closing ----
  // Starts making the engine on the worker, unless it is made or being made already; the UI thread
  // never waits for it. The start-up asks for it once the window has shown its first frame.
  void prepare_engine();
  // Closes the open video (saving and reporting it) and starts the loads of `video`. An explicit
  // start is used as it is; otherwise the stored progress resumes the video when resuming is on.
  // Without an engine (the first video, or an engine that could not start before) it is made first
  // on the worker: until it is ready the video is open and loading, and then the latest video
  // asked for in the meantime plays.
  void play_video(VideoItem video, std::optional<double> start = std::nullopt);
  // Closes the open video without opening another; the queue is emptied, and a video waiting for
  // the engine no longer plays.
  void stop();
  // The quality menu's heights, highest first.
  std::vector<uint32_t> quality_heights() const;
  // Loads the current stream into the engine (from `start` when above 0).
  void load_stream(std::optional<double> start, bool keep_pause);
  // The last save before the program quits.
  void save_on_quit();
  // Where "go to the playing video" leads; none while idle.
  std::optional<WatchRoute> now_playing_route() const;

  // ---- commands ----
  void seek(double target);
  // A time link of a description: seeks there and plays.
  void resume_at(double seconds);
  void toggle_pause();
  void toggle_mute();
  void set_speed(double speed);
  void set_quality(uint32_t height);
  void frame_step(bool forward);
  bool seek_chapter(int direction);
  void save_screenshot();
  void set_volume(double volume);
  // Press-and-hold speed-up: double speed (2 to 4) until released, the speed field unchanged.
  void begin_speed_hold();
  void end_speed_hold();
  // The key-up of the space key that went down while a video was open: ends a speed-up, or pauses
  // and resumes.
  void release_space();
  // A seek that a toast or another later caller runs; does nothing once the Player is gone.
  std::function<void()> seek_later(double target);
  void set_render_size(uint32_t width, uint32_t height);
  // The black laid over the frames the engine renders (Engine::set_render_shade), kept for an
  // engine made later.
  void set_render_shade(uint8_t alpha);
  // The pictures laid over them (Engine::set_render_overlay), kept likewise.
  void set_render_overlay(std::shared_ptr<const FrameOverlay> overlay);
  // The current picture rendered again while nothing plays (paused, ended or waiting for data): a
  // playing engine renders the next frame anyway.
  void redraw_if_still();
  // A text property of the engine, for the statistics overlay.
  std::optional<std::string> engine_text(std::string_view property);
  void set_show_stats(bool on);
  // The player menu's loop switch: whether the end of the video starts it again.
  void set_loop_video(bool on);
  // The end of ambient mode.
  void clear_ambient_color();

  // ---- captions and tracks ----
  void apply_tracks();
  void select_caption(bool on, size_t index);
  void toggle_captions();
  std::vector<std::string> audio_track_labels() const;
  void select_audio_track(std::optional<std::string> name);
  // Re-reads the settings: loop, hardware decoding, caption look, audio only, caption choice.
  void apply_settings();
  // The Shorts page's release puts the loop flag back to the setting.
  void restore_loop_setting();

  // ---- queue ----
  void enqueue(VideoItem item);
  void play_queue_index(size_t index);
  // Replaces the queue (a playlist start); nothing starts playing here.
  void set_queue(std::vector<VideoItem> videos, size_t position);
  // The next queue entry, when the queue drives playback and has one; returns whether it started.
  bool play_next_in_queue();
  // Metadata the watch page loaded for the open video.
  void set_chapters(std::vector<Chapter> chapters, std::vector<HeatmapPoint> heatmap);
  // Replaces the queue without playing anything; without a position the queue does not drive
  // playback until an entry is chosen.
  void replace_queue(std::vector<VideoItem> videos, std::optional<size_t> position);
  // Marks an entry as the current one (none: the queue stops driving playback); nothing plays.
  void set_queue_position(std::optional<size_t> position);
  // Puts the queue into a uniformly random order; the current entry's video stays current (the
  // first entry with its id), or the queue stops driving playback when none has it.
  void shuffle_queue();
  // Empties the queue; the open video goes on.
  void clear_queue();
  // The open video's details arrived: `item` replaces the current item when it is still the same
  // video, and gives its channel id when none is known yet. Returns whether it did.
  bool update_current_item(VideoItem item);
  // Seeks and plays on (a chapter or a comment's time was chosen).
  void seek_and_resume(double target);

  // ---- the engine's side (the channel's handler) ----
  void on_engine_events(std::vector<EngineEvent> batch);

  // ---- state ----
  const std::optional<VideoItem>& video() const { return m_video; }
  const std::vector<VideoItem>& queue() const { return m_queue; }
  std::optional<size_t> queue_position() const { return m_queue_active ? std::optional(m_queue_pos) : std::nullopt; }
  bool has_engine() const { return m_engine != nullptr; }
  Engine* engine() const { return m_engine.get(); }
  const std::optional<std::string>& engine_error() const { return m_engine_error; }
  const std::shared_ptr<const StreamSet>& stream() const { return m_stream; }
  const std::optional<std::string>& error() const { return m_error; }
  bool loading() const { return m_loading; }
  double position() const { return m_position; }
  double duration() const { return m_duration; }
  double cache_time() const { return m_cache_time; }
  double last_saved_position() const { return m_last_saved_position; }
  bool paused() const { return m_paused; }
  bool buffering() const { return m_buffering; }
  bool seeking() const { return m_seeking; }
  bool ended() const { return m_ended; }
  bool retried() const { return m_retried; }
  double volume() const { return m_volume; }
  bool muted() const { return m_muted; }
  bool sb_muted() const { return m_sb_muted; }
  double speed() const { return m_speed; }
  std::optional<double> speed_before_hold() const { return m_speed_before_hold; }
  uint32_t max_height() const { return m_max_height; }
  bool audio_only() const { return m_audio_only; }
  const std::optional<std::string>& audio_track() const { return m_audio_track; }
  bool loop_video() const { return m_loop_video; }
  std::optional<size_t> caption_track() const { return m_caption_track; }
  const std::vector<Chapter>& chapters() const { return m_chapters; }
  const std::vector<HeatmapPoint>& heatmap() const { return m_heatmap; }
  const std::optional<Storyboard>& storyboard() const { return m_storyboard; }
  const std::vector<SkipSegment>& segments() const { return m_segments; }
  const std::set<std::string>& skipped_segments() const { return m_skipped_segments; }
  const std::optional<SkipSegment>& sb_prompt() const { return m_sb_prompt; }
  const std::optional<std::string>& channel_id() const { return m_channel_id; }
  const std::shared_ptr<const std::vector<Annotation>>& annotations() const { return m_annotations; }
  // The newest frame and a process-wide id that changes with every new frame image.
  const std::shared_ptr<const VideoFrame>& frame() const { return m_frame; }
  uint64_t frame_image_id() const { return m_frame_image_id; }
  size_t retired_frame_count() const { return m_retired_frames.size(); }
  uint32_t frame_count() const { return m_frame_count; }
  double video_width() const { return m_video_width; }
  double video_height() const { return m_video_height; }
  const std::optional<Rgba>& ambient_color() const { return m_ambient_color; }
  uint64_t generation() const { return m_generation; }
  bool show_stats() const { return m_show_stats; }
  // What the notifications so far covered, as numbers that move on with each: the state (anything
  // but the playing picture and the position) and the position (the time and the cache's end). A
  // new frame of a video that shows one already moves neither.
  uint64_t state_serial() const { return m_state_serial; }
  uint64_t position_serial() const { return m_position_serial; }

 private:
  // One operation on the Player: the outermost one delivers the notification and the events.
  class Update {
   public:
    explicit Update(Player& p) : m_p(p) { ++m_p.m_update_depth; }
    ~Update() {
      if (--m_p.m_update_depth == 0) m_p.flush();
    }
    Update(const Update&) = delete;
    Update& operator=(const Update&) = delete;

   private:
    Player& m_p;
  };

  void notify() {
    m_notify_pending = true;
    ++m_state_serial;
  }
  // A notification of a new picture or position only.
  void notify_moving() { m_notify_pending = true; }
  void emit_event(PlayerEvent e) { m_pending_events.push_back(e); }
  void flush();

  // The engine made on the worker arrived (or could not start).
  void engine_made(std::shared_ptr<EngineEventChannel> channel, Result<std::shared_ptr<Engine>> engine);
  void close_current();
  void clear_frames();
  void reset_load_tracking();
  // The open time limit of the load with this token has passed.
  void open_time_passed(uint64_t token);
  // The stream started or stopped keeping the player waiting; the limit of the wait with this
  // token has passed.
  void watch_stall();
  void stall_time_passed(uint64_t token);
  bool is_current_entry(int64_t entry) const { return m_load_entry && *m_load_entry == entry; }

  // Runs the job on the worker and applies its value inside an update, unless the Player is gone.
  template <typename Job, typename Apply>
  void start_load(Job job, Apply apply) {
    std::weak_ptr<Player*> weak = m_self;
    run_on_worker(*m_services.worker, *m_services.ui, std::move(job),
                  [weak, apply = std::move(apply)](auto result) mutable {
                    auto self = weak.lock();
                    if (!self) return;
                    Update u(**self);
                    apply(**self, std::move(result));
                  });
  }
  void start_stream_load(const std::string& id, std::optional<double> start);
  void apply_stream_result(uint64_t generation, std::optional<double> start, Result<StreamSet> result);
  void apply_retry_stream_result(uint64_t generation, std::optional<double> start, Result<StreamSet> result);

  void on_property(std::string_view name, const MpvValue& value);
  // A reported value of a property the Player also sets, checked against the engine's own.
  bool current_flag(std::string_view name, bool reported, bool held);
  double current_double(std::string_view name, double reported, double held);
  void on_position(double value);
  void on_frame_ready();
  void on_end_file(const EndFile& end);
  void on_end_of_file();
  void apply_progress_rule();
  void evaluate_segments(double position);
  void auto_skip(const SkipSegment& segment, const PlaybackSettings& settings);
  // Stores the caption choice: on in that language, or off (the language kept).
  void store_captions(std::optional<std::string> language);
  void save_and_report(double position, bool wait);
  void report_state(double position);

  FormatPrefs format_prefs() const;
  void apply_caption_style_now();

  PlayerServices m_services;
  std::shared_ptr<Player*> m_self;  // expires with the Player; background results hold it weakly
  std::function<void()> m_notify;
  std::function<void(PlayerEvent)> m_on_event;
  int m_update_depth = 0;
  bool m_notify_pending = false;
  std::vector<PlayerEvent> m_pending_events;

  std::shared_ptr<Engine> m_engine;
  uint8_t m_render_shade = 0;
  std::shared_ptr<const FrameOverlay> m_render_overlay;
  std::shared_ptr<EngineEventChannel> m_channel;
  std::optional<std::string> m_engine_error;
  // The engine being made on the worker; whether the open video waits for it to start playing
  // (nothing of it has played, been recorded or reported yet), and from where.
  bool m_engine_coming = false;
  bool m_waiting = false;
  std::optional<double> m_waiting_start;
  // Loads sent to the engine: the reply token of the latest, the playlist entry its reply named,
  // and whether that entry's file has loaded. Only that entry's events are applied.
  uint64_t m_next_load_token = 1;
  uint64_t m_load_token = 0;
  std::optional<int64_t> m_load_entry;
  bool m_file_loaded = false;
  bool m_started = false;  // the entry has played (its first playback restart)

  std::optional<VideoItem> m_video;
  std::vector<VideoItem> m_queue;
  bool m_queue_active = false;
  size_t m_queue_pos = 0;
  std::shared_ptr<const StreamSet> m_stream;
  std::optional<std::string> m_error;
  bool m_loading = false;
  double m_position = 0;
  double m_duration = 0;
  double m_cache_time = 0;
  double m_last_saved_position = 0;
  bool m_paused = true;
  bool m_buffering = false;
  uint64_t m_stall_token = 0;
  bool m_seeking = false;
  bool m_ended = false;
  bool m_retried = false;
  double m_volume = 80;
  bool m_muted = false;
  bool m_sb_muted = false;
  double m_speed = 1;
  std::optional<double> m_speed_before_hold;
  uint32_t m_max_height = 1080;
  bool m_audio_only = false;
  std::optional<std::string> m_audio_track;
  bool m_loop_video = false;
  std::optional<size_t> m_caption_track;
  std::vector<Chapter> m_chapters;
  std::vector<HeatmapPoint> m_heatmap;
  std::optional<Storyboard> m_storyboard;
  std::vector<SkipSegment> m_segments;
  std::set<std::string> m_skipped_segments;
  std::optional<SkipSegment> m_sb_prompt;
  std::optional<std::string> m_channel_id;
  std::shared_ptr<const std::vector<Annotation>> m_annotations;
  std::shared_ptr<const VideoFrame> m_frame;
  uint64_t m_frame_image_id = 0;
  std::deque<std::shared_ptr<const VideoFrame>> m_retired_frames;
  uint32_t m_frame_count = 0;
  double m_video_width = 16;
  double m_video_height = 9;
  std::optional<Rgba> m_ambient_color;
  std::chrono::steady_clock::time_point m_last_property_notify;
  uint64_t m_generation = 0;
  bool m_show_stats = false;
  uint64_t m_state_serial = 0;
  uint64_t m_position_serial = 0;
};

// The next video: the queue's next entry when it drives playback, else the watch page's pick
// (navigated to), else nothing. Returns whether something was started or navigated to.
bool play_next(Player& player, const std::optional<VideoItem>& autoplay_next,
               const std::function<void(const WatchRoute&)>& navigate);

// A playlist row click: the page's list becomes the queue at the clicked row, and the route to
// navigate to plays the clicked video with the playlist's id ("local:{n}" for a local playlist).
WatchRoute start_playlist_at(Player& player, std::vector<VideoItem> videos, size_t index, const std::string& clicked_id,
                             std::string playlist_id);

// "Play all" and "Shuffle": the whole list becomes the queue (shuffled with `shuffle`, which has no
// playlist id in its route); none for an empty list.
std::optional<WatchRoute> start_playlist_all(Player& player, std::vector<VideoItem> videos, std::string playlist_id,
                                             bool shuffle);

// The playlist id of a local playlist in a watch route.
std::string local_playlist_id(int64_t number);

}  // namespace kelvarin::player
