/*
 * Drives one playback engine for the open video: starts it on a worker, looks up streams, loads
 * files and turns user commands into engine commands. play_video waits for the engine if there is
 * none; otherwise it clears what belonged to the last video and starts the lookups, and
 * load_stream opens the chosen address. Answers can come late, so m_generation ties lookups to
 * their video, m_load_token and m_stall_token tie timers to their load or stall, and weak copies
 * of m_self tie callbacks to a living Player. Changes are marked with notify, and flush hands the
 * queued notification and events to the callbacks.
 */
#include "player/controller/Player.h"

#include "core/Log.h"
#include "core/Perf.h"
#include "core/Url.h"
#include "i18n/I18n.h"
#include "platform/Platform.h"
#include "player/controller/Captions.h"
#include "player/controller/EngineSetup.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace kelvarin::player {

namespace fs = std::filesystem;

// Both queues are emptied into locals before a callback runs. A callback may call back into the
// Player and queue more; that goes into the fresh members and does not disturb the loop here.
void Player::flush() {
  bool notify = std::exchange(m_notify_pending, false);
  auto events = std::exchange(m_pending_events, {});
  if (notify && m_notify) m_notify();
  for (PlayerEvent e : events)
    if (m_on_event) m_on_event(e);
}

Player::Player(PlayerServices services)
    : m_services(std::move(services)),
      m_self(std::make_shared<Player*>(this)),
      m_annotations(std::make_shared<const std::vector<Annotation>>()) {
  // Checked before the first read below, which needs a filled port.
  if (!m_services.settings) {
    log_error("player", "the Player was made without settings");
    std::abort();
  }
  // These are starting values only. Later setters change the members, and apply_settings takes
  // over just some of the settings again.
  auto s = settings().current();
  m_volume = s->volume;
  m_speed = s->default_speed;
  m_max_height = s->default_quality;
  m_audio_only = s->audio_only;
  m_loop_video = s->loop_video;
  m_last_property_notify = m_services.clock->steady_now();
}

Player::~Player() {
  // With m_self gone first, the weak copies held by timers, worker tasks and seek_later functions
  // no longer lock, so none of them reaches a Player being destroyed.
  m_self.reset();
  if (m_channel) m_channel->close();
}

