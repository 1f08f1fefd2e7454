#pragma once
// The Shorts page's state and behaviour in plain C++: the list of Shorts, the one that plays, the
// steps between them, the details and votes of each Short, the later batches, and the comments of
// the current Short with their reply threads.
//
// Playing. The page plays exactly one Short at a time in the shared Player (play_index): it empties
// the Player's queue, sets the Player's loop flag to the opposite of `shorts_autoadvance` (a Short
// repeats, or its end steps on) and plays the Short from its start, or only marks the Player's
// record as a Short when the Player already plays it. The page then holds the Player: at the end of
// playback it steps on (with auto-advance), and it gives the loop flag back to `loop_video` as soon
// as the Player plays anything else, when the Short is opened as a normal video, and when the page
// goes. The end of a video the page does not hold (a regular video on the Watch page, say) is none
// of its business.
//
// Loading. The first list comes from one feed load (ShortsFeed.h); its answer starts playback when
// the page opened without a Short, but only while the page is shown: a page left meanwhile plays
// when it is shown again. While one of the last three Shorts plays, the next batch is asked for with
// the continuation the load before left (one batch at a time; a failed or final batch ends the
// loading, and so do a few batches in a row that add no Short, or one that comes back with its own
// token; a page not shown asks for none). Every batch passes the content filter and joins without ids already listed.
// The details of the current and the next Short are fetched once each (the next one's streams are resolved ahead too,
// so a step starts at once); a failed fetch is forgotten and asked again later.
//
// Comments load when the panel opens, from the token of the Short's details, and again for each
// Short while it stays open; the list is the watch page's (CommentsList), which drops the answers
// of the Short before, of older orders and of closed reply threads.
//
// Threads: UI thread only; jobs run on the services' worker and come back through its executor,
// dropped when the model is gone.

#include "api/innertube/Comments.h"
#include "api/innertube/Shorts.h"
#include "api/innertube/WatchNext.h"
#include "api/services/Dislikes.h"
#include "core/Clock.h"
#include "core/Executor.h"
#include "core/Result.h"
#include "core/Worker.h"
#include "model/Items.h"
#include "ui/cards/ListPaging.h"
#include "ui/kit/Worker.h"
#include "ui/pages/shorts/ShortsFeed.h"
#include "ui/pages/shorts/ShortsRules.h"
#include "ui/pages/watch/CommentsList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kelvarin {
struct Settings;
}

namespace kelvarin::ui::shorts {

// The shared Player as the page drives it.
class ShortsPlayer {
 public:
  virtual ~ShortsPlayer() = default;
  // The Player's record of its current video (valid until the Player changes); null when idle.
  virtual const VideoItem* current_video() const = 0;
  virtual void clear_queue() = 0;
  virtual void set_loop(bool on) = 0;
  // Plays the video from 0 s (no resume position).
  virtual void play_from_start(const VideoItem& video) = 0;
  // Sets the Shorts flag of the Player's own record of its current video.
  virtual void mark_current_short() = 0;
  // Replaces the Player's record of its current video when it is still this video.
  virtual void update_current(const VideoItem& video) = 0;
};

// The page's outside work (each runs on the worker) and its surroundings.
struct ShortsServices {
  Worker* worker = nullptr;
  Executor* executor = nullptr;
  const Clock* clock = nullptr;
  std::function<ShortsSettings()> settings;
  std::function<ShortsFeed(std::optional<std::string> seed)> feed;
  std::function<Result<ShortsSequence>(std::string token, bool from_sequence)> more;
  std::function<Result<WatchNext>(std::string video_id)> details;
  std::function<Result<DislikeVotes>(std::string video_id)> votes;
  std::function<Result<CommentsPage>(std::string token)> comments;
  // A store write on the UI thread: the history row of the playing Short, filled by its details.
  std::function<void(const VideoItem&)> record_history;
  // Returns at once; resolves the video's streams in the background.
  std::function<void(std::string video_id)> prefetch_streams;
};

// What a change touched, for the views that show it.
enum ShortsChange : uint32_t {
  kListChanged = 1,       // items appended or filled in, the feed's loading state
  kCurrentChanged = 2,    // another Short is the current one
  kDetailsChanged = 4,    // a Short's details arrived or were dropped
  kVotesChanged = 8,      // a Short's votes arrived
  kCommentsChanged = 16,  // the panel, the comments or a reply thread
};

class ShortsModel {
 public:
  // Opens on `start_id` (a Short to begin with) or on the Player's current Short, plays it and
  // starts the first feed load. `shown`: whether the page is the shown one now.
  ShortsModel(std::optional<std::string> start_id, ShortsPlayer& player, ShortsServices services,
              std::function<void(uint32_t)> changed, bool shown = true);
  // Gives the Player's loop flag back to `loop_video` when the page still holds the Player.
  ~ShortsModel();
  ShortsModel(const ShortsModel&) = delete;
  ShortsModel& operator=(const ShortsModel&) = delete;

