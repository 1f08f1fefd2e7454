// The Player's side of the engine: event batches, playback state, frames and the ambient colour,
// stream results, progress saving, SponsorBlock during playback, end of file and the queue.
#include "player/controller/Player.h"

#include "core/Perf.h"
#include "i18n/I18n.h"
#include "player/controller/Captions.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace kelvarin::player {

// ---------------------------------------------------------------------------------------------
// Engine events

void Player::on_engine_events(std::vector<EngineEvent> batch) {
  perf_add(PerfCounter::UiFrames);
  PerfTimer timed(PerfCounter::UiHandleMicros);
  // Keeps the update open across the whole batch. The methods called below open nested updates
  // that only raise the depth, so views are told once, after the last event has been applied.
  Update u(*this);
  for (auto& event : batch) {
    if (auto* reply = std::get_if<LoadReply>(&event)) {
      // Token 0 stands for no load sent yet. The reply to an older load carries a smaller token
      // and is passed over, so the entry of a replaced load never becomes the current one.
      if (reply->token == m_load_token && m_load_token != 0) m_load_entry = reply->entry;
    } else if (auto* loaded = std::get_if<FileLoaded>(&event)) {
      if (!is_current_entry(loaded->entry)) continue;
      // This also ends the period in which on_end_file retries: an error before this point
      // resolves the streams again, one after it is shown to the user.
      m_loading = false;
      m_ended = false;
      // From here on on_property accepts the time, the duration and the end-of-file flag, which it
      // drops until the current entry has loaded.
      m_file_loaded = true;
      apply_tracks();
      emit_event(PlayerEvent::Loaded);
      notify();
    } else if (auto* restart = std::get_if<PlaybackRestart>(&event)) {
      if (!is_current_entry(restart->entry)) continue;
      m_seeking = false;
      m_started = true;
      // Playback goes on (the stream loaded again after a failed load): the failure is over.
      m_error.reset();
      notify();
    } else if (auto* end = std::get_if<EndFile>(&event)) {
      if (!is_current_entry(end->entry)) continue;
      // The order matters: a failure sets m_error here first, and on_end_of_file does nothing
      // while an error is set or a retry is loading.
      on_end_file(*end);
      if (end->eof) on_end_of_file();
      notify();
    } else if (auto* change = std::get_if<PropertyChange>(&event)) {
      on_property(change->name, change->value);
    } else if (std::holds_alternative<FrameReady>(event)) {
      on_frame_ready();
    }
  }
}

void Player::on_property(std::string_view name, const MpvValue& value) {
  const double* number = std::get_if<double>(&value);
  const bool* flag = std::get_if<bool>(&value);
  auto now = m_services.clock->steady_now();
  bool position_like = name == "time-pos" || name == "demuxer-cache-time";
  // Only the notification is held back; the value is still stored and acted on below. With the
  // last notification at 10.0 s, a time report at 10.2 s stays silent and one at 10.5 s gets
  // through. While a picture is moving, on_frame_ready notifies on its own, so paused and
  // audio-only playback are left out of this.
  bool coalesced = position_like && number && !m_paused && !m_audio_only && m_frame &&
                   now - m_last_property_notify < std::chrono::milliseconds(500);
  // Position, duration and end of the file before the current one's load are not this video's.
  bool file_property = name == "time-pos" || name == "duration" || name == "eof-reached";
  if (file_property && !m_file_loaded) return;

  if (name == "time-pos") {
    if (number) {
      m_position = *number;
      // Progress goes first because evaluate_segments may seek away from the position that was
      // just reported.
      apply_progress_rule();
      evaluate_segments(*number);
    }
  } else if (name == "duration") {
    if (number) m_duration = *number;
  } else if (name == "pause") {
    if (flag) m_paused = current_flag(name, *flag, m_paused);
  } else if (name == "eof-reached") {
    // The same end can also arrive as an EndFile event; m_ended makes the second one a no-op. A
    // report of false clears m_ended, so that a video played again can end again.
    if (flag && *flag) on_end_of_file();
    else if (flag) m_ended = false;
  } else if (name == "paused-for-cache") {
    if (flag && *flag != m_buffering) {
      // Set only on a change, so a repeated report does not reach watch_stall a second time.
      m_buffering = *flag;
      watch_stall();
    }
  } else if (name == "seeking") {
    if (flag) m_seeking = *flag;
  } else if (name == "demuxer-cache-time") {
    if (number) m_cache_time = *number;
  } else if (name == "speed") {
    if (number) m_speed = current_double(name, *number, m_speed);
  } else if (name == "volume") {
    if (number) m_volume = current_double(name, *number, m_volume);
  } else if (name == "mute") {
    // While a segment mutes the engine, its mute says nothing about the user's own.
    if (flag && !m_sb_muted) m_muted = current_flag(name, *flag, m_muted);
  } else if (name == "dwidth") {
    if (number) m_video_width = *number;
  } else if (name == "dheight") {
    if (number) m_video_height = *number;
  }
  if (position_like) ++m_position_serial;
  if (coalesced) return;
  m_last_property_notify = now;
  if (position_like) notify_moving();
  else notify();
}