// The values are matched to FormatPrefs by position, so their order must follow its declaration;
// swapping the two flags would still compile.
FormatPrefs Player::format_prefs() const {
  auto s = settings().current();
  return {s->codec_pref, s->enhanced_bitrate, s->original_audio, s->language};
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void Player::report_state(double position) {
  if (m_video) m_services.watch_report(web::WatchProgress{m_video->id, position, !m_paused});
}

// Needs m_video to be set; callers check it. With wait the caller stays until the save is done, as
// on closing and quitting, while a pause only queues it.
void Player::save_and_report(double position, bool wait) {
  if (m_waiting) return;  // nothing of it has played yet
  m_services.save_progress(m_video->id, position, m_duration, wait);
  m_last_saved_position = position;
  report_state(position);
}

// Must run while m_video and m_position still describe the video being left, so play_video and
// stop call it before changing either. A video still waiting for the engine is neither saved nor
// reported as stopped.
void Player::close_current() {
  if (!m_video || m_waiting) return;
  save_and_report(m_position, true);
  m_services.watch_report(web::WatchStop{m_video->id, m_position});
}

void Player::clear_frames() {
  m_frame.reset();
  m_retired_frames.clear();
  // A picture of the file before may still wait in the engine's slot.
  if (m_engine) (void)m_engine->take_frame();
}

// Clearing the token disowns the load: an open timer still carrying the earlier number finds no
// match in open_time_passed and does nothing.
void Player::reset_load_tracking() {
  m_load_token = 0;
  m_load_entry.reset();
  m_file_loaded = false;
  m_started = false;
}

namespace {

// The engine with its channel closed before it is torn down, whoever lets go of it last: one whose
// Player went, or whose hand-over task is dropped unrun with the executor, sends nothing into an
// executor that may be gone.
Result<std::shared_ptr<Engine>> closing_its_channel(Result<std::shared_ptr<Engine>> made,
                                                    std::shared_ptr<EngineEventChannel> channel) {
  if (!made.ok()) return made;
  struct Held {
    std::shared_ptr<EngineEventChannel> channel;
    std::shared_ptr<Engine> engine;
    ~Held() {
      if (channel) channel->close();
    }
  };
  // The returned pointer shares ownership of Held but points at the engine inside it. When the
  // last copy goes, the destructor body closes the channel first, and only then are the members
  // destroyed and the engine with them.
  auto held = std::make_shared<Held>();
  held->channel = std::move(channel);
  held->engine = std::move(made).value();
  Engine* engine = held->engine.get();
  return std::shared_ptr<Engine>(std::move(held), engine);
}

}  // namespace

void Player::prepare_engine() {
  // Safe to call repeatedly: one start at a time, and none once there is an engine. engine_made
  // clears the flag, so a failed start can be tried again by the next play_video.
  if (m_engine || m_engine_coming) return;
  m_engine_coming = true;
  std::weak_ptr<Player*> weak = m_self;
  auto channel = EngineEventChannel::create(*m_services.ui, [weak](EngineEventChannel::Batch batch) {
    if (auto self = weak.lock()) (*self)->on_engine_events(std::move(batch));
  });
  // Held from now: a Player that goes while libmpv starts closes it, so the engine's first events
  // never reach an executor that may be gone by the time the worker is done.
  m_channel = channel;
  // The options from the settings as they are now, on this thread; libmpv starts on the worker.
  auto options = main_engine_options(*m_services.settings.current(),
                                     m_services.engine_log_file ? m_services.engine_log_file() : std::nullopt);
  // The factory runs on the worker, and the result comes back on the ui executor. The options are
  // moved into the task, so the worker never reads the settings.
  run_on_worker(
      *m_services.worker, *m_services.ui,
      [factory = m_services.engine_factory, options = std::move(options), channel] {
        return closing_its_channel(factory(options, channel), channel);
      },
      [weak, channel](Result<std::shared_ptr<Engine>> engine) mutable {
        auto self = weak.lock();
        if (!self) {
          // Nobody takes it: its teardown's events go nowhere.
          channel->close();
          return;
        }
        Update u(**self);
        (*self)->engine_made(std::move(channel), std::move(engine));
      });
}

void Player::engine_made(std::shared_ptr<EngineEventChannel> channel, Result<std::shared_ptr<Engine>> engine) {
  m_engine_coming = false;
  if (perf_enabled()) perf_mark(engine.ok() ? "player engine" : "player engine failed");
  // Taken and cleared before anything else, because close_current and save_and_report do nothing
  // while it is set. After stop() it is already false, so an engine that arrives then starts no
  // video.
  const bool waiting = std::exchange(m_waiting, false);
  if (!engine.ok()) {
    channel->close();
    m_channel.reset();
    // Only a video asked for shows it; the next one tries again.
    if (waiting) {
      m_engine_error = tr_fmt("Could not start the video engine (libmpv): {0}", engine.error().to_string());
      m_loading = false;
      notify();
    }
    return;
  }
  m_engine = std::move(engine).value();
  m_channel = std::move(channel);
  // Shade and overlay may have been set before there was an engine; the kept values are handed
  // over now.
  if (m_render_shade > 0) m_engine->set_render_shade(m_render_shade);
  if (m_render_overlay) m_engine->set_render_overlay(m_render_overlay);
  notify();  // the views size its frames
  if (waiting && m_video) {
    // What the page gave the video while it waited (its chapters from the details) stays with it.
    auto chapters = std::move(m_chapters);
    auto heatmap = std::move(m_heatmap);
    VideoItem video = std::move(*m_video);
    // Emptied so that close_current, called first in play_video, finds no video. Otherwise it
    // would save and report a stop for one that has not played.
    m_video.reset();
    play_video(std::move(video), m_waiting_start);
    m_chapters = std::move(chapters);
    m_heatmap = std::move(heatmap);
  }
}

void Player::play_video(VideoItem video, std::optional<double> start) {
  Update u(*this);
  close_current();
  // The request is parked in m_video and m_waiting_start, and engine_made calls play_video again
  // with them. Another video asked for meanwhile simply replaces the parked one.
  if (!m_engine) {
    m_waiting = true;
    m_waiting_start = start;
    m_video = std::move(video);
    m_loading = true;
    m_chapters.clear();
    m_heatmap.clear();
    prepare_engine();
    notify();
    return;
  }
  // From here on, answers to lookups started for an earlier video carry an old generation and are
  // dropped.
  ++m_generation;
  m_retried = false;
  m_video = std::move(video);
  m_loading = true;
  m_error.reset();
  m_position = 0;
  // The listed length serves until something better is known; 0 stands for unknown, and seek then
  // has no upper limit.
  m_duration = m_video->duration_secs ? static_cast<double>(*m_video->duration_secs) : 0;
  m_ended = false;

  m_segments.clear();
  m_skipped_segments.clear();
  m_sb_prompt.reset();
  m_stream.reset();
  m_storyboard.reset();
  m_chapters.clear();
  m_heatmap.clear();
  m_annotations = std::make_shared<const std::vector<Annotation>>();
  m_ambient_color.reset();
  m_channel_id = m_video->channel_id;
  m_audio_track.reset();
  clear_frames();
  // Events of the file before are still queued; none of them belongs to this load.
  reset_load_tracking();

  (void)m_engine->command({"stop"});
  m_services.record_history(*m_video);
  m_services.watch_report(web::WatchStart{m_video->id, m_duration});

  auto settings = m_services.settings.current();
  // An explicit start wins over the history.
  if (!start && settings->resume_playback) {
    // One row of the history, not the whole progress map.
    if (auto stored = m_services.history_progress(m_video->id)) {
      double p = stored->progress, d = stored->duration;
      // Resumes only past the first 10 seconds and more than 15 seconds before the end. With a
      // length of 600, a stored 300 resumes at 300, while 590 fails 590 < 585 and starts over.
      // With no stored length only the first test counts.
      if (p > 10 && (d <= 0 || p < d - 15)) start = p;
    }
  }
  // The first position of this video is measured from where it starts, not from where the video
  // before was last saved.
  m_last_saved_position = start.value_or(0);
  notify();

  // The lookups get copies of the id and generation, since m_video and m_generation may have moved
  // on when they answer.
  const std::string id = m_video->id;
  const uint64_t generation = m_generation;
  if (settings->annotations) {
    start_load([job = m_services.annotations, id] { return job(id); },
               [generation](Player& p, std::vector<Annotation> list) {
                 if (p.m_generation != generation || list.empty()) return;
                 p.m_annotations = std::make_shared<const std::vector<Annotation>>(std::move(list));
                 p.notify();
               });
  }
  if (settings->sponsorblock) {
    start_load([job = m_services.skip_segments, id, settings] { return job(id, settings); },
               [generation](Player& p, std::vector<SkipSegment> segments) {
                 if (p.m_generation != generation) return;
                 p.m_segments = std::move(segments);
                 p.notify();
               });
  }
  // Annotations and skip segments load alongside and do not hold up the stream.
  start_stream_load(id, start);
}

// The generation is read now, not when the answer arrives, so apply_stream_result can tell whether
// the result still belongs to the open video.
void Player::start_stream_load(const std::string& id, std::optional<double> start) {
  const uint64_t generation = m_generation;
  start_load([job = m_services.resolve_streams, id] { return job(id); },
             [generation, start](Player& p, Result<StreamSet> result) {
               p.apply_stream_result(generation, start, std::move(result));
             });
}

// Progress is saved before the state is cleared. The new generation then drops lookups under way,
// and clearing m_waiting keeps a starting engine from opening the video.
void Player::stop() {
  Update u(*this);
  close_current();
  m_waiting = false;
  ++m_generation;
  if (m_engine) (void)m_engine->command({"stop"});
  reset_load_tracking();
  m_video.reset();
  m_stream.reset();
  m_loading = false;
  m_queue.clear();
  m_queue_active = false;
  clear_frames();
  notify();
}

std::vector<uint32_t> Player::quality_heights() const {
  if (!m_stream) return {};
  auto classes = quality_classes(m_stream->video_formats);
  std::sort(classes.begin(), classes.end(), std::greater<>());
  // unique removes only equal neighbours, so the sort must come first. Classes 720, 1080, 720
  // become 1080, 720.
  classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
  return classes;
}

// Opens the stream already resolved, so a change of quality, audio track or audio-only mode needs
// no new lookup. With keep_pause a paused video stays paused after the reload; without it the new
// file plays.
void Player::load_stream(std::optional<double> start, bool keep_pause) {
  Update u(*this);
  if (!m_engine || !m_stream) return;
  const StreamSet& set = *m_stream;
  auto url = main_stream_url(set, m_max_height, m_audio_only, format_prefs(), m_audio_track, m_services.addresses);
  if (!url) {
    m_error = std::string(tr("No playable stream found"));
    m_loading = false;
    notify();
    return;
  }
  LoadOptions options;
  options.speed = m_speed;
  options.hls_vod = set.is_hls && !set.is_live;
  options.start = start;
  options.paused = keep_pause && m_paused;
  if (m_video) options.title = m_video->title;

  // The engine keeps this property between files, so "auto" has to be set again after an
  // audio-only load or the picture would stay off.
  m_engine->set_string("vid", m_audio_only ? "no" : "auto");
  m_loading = true;
  // Set before the file is sent, so the load can be recognised by its token from its first event
  // on. The same number goes to the open timer below.
  m_load_token = m_next_load_token++;
  ++m_stall_token;  // a stall of the file before is no longer this load's
  m_load_entry.reset();
  m_file_loaded = false;
  m_started = false;
  if (auto sent = load_file(*m_engine, *url, per_file_options(options), m_load_token); !sent.ok()) {
    m_loading = false;
    m_error = sent.error().to_string();
  } else if (m_services.timer) {
    std::weak_ptr<Player*> weak = m_self;
    m_services.timer->post_after(m_services.open_limit, [weak, token = m_load_token] {
      if (auto self = weak.lock()) (*self)->open_time_passed(token);
    });
  }
  notify();
}

void Player::open_time_passed(uint64_t token) {
  // The timer is not cancelled when a video starts. It fires anyway and does nothing if another
  // load took over, playback began or an error already shows.
  if (token != m_load_token || m_started || m_error) return;
  Update u(*this);
  if (m_engine) (void)m_engine->command({"stop"});
  reset_load_tracking();
  m_loading = false;
  m_buffering = false;
  m_error = std::string(tr("The video did not start in time"));
  notify();
}

// A video that stalls once it has played gets the same time as a start: waiting on the stream for
// longer ends in "The video stopped loading" (its Retry resumes where it stopped). Every change of
// the waiting, and every load, starts the count anew.
void Player::watch_stall() {
  // Counted up before the checks on purpose. When buffering ends this function returns early, but
  // the timer already running now holds an old number and can no longer stop the video.
  const uint64_t token = ++m_stall_token;
  if (!m_buffering || !m_started || m_error || !m_services.timer) return;
  std::weak_ptr<Player*> weak = m_self;
  m_services.timer->post_after(m_services.open_limit, [weak, token] {
    if (auto self = weak.lock()) (*self)->stall_time_passed(token);
  });
}

void Player::stall_time_passed(uint64_t token) {
  // Buffering that ended and began again has a newer token, so only one unbroken wait of the full
  // limit gets past this line.
  if (token != m_stall_token || !m_buffering || m_error) return;
  Update u(*this);
  if (m_engine) (void)m_engine->command({"stop"});
  reset_load_tracking();
  m_loading = false;
  m_buffering = false;
  m_error = std::string(tr("The video stopped loading"));
  notify();
}

// Waits for the save, so that it is finished before the process goes on to end. The video stays
// open and no stop is reported.
void Player::save_on_quit() {
  Update u(*this);
  if (!m_video) return;
  save_and_report(m_position, true);
}

std::optional<WatchRoute> Player::now_playing_route() const {
  if (!m_video) return std::nullopt;
  WatchRoute route{m_video->id, std::nullopt, std::nullopt, false};
  // A short gets the shorts route only while the setting does not send shorts to the normal
  // player.
  route.shorts = m_video->is_short && !settings().current()->shorts_in_player;
  return route;
}

// ---------------------------------------------------------------------------------------------
// Commands

void Player::seek(double target) {
  // With a length of 100, a target of 120 becomes 99.9 and -5 becomes 0. The outer max also keeps
  // lengths under 0.1 from giving a negative target. With the length unknown only the lower limit
  // holds.
  Update u(*this);
  if (m_duration > 0) target = std::max(0.0, std::min(target, m_duration - 0.1));
  else if (target < 0) target = 0;
  // Set at once, so views and a following chapter step work from the target without waiting for
  // the engine to report it.
  m_position = target;
  if (m_engine) (void)m_engine->command({"seek", plain_decimal(target), "absolute+exact"});
  notify();
}

// The returned function may outlive the Player; it then does nothing.
std::function<void()> Player::seek_later(double target) {
  std::weak_ptr<Player*> weak = m_self;
  return [weak, target] {
    if (auto self = weak.lock()) (*self)->seek(target);
  };
}

void Player::resume_at(double seconds) {
  Update u(*this);
  seek(seconds);
  m_paused = false;
  if (m_engine) m_engine->set_flag("pause", false);
  notify();
}

void Player::toggle_pause() {
  Update u(*this);
  // After the end a toggle means replay: it goes to 0 and plays, whatever m_paused was.
  if (m_ended) {
    seek(0);
    m_paused = false;
    if (m_engine) m_engine->set_flag("pause", false);
    notify();
    return;
  }
  m_paused = !m_paused;
  if (m_engine) m_engine->set_flag("pause", m_paused);
  // The writer keeps its saves in order, so a pause queues its save instead of waiting on this thread.
  if (m_paused && m_video) save_and_report(m_position, false);
  notify();
}

void Player::toggle_mute() {
  Update u(*this);
  m_muted = !m_muted;
  if (m_engine) m_engine->set_flag("mute", m_muted);
  notify();
}

void Player::set_volume(double volume) {
  Update u(*this);
  m_volume = std::clamp(volume, 0.0, 150.0);
  if (m_engine) m_engine->set_double("volume", m_volume);
  notify();
}

void Player::set_speed(double speed) {
  Update u(*this);
  // Rounded to hundredths first, then limited: 1.256 becomes 1.26 and 7 becomes 5.
  double rounded = std::round(speed * 100) / 100;
  rounded = std::clamp(rounded, 0.1, 5.0);
  // A speed chosen during a hold ends the hold; otherwise end_speed_hold would put the older speed
  // back over it.
  m_speed_before_hold.reset();
  m_speed = rounded;
  if (m_engine) m_engine->set_double("speed", rounded);
  if (settings().current()->remember_speed_per_channel && m_channel_id)
    m_services.set_channel_speed(*m_channel_id, rounded);
  notify();
}

void Player::set_quality(uint32_t height) {
  Update u(*this);
  // 0 means no cap and applies to this session without being remembered.
  if (height != 0 && settings().current()->remember_quality) settings().write({.default_quality = height});
  m_max_height = height;
  load_stream(m_position, true);
}

void Player::frame_step(bool forward) {
  Update u(*this);
  if (m_engine) (void)m_engine->command({forward ? "frame-step" : "frame-back-step"});
}

bool Player::seek_chapter(int direction) {
  Update u(*this);
  if (m_chapters.empty()) return false;
  // The small offset counts a position just at a chapter's start as inside it. Standing at 60, the
  // next chapter must start after 60.01, so the step does not land on 60 again.
  double p = m_position + 0.01;
  if (direction >= 1) {
    for (const auto& c : m_chapters)
      if (c.start > p) {
        seek(c.start);
        return true;
      }
    return false;
  }
  // Looks from the end for the chapter being played and goes to the one before it. With starts 0,
  // 60 and 120, position 130 is in the third and seeks to 60. In the first chapter it goes to that
  // chapter's own start. This relies on the ascending order set_chapters gives.
  for (size_t i = m_chapters.size(); i-- > 0;) {
    if (m_chapters[i].start <= p) {
      seek(m_chapters[i == 0 ? 0 : i - 1].start);
      return true;
    }
  }
  return false;
}

// One character outside letters, digits, "_" and "-" replaces the whole name, so no separator or
// dot gets into a path: "ab_1" stays, "a/b" becomes "frame".
std::string screenshot_name_part(std::string_view id) {
  if (id.empty() || id.size() > 64) return "frame";
  for (char c : id) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return "frame";
  }
  return std::string(id);
}

