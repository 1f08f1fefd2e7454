/*
 * Runs the Shorts page: a growing list of Shorts, the index of the current one, and the Player
 * while the page holds it. Steps, the wheel, the end of a Short and the first feed all lead to
 * play_index, which plays the current item, prepares it and the next one, and asks for more when
 * the list runs short. Slow work runs on a worker, and its answers come back to methods that store
 * them and report what changed. m_holding names the Short this page plays; while it is empty, the
 * Player's loop setting belongs to others.
 */
#include "ui/pages/shorts/ShortsModel.h"

#include "model/Ids.h"

#include <utility>

namespace kelvarin::ui::shorts {

namespace {

// The page shows a Short's title, counts, channel and comment tokens; the rest of a watch-next
// answer (related videos, description, chapters) would only fill memory as the list grows.
WatchNext kept_details(WatchNext w) {
  w.related = {};
  w.related_continuation.reset();
  w.description = {};
  w.chapters = {};
  w.heatmap = {};
  w.playlist.reset();
  w.live_chat.reset();
  return w;
}

}  // namespace

// Puts the opening Short, if there is one, in the list and plays it before the feed is asked for,
// so playback does not wait for the feed. The `changed` callback can therefore run while the
// constructor is still at work. In the comments callback, `this->changed` is the method; the bare
// name would be the parameter.
ShortsModel::ShortsModel(std::optional<std::string> start_id, ShortsPlayer& player, ShortsServices services,
                         std::function<void(uint32_t)> changed, bool shown)
    : m_player(player),
      m_services(std::move(services)),
      m_changed(std::move(changed)),
      m_shown(shown),
      m_steps(m_services.clock->steady_now()),
      m_wheel(m_services.clock->steady_now()),
      m_comments(watch::CommentsList::Parts{*m_services.worker, *m_services.executor, m_services.comments,
                                            [this] { this->changed(kCommentsChanged); }}) {
  std::optional<VideoItem> opening;
  const VideoItem* playing = m_player.current_video();
  // A video already in the Player brings its full record, so it is preferred to a placeholder that
  // knows only the ID.
  if (start_id) {
    if (playing && playing->id == *start_id) opening = *playing;
    else opening = placeholder_short(*start_id);
  } else if (playing && playing->is_short) {
    opening = *playing;
  }
  // An invalid ID leaves the list empty: the feed is then loaded without a seed, and its first
  // Short is played instead.
  if (opening && is_valid_video_id(opening->id)) {
    opening->is_short = true;
    m_ids.insert(opening->id);
    m_items.push_back(std::move(*opening));
    play_index();
  }

  const bool opened_with_short = !m_items.empty();
  std::optional<std::string> seed;
  if (opened_with_short) seed = m_items.front().id;
  // The job captures copies of the service and the seed, not `this`, so the worker never touches
  // the model.
  run_on_worker(
      *m_services.worker, *m_services.executor, m_life.weak(),
      [feed = m_services.feed, seed = std::move(seed)] { return feed(seed); },
      [this, opened_with_short](ShortsFeed f) { apply_feed(std::move(f), opened_with_short); });
}

ShortsModel::~ShortsModel() { give_back_loop(); }

ShortsSettings ShortsModel::settings() const { return m_services.settings(); }

// Non-null does not mean loaded: prepare_item stores an empty entry while its request is under
// way. Ask details_loaded to tell the two apart.
const WatchNext* ShortsModel::details(const std::string& video_id) const {
  auto it = m_details.find(video_id);
  return it == m_details.end() ? nullptr : &it->second.value;
}

bool ShortsModel::details_loaded(const std::string& video_id) const {
  auto it = m_details.find(video_id);
  return it != m_details.end() && it->second.loaded;
}

const DislikeVotes* ShortsModel::votes(const std::string& video_id) const {
  auto it = m_votes.find(video_id);
  return it == m_votes.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------------------------
// Playing and stepping

void ShortsModel::play_index() {
  if (m_index >= m_items.size()) return;
  m_play_when_shown = false;
  VideoItem shown = m_items[m_index];
  shown.is_short = true;
  const std::string id = shown.id;
  const ShortsSettings s = settings();

  // The Player reports each of these changes at once; none of them is another video taking over.
  m_driving_player = true;
  // Set before the calls to the Player, and guarded by m_driving_player, since on_player_changed
  // would otherwise compare the old video with the new ID and give the loop back halfway through.
  m_holding = id;
  m_player.clear_queue();
  // With autoadvance the Short has to end, so that on_player_event can step on; without it the
  // Short repeats.
  m_player.set_loop(!s.autoadvance);
  const VideoItem* playing = m_player.current_video();
  // A Short that is already playing, such as the one the page opened with, is not started again.
  if (!playing || playing->id != id) m_player.play_from_start(shown);
  else m_player.mark_current_short();
  m_driving_player = false;

  prepare_item(id);
  if (m_index + 1 < m_items.size()) {
    const std::string next = m_items[m_index + 1].id;
    prepare_item(next);
    if (m_services.prefetch_streams) m_services.prefetch_streams(next);
  }
  if (m_comments_open) load_comments();
  // A failed answer stores nothing, so the votes are asked for again the next time this Short is
  // played.
  if (s.ryd && m_services.votes && !m_votes.contains(id)) {
    run_on_worker(
        *m_services.worker, *m_services.executor, m_life.weak(), [job = m_services.votes, id] { return job(id); },
        [this, id](Result<DislikeVotes> r) {
          if (r) store_votes(id, *r);
        });
  }
  load_more();
  changed(kCurrentChanged);
}

void ShortsModel::step(int direction) {
  const TimePoint t = now();
  if (!m_steps.ready(t)) return;
  const std::optional<size_t> target = step_target(m_index, m_items.size(), direction);
  if (!target) return;
  // Counted only once a target exists: a step past either end of the list does not hold up the
  // next one.
  m_steps.stepped(t);
  m_index = *target;
  play_index();
}

void ShortsModel::wheel(float delta_px, float x, float y, bool outside_panel) {
  // The open panel covers part of the page, so a wheel event that falls within its bounds must not
  // also change the Short.
  if (outside_panel && m_comments_open && m_panel_bounds.contains(x, y)) return;
  const TimePoint t = now();
  const int direction = m_wheel.on_event(delta_px, t);
  if (!direction) return;
  // m_wheel has already decided that this movement is a step of its own, so the gate that step
  // checks is released first.
  m_steps.release(t);
  step(direction);
}

void ShortsModel::set_shown(bool shown) {
  m_shown = shown;
  m_paging.set_shown(shown);
  m_comments.set_shown(shown);
  if (!shown) return;
  // The feed came while the page was hidden, and apply_feed left its first Short to be started
  // now.
  if (m_play_when_shown) {
    play_index();
    return;
  }
  // Back from the Short opened as a normal video: the page holds the Player again.
  const VideoItem* playing = m_player.current_video();
  if (!m_holding && current() && playing && playing->id == current()->id) play_index();
}

void ShortsModel::on_player_event(int event) {
  if (event != 0) return;  // ended
  if (!settings().autoadvance) return;
  // Only the end of the Short this page plays steps on.
  const VideoItem* playing = m_player.current_video();
  // All must agree: the page holds the Player, the held Short is the current item, and the Player
  // still has it. Otherwise the end belongs to another video.
  if (!m_holding || !current() || *m_holding != current()->id || !playing || playing->id != *m_holding) return;
  if (m_index + 1 >= m_items.size()) return;
  ++m_index;
  // This step does not ask m_steps whether it is ready, but it is recorded there, so a user's step
  // right after it is measured from this one.
  m_steps.stepped(now());
  play_index();
}

// Called for any change in the Player. Once another video has taken over, the page lets go and
// leaves that video playing.
void ShortsModel::on_player_changed() {
  if (m_driving_player || !m_holding) return;
  const VideoItem* playing = m_player.current_video();
  if (!playing || playing->id != *m_holding) give_back_loop();
}

void ShortsModel::let_go_of_player() { give_back_loop(); }

void ShortsModel::give_back_loop() {
  if (!m_holding) return;
  // Cleared before set_loop, so a report the Player makes from that call finds nothing held and
  // returns. It also makes a second call, such as the destructor's after let_go_of_player, do
  // nothing.
  m_holding.reset();
  m_player.set_loop(settings().loop_video);
}

// ---------------------------------------------------------------------------------------------
// The list

void ShortsModel::apply_feed(ShortsFeed feed, bool opened_with_short) {
  m_feed_loading = false;
  append_new_shorts(m_items, m_ids, std::move(feed.items), settings().filters);
  m_paging.set_continuation(std::move(feed.continuation));
  m_continuation_from_sequence = feed.from_sequence;
  // A page opened with a Short is already playing it; the feed only adds to the list behind it.
  if (!opened_with_short && !m_items.empty()) {
    // A feed that arrives while another page is shown must not take the Player from it.
    if (m_shown) play_index();
    else m_play_when_shown = true;
  }
  changed(kListChanged);
}

void ShortsModel::load_more() {
  // Checked before the token is taken, so a token is not used up while enough Shorts are still
  // ahead.
  if (!near_list_end(m_index, m_items.size())) return;
  std::optional<std::string> token = m_paging.next_token();
  if (!token || !m_services.more) return;
  m_paging.set_continuation(std::nullopt);  // the token goes with the request: one batch at a time
  run_on_worker(
      *m_services.worker, *m_services.executor, m_life.weak(),
      [job = m_services.more, token = std::move(*token), from_sequence = m_continuation_from_sequence] {
        return job(token, from_sequence);
      },
      [this](Result<ShortsSequence> r) {
        if (r) append_more(std::move(r).value());
      });
}

void ShortsModel::append_more(ShortsSequence batch) {
  const size_t added = append_new_shorts(m_items, m_ids, std::move(batch.items), settings().filters);
  // `added` counts what was really appended, which can be less than the batch, as known IDs and
  // filtered Shorts are left out.
  m_paging.next_page(std::move(batch.continuation), added);
  changed(kListChanged);
}

void ShortsModel::prepare_item(const std::string& video_id) {
  if (m_details.contains(video_id) || !m_services.details) return;
  // The empty entry marks the request as under way. A Short prepared as the next one is thus not
  // asked for again when play_index reaches it.
  m_details.emplace(video_id, Details{});
  run_on_worker(
      *m_services.worker, *m_services.executor, m_life.weak(),
      [job = m_services.details, video_id] { return job(video_id); },
      [this, video_id](Result<WatchNext> r) { store_details(video_id, std::move(r)); });
}

void ShortsModel::store_details(const std::string& video_id, Result<WatchNext> result) {
  if (!result) {
    // Removing the entry lets a later prepare_item try again.
    m_details.erase(video_id);
    changed(kDetailsChanged);
    return;
  }
  WatchNext w = kept_details(std::move(result).value());
  for (VideoItem& item : m_items) {
    if (item.id != video_id) continue;
    fill_from_details(item, w);
    break;
  }
  // A Short opened from a link played with its id alone: the Player's record and the history row
  // it made take what the details say.
  if (const VideoItem* playing = m_player.current_video(); playing && playing->id == video_id) {
    VideoItem filled = *playing;
    fill_from_details(filled, w);
    // Without this test, details that add nothing would still write a history record.
    if (filled != *playing) {
      m_player.update_current(filled);
      if (m_services.record_history) m_services.record_history(filled);
    }
  }
  // Moves `w` away, so the list item and the Player's record are filled above. It must also come
  // before load_comments, which reads the token through details.
  m_details.insert_or_assign(video_id, Details{std::move(w), true});
  // The panel opened before these details came: its comments can load now.
  if (current() && current()->id == video_id && m_comments_open && !m_comments.started()) {
    m_comments_video_id.clear();
    load_comments();
  }
  changed(kDetailsChanged | kListChanged);
}

void ShortsModel::store_votes(const std::string& video_id, DislikeVotes votes) {
  m_votes.insert_or_assign(video_id, votes);
  changed(kVotesChanged);
}

// ---------------------------------------------------------------------------------------------
// Comments

void ShortsModel::toggle_comments_panel() {
  if (m_comments_open) {
    close_comments();
    return;
  }
  load_comments();
}

void ShortsModel::close_comments() {
  // Only the panel closes. The loaded comments stay, so opening it again on the same Short shows
  // them without a new request.
  m_comments_open = false;
  changed(kCommentsChanged);
}

void ShortsModel::load_comments() {
  if (!current()) return;
  const std::string id = current()->id;
  m_comments_open = true;
  // play_index calls this for each Short while the panel is open; comments already started for
  // this ID are kept.
  if (id == m_comments_video_id && m_comments.started()) {
    changed(kCommentsChanged);
    return;
  }
  m_comments_video_id = id;
  // Details with a title and no token: the comments are turned off. Without details the panel
  // waits for them (store_details starts it).
  const WatchNext* d = details(id);
  // An entry still loading has neither token nor title and goes to reset. A loaded one titled
  // "Cats" without a token is started with no continuation.
  if (d && (d->comments_continuation || !d->title.empty())) {
    m_comments.start(watch::CommentsSource{d->comments_continuation, d->comments_top_token, d->comments_newest_token,
                                           d->comment_count_text});
  } else {
    m_comments.reset();
  }
  changed(kCommentsChanged);
}

}  // namespace kelvarin::ui::shorts