// The engine may have sent a report just before one of the Player's commands took effect, so
// the report reaches the Player after the command and would undo it. The engine's current value
// has taken every command already sent (they are set synchronously), so when a report disagrees
// with what the Player holds, that value decides.
bool Player::current_flag(std::string_view name, bool reported, bool held) {
  // Example: the Player has just resumed and holds false, and an older pause report of true
  // arrives. They differ, so the engine is asked and its false is kept. If the engine cannot give
  // the value, the report is taken.
  if (reported == held || !m_engine) return reported;
  return m_engine->get_flag(name).value_or(reported);
}

double Player::current_double(std::string_view name, double reported, double held) {
  // The comparison is exact; a mere rounding difference costs one query to the engine and nothing
  // else.
  if (reported == held || !m_engine) return reported;
  return m_engine->get_double(name).value_or(reported);
}

std::optional<Rgba> ambient_color_of(const VideoFrame& f) {
  // The pixel buffer is counted in pixels here and addressed below at four bytes each. Widening
  // the width first keeps the product from overflowing 32 bits.
  if (f.width < 4 || f.height < 4 || f.pixels.size() < size_t(f.width) * f.height) return std::nullopt;
  uint64_t sum[3] = {0, 0, 0};
  for (uint32_t r = 0; r < 12; ++r) {
    size_t line = size_t(f.height - 1) * r / 11;
    for (uint32_t c = 0; c < 16; ++c) {
      size_t pixel = size_t(f.width - 1) * c / 15;
      // Relies on rows that follow each other without padding, since the offset is computed from
      // the width alone.
      const uint8_t* p = f.bytes() + (line * f.width + pixel) * 4;
      for (int k = 0; k < 3; ++k) sum[k] += p[k];
    }
  }
  // 192 is the number of samples, 12 times 16. If each sample is 102, the total is 19584, the mean
  // 102, the share 0.4 and the result 0.5. Means above 204 reach the cap of 1.
  auto channel = [](uint64_t total) { return std::min(1.0f, static_cast<float>(total) / 192.0f / 255.0f * 1.25f); };
  // The bytes of a pixel lie in the order blue, green, red, hence the reversed indexes.
  return Rgba{channel(sum[2]), channel(sum[1]), channel(sum[0]), 1.0f};
}