void Player::save_screenshot() {
  Update u(*this);
  if (!m_engine) return;
  std::optional<fs::path> base = m_services.screenshot_base ? m_services.screenshot_base() : std::nullopt;
  std::error_code ec;
  // Without a configured base folder the system's temporary folder is used. The error_code
  // overloads keep file system failures from throwing.
  fs::path folder = (base ? *base : fs::temp_directory_path(ec)) / "Kelvarin";
  fs::create_directories(folder, ec);
  // Whole seconds, rounded down: id "ab_1" at 12.7 gives "ab_1-12.png".
  auto seconds = static_cast<long long>(std::floor(std::max(0.0, m_position)));
  std::string name = fmt::format("{}-{}.png", m_video ? screenshot_name_part(m_video->id) : "frame", seconds);
  fs::path file = folder / platform::path_from_utf8(name);
  // The name is plain, but the file must land in the folder whatever the name held.
  if (file.lexically_normal().parent_path() != folder.lexically_normal()) return;
  std::string text = platform::path_to_utf8(file);
  (void)m_engine->command({"screenshot-to-file", text, "video"});
  if (m_services.toasts) m_services.toasts->show_toast(tr_fmt("Screenshot saved to {0}", text), {});
}

void Player::begin_speed_hold() {
  Update u(*this);
  // Key repeats call this again during a hold; returning here keeps the first saved speed from
  // being overwritten.
  if (m_speed_before_hold || !m_video) return;
  m_speed_before_hold = m_speed;
  if (m_paused) {
    m_paused = false;
    if (m_engine) m_engine->set_flag("pause", false);
  }
  // Twice the speed, but within 2 to 4: 0.5 and 1 both give 2, 1.5 gives 3, and 3 gives 4. m_speed
  // is left alone.
  if (m_engine) m_engine->set_double("speed", std::clamp(m_speed * 2, 2.0, 4.0));
  notify();
}