  // ---- state ----
  const std::vector<VideoItem>& items() const { return m_items; }
  size_t index() const { return m_index; }
  // The current Short; null while the list is empty.
  const VideoItem* current() const { return m_index < m_items.size() ? &m_items[m_index] : nullptr; }
  bool feed_loading() const { return m_feed_loading; }
  const std::optional<std::string>& continuation() const { return m_paging.continuation(); }
  bool continuation_from_sequence() const { return m_continuation_from_sequence; }
  // The details of a Short: loaded, or the empty record while they are being fetched; null when
  // neither.
  const WatchNext* details(const std::string& video_id) const;
  bool details_loaded(const std::string& video_id) const;
  const DislikeVotes* votes(const std::string& video_id) const;
  // The id the page holds the Player for (the Short it handed over), if any.
  const std::optional<std::string>& holding() const { return m_holding; }
  bool shown() const { return m_shown; }

  bool comments_open() const { return m_comments_open; }
  // The Short the panel's comments are of; its list (not started while the Short's details are
  // on their way), which the panel's sort chips, "Show more comments" and reply threads drive.
  const std::string& comments_video_id() const { return m_comments_video_id; }
  watch::CommentsList& comments() { return m_comments; }
  const watch::CommentsList& comments() const { return m_comments; }
  const Bounds& panel_bounds() const { return m_panel_bounds; }

  // ---- playing and stepping ----
  // Plays the current Short (nothing on an empty list).
  void play_index();
  void go_previous() { step(-1); }
  void go_next() { step(1); }
  // "down" steps forward, any other key name back.
  void step_by_key(std::string_view key) { step(key == "down" ? 1 : -1); }
  // One wheel event of `delta_px` vertical pixels at (x, y) in the page; with `outside_panel`, an
  // event over the open comments panel is left to the panel.
  void wheel(float delta_px, float x, float y, bool outside_panel);
  void set_panel_bounds(Bounds bounds) { m_panel_bounds = bounds; }
  // The page is shown, or another page is.
  void set_shown(bool shown);

  // The Player's event (0 ended, 1 loaded, 2 ambient colour) and its other changes.
  void on_player_event(int event);
  void on_player_changed();
  // The current Short opens as a normal video: the Player goes back to the user's loop setting.
  void let_go_of_player();

  // ---- comments ----
  void toggle_comments_panel();
  void close_comments();
  void load_comments();

  // ---- answers (public for tests that drive the order) ----
  void apply_feed(ShortsFeed feed, bool opened_with_short);
  void append_more(ShortsSequence batch);
  void store_details(const std::string& video_id, Result<WatchNext> result);
  void store_votes(const std::string& video_id, DislikeVotes votes);

 private:
  void step(int direction);
  void prepare_item(const std::string& video_id);
  void load_more();
  void give_back_loop();
  ShortsSettings settings() const;
  TimePoint now() const { return m_services.clock->steady_now(); }
  void changed(uint32_t what) {
    if (m_changed) m_changed(what);
  }

  ShortsPlayer& m_player;
  ShortsServices m_services;
  std::function<void(uint32_t)> m_changed;

  std::vector<VideoItem> m_items;
  std::unordered_set<std::string> m_ids;
  size_t m_index = 0;
  ListPaging m_paging;  // the next batch's token
  bool m_continuation_from_sequence = false;
  bool m_feed_loading = true;
  bool m_shown = true;
  bool m_play_when_shown = false;  // the first feed arrived while another page was shown

  std::optional<std::string> m_holding;
  bool m_driving_player = false;  // play_index is updating the Player

  struct Details {
    WatchNext value;
    bool loaded = false;
  };
  std::unordered_map<std::string, Details> m_details;
  std::unordered_map<std::string, DislikeVotes> m_votes;

  StepClock m_steps;
  WheelGesture m_wheel;
  Bounds m_panel_bounds;

  std::string m_comments_video_id;
  watch::CommentsList m_comments;
  bool m_comments_open = false;

  Lifetime m_life;
};

}  // namespace kelvarin::ui::shorts