void Player::on_frame_ready() {
  if (!m_engine) return;
  auto taken = m_engine->take_frame();
  // Without the video track a frame can only be the picture before the switch.
  if (!taken || m_audio_only) return;
  uint32_t before = m_frame_count++;
  // Samples the frames counted 0, 12, 24 and so on, which keeps the cost off most frames; the
  // first picture gets its colour at once.
  if (before % 12 == 0 && settings().current()->ambient_mode) {
    if (auto colour = ambient_color_of(*taken)) {
      // The three channel differences are added up: 0.015 in each makes 0.045 and counts as a
      // change. The comparison is with the last colour announced, not the last one sampled, so a
      // slow fade adds up until it passes the threshold.
      bool changed = !m_ambient_color || std::abs(colour->r - m_ambient_color->r) +
                                                 std::abs(colour->g - m_ambient_color->g) +
                                                 std::abs(colour->b - m_ambient_color->b) >
                                             0.04f;
      if (changed) {
        m_ambient_color = colour;
        emit_event(PlayerEvent::AmbientChanged);
      }
    }
  }
  // A buffer too short for its stated size is never shown; the picture before it stays.
  if (taken->pixels.size() < size_t(taken->width) * taken->height) return;
  // Shared by all Players, so two of them never give out the same id. The first picture gets 1,
  // which leaves 0, the field's initial value, for no picture.
  static std::atomic<uint64_t> image_ids{0};
  // The first picture changes what shows (no spinner, the picture); the next ones only move it.
  if (m_frame) {
    // With the diagnostics switch on, the video's second picture leaves a timing mark.
    if (m_retired_frames.empty() && m_video && perf_enabled()) perf_mark("picture moving " + m_video->id);
    // With pictures A, B and C, the arrival of C puts B behind A in the retired list, and the trim
    // below then drops A. So one older picture stays alive beside the current one.
    m_retired_frames.push_back(std::move(m_frame));
    notify_moving();
  } else {
    notify();
  }
  m_frame = std::move(taken);
  m_frame_image_id = ++image_ids;
  // The image that was on screen until now goes one frame later, never while it may be drawn.
  while (m_retired_frames.size() > 1) m_retired_frames.pop_front();
}

void Player::on_end_file(const EndFile& end) {
  // A file that ended without an error, whether played out or replaced, needs nothing here.
  if (!end.error || !m_video) return;
  // Only the first failure while loading is retried. m_loading stays true meanwhile, so the views
  // go on showing a load and no error.
  if (m_loading && !m_retried) {
    m_retried = true;
    // Comes before the new resolve, which could otherwise be answered with the streams that have
    // just failed.
    m_services.invalidate_streams(m_video->id);
    std::optional<double> start;
    // A failure at 42.5 s resumes there; one within the first second starts without a position.
    if (m_position > 1) start = m_position;
    const uint64_t generation = m_generation;
    // The job holds its own copies of the function and the id, so the worker thread never touches
    // the Player.
    start_load([job = m_services.resolve_streams, id = m_video->id] { return job(id); },
               [generation, start](Player& p, Result<StreamSet> result) {
                 p.apply_retry_stream_result(generation, start, std::move(result));
               });
    return;
  }
  // Reached by an error after the file had loaded, or by a second failure of the same load.
  m_loading = false;
  m_error = tr_fmt("Playback error: {0}", *end.error);
}

void Player::apply_stream_result(uint64_t generation, std::optional<double> start, Result<StreamSet> result) {
  if (generation != m_generation) return;
  if (!result.ok()) {
    m_loading = false;
    m_error = result.error().to_string();
    notify();
    return;
  }
  StreamSet set = std::move(result).value();
  if (m_video) {
    // Fills only the gaps of an item that came with little data; details it already has are kept.
    if (!m_video->channel_id && !set.channel_id.empty()) m_video->channel_id = set.channel_id;
    if (m_video->title.empty()) m_video->title = set.title;
    if (m_video->channel_name.empty()) m_video->channel_name = set.author;
  }
  // Written as a negation so that NaN counts as unknown too. The engine's own duration report
  // replaces this value later.
  if (!(m_duration > 0)) m_duration = static_cast<double>(set.length_seconds);
  if (!m_channel_id && !set.channel_id.empty()) m_channel_id = set.channel_id;
  m_storyboard = set.storyboard;
  auto settings = m_services.settings.current();
  m_caption_track.reset();
  // Must run before the set is moved into m_stream below, like the other reads of it above.
  if (settings->captions_enabled) m_caption_track = find_caption_for_language(set, settings->captions_lang);
  m_stream = std::make_shared<const StreamSet>(std::move(set));
  // The default applies unless the channel has a speed of its own: with a default of 1 and 1.5
  // remembered, the video gets 1.5. That lookup needs the channel id, which may have come from the
  // stream set just above.
  m_speed = settings->default_speed;
  if (settings->remember_speed_per_channel && m_channel_id)
    if (auto remembered = m_services.channel_speed(*m_channel_id)) m_speed = *remembered;
  load_stream(start, false);
  notify();
}