void Player::end_speed_hold() {
  Update u(*this);
  // Taking the value out makes a second call harmless. A video that was paused before the hold
  // goes on playing.
  if (auto before = std::exchange(m_speed_before_hold, std::nullopt)) {
    if (m_engine) m_engine->set_double("speed", *before);
  }
  notify();
}

// The key's release decides what the press meant: a hold that began is ended, and otherwise it
// counts as a tap that toggles pause.
void Player::release_space() {
  Update u(*this);
  if (m_speed_before_hold) end_speed_hold();
  else toggle_pause();
  notify();
}

// Unlike the shade and overlay, the size is not kept without an engine; the notify in engine_made
// lets the views send it again.
void Player::set_render_size(uint32_t width, uint32_t height) {
  if (m_engine) m_engine->set_render_size(width, height);
}

void Player::set_render_shade(uint8_t alpha) {
  m_render_shade = alpha;
  if (m_engine) m_engine->set_render_shade(alpha);
}

void Player::set_render_overlay(std::shared_ptr<const FrameOverlay> overlay) {
  m_render_overlay = std::move(overlay);
  if (m_engine) m_engine->set_render_overlay(m_render_overlay);
}

// A playing video brings new frames by itself; a still one shows a changed shade, overlay or size
// only when drawn again.
void Player::redraw_if_still() {
  if (m_engine && (m_paused || m_ended || m_buffering)) m_engine->redraw();
}