// Unlike the first load, a retry leaves the speed, the caption choice and the item's details as
// they stand, so choices made in the meantime survive.
void Player::apply_retry_stream_result(uint64_t generation, std::optional<double> start, Result<StreamSet> result) {
  if (generation != m_generation) return;
  if (!result.ok()) {
    m_loading = false;
    m_error = tr_fmt("Could not play this video: {0}", result.error().to_string());
    notify();
    return;
  }
  StreamSet set = std::move(result).value();
  if (!m_storyboard) m_storyboard = set.storyboard;
  m_stream = std::make_shared<const StreamSet>(std::move(set));
  load_stream(start, false);
  notify();
}

// ---------------------------------------------------------------------------------------------
// Progress

void Player::apply_progress_rule() {
  // The distance counts in both directions. With the last save at 100 s, 104 does nothing, while
  // 105 and a jump back to 94 both save.
  if (!m_video || std::abs(m_position - m_last_saved_position) < 5) return;
  // At position 0 nothing is saved or reported; only the shared progress map is updated.
  if (m_position > 0) save_and_report(m_position, false);
  if (m_video && m_services.watch_progress) m_services.watch_progress->set(m_video->id, m_position, m_duration);
}

// ---------------------------------------------------------------------------------------------
// SponsorBlock

std::string_view sponsor_category_label(std::string_view category) {
  if (const auto* known = find_sponsorblock_category(category)) return known->label;
  return kUnknownSegmentLabel;
}

void Player::evaluate_segments(double p) {
  auto settings = m_services.settings.current();
  if (!settings->sponsorblock || m_segments.empty()) return;
  bool mute_wanted = false;
  std::optional<SkipSegment> offer;
  // The copy also keeps the segment passed to auto_skip valid while it seeks.
  const std::vector<SkipSegment> segments = m_segments;  // a skip may change the Player
  for (const auto& s : segments) {
    auto it = settings->sb_actions.find(s.category);
    std::string_view action = it == settings->sb_actions.end() ? std::string_view("off") : std::string_view(it->second);
    if (action == "off") continue;
    if (s.action_type == "full" || s.action_type == "poi") continue;
    // A segment from 10 to 20 s acts from 10 up to, but not including, 19.7. The margin keeps a
    // position just short of the end from triggering it, and a segment of 0.3 s or less never
    // acts.
    if (p < s.start || p >= s.end - 0.3) continue;
    if (s.action_type == "mute") {
      // Any action other than off mutes here, "ask" included, and the minimum duration does not
      // apply to mute segments.
      mute_wanted = true;
      continue;
    }
    if (s.end - s.start < settings->sb_min_duration) continue;
    // The position stays the reported one for the whole loop, so a skip does not change which
    // later segments match. Of several overlapping segments to ask about, the last in the list is
    // offered.
    if (action == "skip") auto_skip(s, *settings);
    else if (action == "ask") offer = s;
  }
  if (mute_wanted != m_sb_muted) {
    // Set before the engine is told, so that on_property ignores the mute report this causes.
    // Combining it with m_muted means that leaving the segment does not unmute a user who had
    // muted the sound.
    m_sb_muted = mute_wanted;
    if (m_engine) m_engine->set_flag("mute", m_sb_muted || m_muted);
  }
  // The prompt shows at once, also when the position's notification waits.
  if (offer != m_sb_prompt) {
    // Becomes empty once no segment to ask about covers the position, which takes the prompt away.
    m_sb_prompt = std::move(offer);
    notify();
  }
}