std::optional<std::string> Player::engine_text(std::string_view property) {
  if (!m_engine) return std::nullopt;
  return m_engine->get_string(property);
}

void Player::set_show_stats(bool on) {
  Update u(*this);
  m_show_stats = on;
  notify();
}

void Player::set_loop_video(bool on) {
  Update u(*this);
  m_loop_video = on;
  notify();
}

void Player::clear_ambient_color() {
  Update u(*this);
  m_ambient_color.reset();
  notify();
}

void Player::set_chapters(std::vector<Chapter> chapters, std::vector<HeatmapPoint> heatmap) {
  Update u(*this);
  // seek_chapter needs ascending starts. The stable sort keeps chapters with the same start in the
  // order given.
  std::stable_sort(chapters.begin(), chapters.end(),
                   [](const Chapter& a, const Chapter& b) { return a.start < b.start; });
  m_chapters = std::move(chapters);
  m_heatmap = std::move(heatmap);
  notify();
}

// Gives the largest size worth rendering: never above the video's own, 1920x1080 or the element in
// device pixels. A 3840x2160 video in a 960x960 element at dpr 1 has fit_1080 0.5 and shown 0.25,
// so it renders at 960x540. An element without a size leaves fit_1080 to decide; a video of
// unknown size takes the element's, up to 1280x720.
std::pair<uint32_t, uint32_t> render_size_for(double vw, double vh, double ew, double eh, double dpr) {
  // Negative values become 0 first, since converting a negative double to an unsigned integer is
  // undefined.
  auto whole = [](double v) { return static_cast<uint32_t>(std::max(0.0, std::floor(v))); };
  double element_w = std::max(0.0, ew * dpr), element_h = std::max(0.0, eh * dpr);
  if (vw > 0 && vh > 0) {
    double fit_1080 = std::min({1920 / vw, 1080 / vh, 1.0});
    double shown = element_w > 0 && element_h > 0 ? std::min(element_w / vw, element_h / vh) : fit_1080;
    double scale = std::min(fit_1080, shown);
    return {whole(vw * scale), whole(vh * scale)};
  }
  return {whole(std::min(element_w, 1280.0)), whole(std::min(element_h, 720.0))};
}

// ---------------------------------------------------------------------------------------------
// Captions, tracks and settings

void Player::apply_caption_style_now() {
  if (m_engine) apply_caption_style(*m_engine, *settings().current());
}

// The style is applied even when no stream is there yet. The caption added before is removed
// first, so repeated calls do not pile up tracks in the engine.
void Player::apply_tracks() {
  Update u(*this);
  apply_caption_style_now();
  if (!m_engine || !m_stream) return;
  (void)m_engine->command({"sub-remove"});
  const auto& tracks = m_stream->caption_tracks;
  // The index was chosen for some stream and may not fit the present one, so it is checked here.
  // An index out of range or an address that is not plain http(s) turns captions off in the
  // engine.
  if (m_caption_track && *m_caption_track < tracks.size() && is_plain_http_url(tracks[*m_caption_track].url)) {
    const auto& t = tracks[*m_caption_track];
    (void)m_engine->command({"sub-add", t.url, "select", t.name, t.language});
  } else {
    m_engine->set_string("sid", "no");
  }
}

// Without a language only the switch is written off. The stored language stays, so toggle_captions
// can find the same track later.
void Player::store_captions(std::optional<std::string> language) {
  PlaybackChange change;
  // Read before the move on the next line.
  change.captions_enabled = language.has_value();
  change.captions_lang = std::move(language);
  settings().write(change);
}