void Player::auto_skip(const SkipSegment& segment, const PlaybackSettings& settings) {
  // A segment is skipped once while its id is in this set. That is what lets Unskip go back to its
  // start without being thrown forward again.
  if (!m_skipped_segments.insert(segment.uuid).second) return;
  seek(segment.end);
  m_services.report_segment_viewed(settings.sponsorblock_server, segment.uuid);
  // The skip and its report have already happened; these conditions only decide about the toast.
  if (!settings.sb_notify || !m_services.toasts) return;

  std::vector<ToastAction> actions;
  actions.push_back({std::string(tr("Unskip")), seek_later(segment.start)});
  if (!settings.sb_user_id.empty()) {
    std::weak_ptr<Player*> weak = m_self;
    auto vote = [weak, server = settings.sponsorblock_server, uuid = segment.uuid,
                 user = settings.sb_user_id](uint8_t type) {
      // Runs when the button is pressed, possibly long after the skip, so it owns copies of its
      // values. The Player is looked up again at the press and once more when the reply arrives,
      // as it may be gone by either.
      return [weak, server, uuid, user, type] {
        auto self = weak.lock();
        if (!self) return;
        Player& p = **self;
        run_on_worker(
            *p.m_services.worker, *p.m_services.ui,
            [job = p.m_services.vote_segment, server, uuid, user, type] { return job(server, uuid, user, type); },
            [weak](Status status) {
              auto alive = weak.lock();
              if (!alive || !(*alive)->m_services.toasts) return;
              std::string message = status.ok() ? std::string(tr("Thanks for voting"))
                                                : tr_fmt("Vote failed: {0}", status.error().to_string());
              (*alive)->m_services.toasts->show_toast(std::move(message), {});
            });
      };
    };
    actions.push_back({std::string(tr("Upvote")), vote(1)});
    actions.push_back({std::string(tr("Downvote")), vote(0)});
  }
  m_services.toasts->show_toast(tr_fmt("Skipped {0}", tr(sponsor_category_label(segment.category))),
                                std::move(actions));
}

// ---------------------------------------------------------------------------------------------
// End of file and the queue

void Player::on_end_of_file() {
  // Both kinds of end report lead here. m_ended lets only the first act, and a load in progress or
  // an error already shown keeps the queue from moving on.
  if (!m_video || m_loading || m_error || m_ended) return;
  bool live = m_video->is_live || (m_stream && m_stream->is_live);
  double end_position = m_position;
  if (m_engine)
    if (auto engine_pos = m_engine->get_double("time-pos")) end_position = *engine_pos;
  // A live stream or an unknown duration has no end to compare with and counts as played out.
  if (!live && std::isfinite(m_duration) && m_duration > 0 && std::isfinite(end_position) && end_position >= 0) {
    // Two percent of the duration, held between 1 and 2 s: 30 s gives 1, 75 s gives 1.5 and 600 s
    // gives 2. A 600 s video that stops at 597 is therefore an error, while one that stops at
    // 598.5 has ended.
    double tolerance = std::min(2.0, std::max(1.0, 0.02 * m_duration));
    if (m_duration - end_position > tolerance) {
      m_position = end_position;
      m_error = "Playback stopped before the end of the video.";
      // Saves the place where playback broke off. Returning with m_ended still false means that
      // neither the loop nor the queue goes on.
      save_and_report(end_position, true);
      notify();
      return;
    }
  }
  m_ended = true;
  save_and_report(m_position, true);
  if (m_loop_video) {
    seek(0);
    // Set at once, without waiting for the engine's report, so the notification below already
    // shows a playing video.
    m_paused = false;
    if (m_engine) m_engine->set_flag("pause", false);
  } else if (m_queue_active && m_queue_pos + 1 < m_queue.size()) {
    play_queue_index(m_queue_pos + 1);
  } else {
    // Sent only when neither the loop nor the queue continues, so a listener can choose what
    // follows.
    emit_event(PlayerEvent::Ended);
  }
  notify();
}

void Player::enqueue(VideoItem item) {
  Update u(*this);
  if (m_video) {
    if (m_queue.empty()) {
      // The open video becomes the first entry: with A open, adding B gives A, B at position 0,
      // and B follows when A ends. A queue that already has entries keeps its position and whether
      // it drives playback.
      m_queue.push_back(*m_video);
      m_queue_active = true;
      m_queue_pos = 0;
    }
    m_queue.push_back(std::move(item));
  } else {
    // Copied here because the same item is moved into play_video below.
    m_queue.push_back(item);
    m_queue_active = true;
    m_queue_pos = m_queue.size() - 1;
    play_video(std::move(item));
  }
  notify();
}

void Player::play_queue_index(size_t index) {
  Update u(*this);
  // An index out of range changes nothing, not even the position.
  if (index >= m_queue.size()) return;
  VideoItem entry = m_queue[index];
  m_queue_active = true;
  m_queue_pos = index;
  std::string id = entry.id;
  play_video(std::move(entry));
  if (m_services.replace_watch_video) m_services.replace_watch_video(id);
}