void Player::select_caption(bool on, size_t index) {
  Update u(*this);
  m_caption_track = on ? std::optional(index) : std::nullopt;
  apply_tracks();
  if (on) {
    if (m_stream && index < m_stream->caption_tracks.size())
      store_captions(caption_language_to_store(m_stream->caption_tracks[index].language));
  } else {
    store_captions(std::nullopt);
  }
  notify();
}

void Player::toggle_captions() {
  Update u(*this);
  if (m_caption_track) {
    m_caption_track.reset();
    apply_tracks();
    store_captions(std::nullopt);
  } else {
    if (m_stream) {
      // The stored language comes first, then the first track of the list. With no tracks
      // m_caption_track stays empty and nothing is written.
      m_caption_track = find_caption_for_language(*m_stream, settings().current()->captions_lang);
      if (!m_caption_track && !m_stream->caption_tracks.empty()) m_caption_track = 0;
    }
    apply_tracks();
    // Only the switch is written, so falling back to the first track does not replace the language
    // the user chose.
    if (m_caption_track) settings().write({.captions_enabled = true});
  }
  notify();
}

std::vector<std::string> Player::audio_track_labels() const {
  std::vector<std::string> out;
  if (!m_stream) return out;
  for (const auto& f : m_stream->audio_formats)
    if (f.audio_track_name) out.push_back(*f.audio_track_name);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// No name goes back to the language rules of the format choice. The track is part of the stream's
// address, so the file is loaded again from the present position.
void Player::select_audio_track(std::optional<std::string> name) {
  Update u(*this);
  m_audio_track = std::move(name);
  load_stream(m_position, true);
}

// Volume, speed and quality cap are not taken over here, so what was set while watching survives a
// settings change.
void Player::apply_settings() {
  Update u(*this);
  auto s = settings().current();
  m_loop_video = s->loop_video;
  if (m_engine) m_engine->set_string("hwdec", s->hwdec ? "auto-copy" : "no");
  apply_caption_style_now();
  // Compared first, because reloading interrupts playback; unrelated settings changes must not
  // cause it.
  if (m_video && s->audio_only != m_audio_only) {
    m_audio_only = s->audio_only;
    clear_frames();
    load_stream(m_position, true);
  }
  if (m_video) {
    std::optional<size_t> want;
    if (s->captions_enabled && m_stream) want = find_caption_for_language(*m_stream, s->captions_lang);
    // Tracks are applied again only when the choice differs, so other settings changes do not
    // remove and reload the caption file.
    if (want != m_caption_track) {
      m_caption_track = want;
      apply_tracks();
    }
  }
  notify();
}

// set_loop_video changes only the member; this drops that choice and goes back to the stored
// setting.
void Player::restore_loop_setting() {
  Update u(*this);
  m_loop_video = settings().current()->loop_video;
  notify();
}

}  // namespace kelvarin::player