// The position must name an entry of `videos`; it is stored without the range check that
// replace_queue makes.
void Player::set_queue(std::vector<VideoItem> videos, size_t position) {
  Update u(*this);
  m_queue = std::move(videos);
  m_queue_active = true;
  m_queue_pos = position;
  notify();
}

void Player::replace_queue(std::vector<VideoItem> videos, std::optional<size_t> position) {
  Update u(*this);
  m_queue = std::move(videos);
  // With three entries, position 2 is accepted, while 3 or none leaves the queue idle at position
  // 0.
  m_queue_active = position && *position < m_queue.size();
  m_queue_pos = m_queue_active ? *position : 0;
  notify();
}

void Player::set_queue_position(std::optional<size_t> position) {
  Update u(*this);
  m_queue_active = position && *position < m_queue.size();
  m_queue_pos = m_queue_active ? *position : 0;
  notify();
}

void Player::shuffle_queue() {
  Update u(*this);
  std::optional<std::string> current;
  // Remembered by id, since the shuffle makes the old position meaningless. With B current in A,
  // B, C and a new order of C, A, B, the position becomes 2.
  if (m_queue_active && m_queue_pos < m_queue.size()) current = m_queue[m_queue_pos].id;
  if (m_queue.size() >= 2) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::shuffle(m_queue.begin(), m_queue.end(), random);
  }
  if (current) {
    auto it = std::find_if(m_queue.begin(), m_queue.end(), [&](const VideoItem& v) { return v.id == *current; });
    m_queue_active = it != m_queue.end();
    m_queue_pos = m_queue_active ? size_t(it - m_queue.begin()) : 0;
  }
  notify();
}

void Player::clear_queue() {
  Update u(*this);
  m_queue.clear();
  m_queue_active = false;
  m_queue_pos = 0;
  notify();
}

bool Player::update_current_item(VideoItem item) {
  Update u(*this);
  // Details that arrive after another video was opened are refused here.
  if (!m_video || m_video->id != item.id) return false;
  // Read before the item is moved away below; a channel id that is already known is kept.
  if (!m_channel_id && item.channel_id) m_channel_id = item.channel_id;
  m_video = std::move(item);
  notify();
  return true;
}

void Player::seek_and_resume(double target) {
  Update u(*this);
  seek(target);
  m_paused = false;
  if (m_engine) m_engine->set_flag("pause", false);
  notify();
}

bool Player::play_next_in_queue() {
  // Adding to the position instead of subtracting from the size keeps an empty queue from wrapping
  // below zero.
  if (!m_queue_active || m_queue_pos + 1 >= m_queue.size()) return false;
  play_queue_index(m_queue_pos + 1);
  return true;
}

bool play_next(Player& player, const std::optional<VideoItem>& autoplay_next,
               const std::function<void(const WatchRoute&)>& navigate) {
  if (player.play_next_in_queue()) return true;
  if (!autoplay_next) return false;
  // Nothing is played here: true means that the caller's navigation was asked to go to the video.
  navigate(WatchRoute{autoplay_next->id, std::nullopt, std::nullopt, false});
  return true;
}

std::string local_playlist_id(int64_t number) { return "local:" + std::to_string(number); }

WatchRoute start_playlist_at(Player& player, std::vector<VideoItem> videos, size_t index, const std::string& clicked_id,
                             std::string playlist_id) {
  player.set_queue(std::move(videos), index);
  return WatchRoute{clicked_id, std::move(playlist_id), std::nullopt, false};
}

std::optional<WatchRoute> start_playlist_all(Player& player, std::vector<VideoItem> videos, std::string playlist_id,
                                             bool shuffle) {
  if (videos.empty()) return std::nullopt;
  if (shuffle && videos.size() >= 2) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::shuffle(videos.begin(), videos.end(), random);
  }
  // Taken after the shuffle and before the list is moved away, so the route names the entry at
  // position 0 of the new queue.
  std::string first = videos.front().id;
  player.set_queue(std::move(videos), 0);
  WatchRoute route{first, std::nullopt, std::nullopt, false};
  if (!shuffle) route.playlist_id = std::move(playlist_id);
  return route;
}

}  // namespace kelvarin::player
