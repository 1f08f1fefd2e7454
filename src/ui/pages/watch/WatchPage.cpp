/*
 * Runs the watch page of one video: the constructor opens it in the shared Player, builds the
 * comments, chat and rating children and asks for the details on a worker. The answer arrives in
 * apply_watch_next(), which fills m_model, chooses the video to play next and starts the chat and
 * the comments from the tokens it brought. Changes of the Player, the settings and the store end
 * in Qt signals or in refresh(), which makes the view and the children read again. A hidden page
 * notes what it missed in two stale flags and catches up in setShown().
 */
#include "ui/pages/watch/WatchPage.h"

#include "api/accounts/TokenStore.h"
#include "api/accounts/TvActions.h"
#include "api/innertube/Jobs.h"
#include "api/services/ServiceJobs.h"
#include "api/streams/StreamResolver.h"
#include "core/Perf.h"
#include "core/Text.h"
#include "i18n/I18n.h"
#include "player/controller/Player.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/app/MenuHooks.h"
#include "ui/app/ShellActions.h"
#include "ui/cards/CardContext.h"
#include "ui/cards/CardItem.h"
#include "ui/cards/CardServices.h"
#include "ui/cards/Menus.h"
#include "ui/cards/Subscribe.h"
#include "ui/kit/Changes.h"
#include "ui/kit/ContentFilter.h"
#include "ui/kit/ErrorText.h"
#include "ui/kit/ListEnd.h"
#include "ui/kit/OpenMenu.h"
#include "ui/kit/QtText.h"
#include "ui/kit/QtWorker.h"
#include "ui/kit/TextBounds.h"
#include "ui/kit/Toasts.h"
#include "ui/kit/UiKit.h"
#include "ui/pages/watch/WatchSettings.h"
#include "ui/player/PlayerEntity.h"
#include "ui/widgets/PageScroller.h"
#include "ui/widgets/RichTextRules.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>

namespace kelvarin::ui::watch {

using namespace std::chrono_literals;

namespace {

// Serves the queue's rows as well as the related ones. Titles, names and counts go through
// shown_line(), while ids and image addresses only go through qs(), since they are handed back or
// loaded and must stay exact.
QVariantMap video_map(const VideoItem& v) {
  QVariantMap m;
  m["item"] = QVariant::fromValue(CardItem(v));
  m["kind"] = "video";
  m["id"] = qs(v.id);
  m["title"] = shown_line(v.title);
  m["channelName"] = shown_line(v.channel_name);
  m["channelId"] = qs(v.channel_id);
  m["thumbnail"] = qs(v.thumbnail);
  m["durationText"] = qs(v.duration_text);
  // An absent count or date is stored as an empty string rather than left out, so QML reads an
  // empty text and not undefined.
  m["viewsText"] = shown_line(v.views_text.value_or(""));
  m["publishedText"] = shown_line(v.published_text.value_or(""));
  m["isLive"] = v.is_live;
  m["isShort"] = v.is_short;
  return m;
}

// A kind of item without a branch here would get neither kind nor id, and kind_and_id() would then
// give each such row the same key, a bare colon.
QVariantMap item_map(const Item& item) {
  if (const auto* v = std::get_if<VideoItem>(&item)) return video_map(*v);
  QVariantMap m;
  m["item"] = QVariant::fromValue(CardItem(item));
  if (const auto* c = std::get_if<ChannelItem>(&item)) {
    m["kind"] = "channel";
    m["id"] = qs(c->id);
    m["title"] = shown_line(c->name);
    m["thumbnail"] = qs(c->avatar);
  } else if (const auto* p = std::get_if<PlaylistItem>(&item)) {
    m["kind"] = "playlist";
    m["id"] = qs(p->id);
    m["title"] = shown_line(p->title);
    m["thumbnail"] = qs(p->thumbnail);
    m["channelName"] = shown_line(p->channel_name.value_or(""));
    m["countText"] = shown_line(p->video_count_text.value_or(""));
  }
  return m;
}

QVariantMap chapter_map(size_t index, const Chapter& c) {
  return QVariantMap{{"index", int(index)},
                     {"title", shown_line(c.title)},
                     {"thumbnail", qs(c.thumbnail)},
                     {"start", c.start},
                     {"timeText", qs(clock_text(c.start))}};
}

QVariantList chapter_rows(const std::vector<Chapter>& chapters) {
  QVariantList rows;
  for (size_t i = 0; i < chapters.size(); ++i) rows.append(chapter_map(i, chapters[i]));
  return rows;
}

// A related row is its item: a video and a playlist may share an id.
QString kind_and_id(const QVariantMap& row) {
  // With the id abc, a video's key is video:abc and a playlist's playlist:abc.
  return row.value(QStringLiteral("kind")).toString() + QLatin1Char(':') + row.value(QStringLiteral("id")).toString();
}

// A chapter carries no id, so its place in the list is the row's key; it stays distinct even when
// two chapters share a title.
QString chapter_index(const QVariantMap& row) { return row.value(QStringLiteral("index")).toString(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening

WatchPage::WatchPage(const route::Watch& route, const WatchParts& parts, WatchJobs jobs, QObject* parent)
    : PageBase("WatchPage", parent),
      m_video_id(route.video_id),
      m_playlist_id(route.list),
      m_cards(parts.cards),
      m_player(parts.player),
      m_session(parts.session),
      m_shell(parts.cards.shell),
      m_scheduler(parts.scheduler),
      m_settings(parts.cards.settings),
      m_store(parts.cards.store),
      m_toasts(parts.cards.toasts),
      m_jobs(std::move(jobs)),
      m_chapters(new RowMapsModel(&chapter_index, this)),
      m_related(new RowMapsModel(&kind_and_id, this)),
      m_related_shorts(new RowMapsModel(&kind_and_id, this)),
      m_queue(new RowMapsModel(this)),
      m_player_chapters(new RowMapsModel(&chapter_index, this)) {
  // From here the session knows the page and can return it from page_for_end_of(); the destructor
  // takes it out again.
  m_session.add_page(*this);
  m_comments = new WatchComments(
      WatchComments::Jobs{m_jobs.comments,
                          [navigate = m_jobs.navigate](std::string id) {
                            if (navigate) navigate(route::Channel{std::move(id)});
                          }},
      WatchComments::Parts{m_cards.executor, m_scheduler, &m_settings, m_player.player(), parts.worker},
      [this] { request_draw(); }, this);
  connect(m_comments, &WatchComments::changed, this, &WatchPage::count_render);
  // The comments are the rows of the page's list: a draw that leaves them as they were tests the
  // list's end again.
  follow_rows(*m_comments->model());
  m_chat = new WatchChat(WatchChat::Jobs{m_jobs.live_chat, m_jobs.send_chat, m_jobs.signed_in}, m_cards.executor,
                         m_scheduler, m_toasts, this);
  connect(m_chat, &WatchChat::changed, this, &WatchPage::count_render);
  m_rating = new WatchRating(m_video_id, WatchRating::Parts{m_store, m_settings, m_cards.executor, m_toasts},
                             WatchRating::Jobs{m_jobs.votes, m_jobs.rate, m_jobs.signed_in}, this);
  connect(m_rating, &WatchRating::changed, this, &WatchPage::count_render);
  // Read before the video opens, because open_in_player() gets the queue along with it;
  // queueTitle() later falls back on its name.
  m_local_queue = read_local_queue(m_store, m_playlist_id);
  open_in_player(m_player.player(), m_video_id, m_local_queue, route.start);
  // The Player's signals are connected only below, so what opening the video changed in the queue
  // and chapters is read here directly.
  update_player_lists();
  connect(&m_player, &PlayerEntity::playerEvent, this, &WatchPage::on_player_event);
  connect(&m_player, &PlayerEntity::changed, this, &WatchPage::on_player_changed);
  connect(&m_shell.events(), &ShellEvents::layoutChanged, this, &WatchPage::fullscreenChanged);
  for (auto redraw : {&WatchPage::fullscreenChanged, &WatchPage::detailsChanged, &WatchPage::subscribedChanged,
                      &WatchPage::queueChanged, &WatchPage::chaptersChanged, &WatchPage::currentChapterChanged})
    connect(this, redraw, this, &WatchPage::count_render);
  // The next video and the open chapters panel belong to the session, which outlives a page. Both
  // are cleared so that the end of this video does not lead to the choice made for an earlier one;
  // apply_watch_next() sets a new choice.
  m_session.set_next_video(std::nullopt);
  m_session.set_chapters_panel_open(false);
  connect(&m_session, &WatchSession::chaptersPanelChanged, this, &WatchPage::chaptersChanged);
  // What the page shows of the settings and of the library follows their changes, whoever made them
  // (the rating of this video in another tab, a subscription, the comments hidden in the settings).
  m_settings_watch = watch_settings(m_settings, m_cards.executor, this, [this](const SettingsChange& change) {
    // The volume moves with every key press and shows nowhere on the page.
    if (change.fields.size() == 1 && change.changed("volume")) return;
    update_details_lists();  // the related videos go through the content filters
    emit detailsChanged();
    emit queueChanged();  // the queue's title in the interface language
    // The comments read hide_comments only when asked again: refresh() reaches their
    // update_rows(), and rows() comes back empty once they are hidden.
    refresh();
  });
  // A DeArrow title that a card's lookup brings for this video shows at once.
  connect(&m_cards.cards, &CardServices::brandingArrived, this, [this](const QString& id) {
    if (details() && id.toStdString() == m_video_id) emit detailsChanged();
  });
  m_store_watch = watch_store(m_store, m_cards.executor, this, [this](const StoreChange& change) {
    if (change.changed(StoreList::KeyValue)) m_rating->reread();
    if (change.changed(StoreList::Subscriptions)) emit subscribedChanged();
  });
  // Comes last, so that the children, models and connections the answers touch are all in place.
  start_loads();
}

// Without this the session would keep a page that is gone and could still pick it when a video
// ends.
WatchPage::~WatchPage() { m_session.remove_page(*this); }

bool WatchPage::fullscreen() const { return m_shell.fullscreen(); }

kelvarin::player::Player* WatchPage::player() const { return &m_player.player(); }

// Called on opening and again for each retry. The jobs and ids are copied into the worker's
// closure, so the worker reads no member of the page.
void WatchPage::start_loads() {
  m_rating->start();
  std::optional<std::string> list;
  // A list whose id starts with local: comes from the store and means nothing to the service, so
  // the details are then asked for by the video id alone.
  if (m_playlist_id && !m_playlist_id->starts_with("local:")) list = m_playlist_id;
  run_on_worker(
      this, m_cards.executor, [job = m_jobs.watch_next, id = m_video_id, list] { return job(id, list); },
      [this](Result<WatchNext> r) { apply_watch_next(std::move(r)); });
}

// Loaded and Ended are handled even while the page is hidden. The other events only redraw, so a
// hidden page keeps a single flag for them, however many arrive, and redraws once when shown.
void WatchPage::on_player_event(int event) {
  if (event == int(kelvarin::player::PlayerEvent::Loaded)) {
    reload_failed_parts();
    return;
  }
  if (event != int(kelvarin::player::PlayerEvent::Ended)) {
    if (!m_shown) {
      m_refresh_stale = true;
      return;
    }
    refresh();
    return;
  }
  // One step per end of playback: the page of the video that ended, preferring a shown one; the
  // pages of other videos (other tabs, the back stack) stay where they are.
  auto* p = player();
  if (!p || !p->video() || p->video()->id != m_video_id) return;
  if (m_session.page_for_end_of(m_video_id) == this) play_next();
}

// The Player loaded this page's video (its Retry once the host is back, say): what the page failed
// to load is asked for again.
void WatchPage::reload_failed_parts() {
  auto* p = player();
  if (!p || !p->video() || p->video()->id != m_video_id) return;
  // Failed details are retried alone: the comments start from the tokens the details bring, so
  // their own retry makes sense only when the details did not fail.
  if (m_model.retry_failed()) {
    emit detailsChanged();
    start_loads();
    return;
  }
  m_comments->reload_failed();
}

void WatchPage::retryDetails() {
  // False while a load is under way or has succeeded, so repeated clicks start one load; the state
  // is Loading again before the view is told.
  if (!m_model.retry_failed()) return;
  emit detailsChanged();
  start_loads();
}

// Needs the session's next video and the autoplay setting both; otherwise playback stops here and
// at most fullscreen is left.
void WatchPage::play_next() {
  const WatchSettings settings = watch_settings_of(*m_settings.current());
  std::optional<VideoItem> candidate;
  if (m_session.next_video() && settings.autoplay_next) candidate = m_session.next_video();
  auto* p = player();
  bool loop = p && p->loop_video();
  // A looping video starts over rather than ending for the viewer, so fullscreen is kept for it.
  if (!candidate && !loop && settings.exit_fullscreen_at_end) {
    if (m_shell.fullscreen()) m_shell.exit_fullscreen();
  }
  if (!candidate || !settings.autoplay_next) return;
  m_toasts.show(tr_fmt("Up next: {0}", candidate->title));
  QPointer<WatchPage> self(this);
  m_scheduler.post_after(1500ms, [self, id = candidate->id] {
    if (!self) return;
    auto* p = self->player();
    // The toast leaves 1.5 seconds to change course: if the viewer replayed the video or opened
    // another meanwhile, the Player is no longer at an end and nothing is opened.
    if (!p || !p->ended()) return;
    if (self->m_jobs.navigate) self->m_jobs.navigate(route::Watch{id, std::nullopt, std::nullopt});
  });
}

// Drawn at once, not on the next turn.
void WatchPage::refresh() {
  PageObject::refresh();
  draw();
}

void WatchPage::draw() {
  emit subscribedChanged();
  m_rating->reread();
  m_chat->reread();
  emit chaptersChanged();
  // reread() drops the cached timed comments, so it must run before update_rows(), which builds
  // the rows from them. It also queues an update for the next turn; update_rows() clears that
  // mark, and the rows are built once.
  m_comments->reread();
  m_comments->update_rows();
  emit changed();
}

void WatchPage::on_player_changed() {
  // A page that is not shown (kept for back, in another tab) reads the Player again as it shows.
  if (!m_shown) {
    m_player_stale = true;
    return;
  }
  auto* p = player();
  if (!p) return;
  // The Player reports far more often than its queue moves, so position and length are compared
  // with what was last told: going from entry 2 of 5 to 3 of 5 emits, a mere move of the playback
  // time does not.
  if (std::pair told{p->queue_position(), p->queue().size()}; told != m_told_queue) {
    m_told_queue = told;
    emit queueChanged();
  }
  update_player_lists();
  // The queue list keeps the entry before the playing one in view.
  if (auto pos = p->queue_position(); pos && m_queue_scrolled_to != pos && p->queue().size() >= 2) {
    // Remembered so that one entry scrolls the list once and the viewer's own scrolling is left
    // alone afterwards. Entry 4 asks for row 3; entry 0 has none before it and asks for row 0,
    // which also keeps the unsigned position from wrapping.
    m_queue_scrolled_to = pos;
    emit queueScrollRequested(int(*pos > 0 ? *pos - 1 : 0));
  }
}

// With the diagnostics on, every turn of the event loop in which the page asks its view to draw
// again counts as one render of the page (the perf line's "page renders").
void WatchPage::count_render() {
  if (!perf_enabled() || m_render_counted) return;
  m_render_counted = true;
  perf_add(PerfCounter::PageRenders);
  // The queued call lowers the flag on a later turn, so three signals emitted in one turn count as
  // one render.
  QMetaObject::invokeMethod(
      this, [this] { m_render_counted = false; }, Qt::QueuedConnection);
}

void WatchPage::setShown(bool shown) {
  if (m_shown == shown) return;
  // Set before the catch-up below: on_player_changed() returns early and marks itself stale again
  // while m_shown is false.
  m_shown = shown;
  m_chat->set_shown(shown);
  m_comments->set_shown(shown);
  if (!shown) return;
  // Each flag is cleared before its call, so a change that arrives during the call is not lost.
  if (std::exchange(m_player_stale, false)) on_player_changed();
  if (std::exchange(m_refresh_stale, false)) refresh();
}

// ---------------------------------------------------------------------------------------------
// Watch-next, related videos

void WatchPage::apply_watch_next(Result<WatchNext> result) {
  // A failure goes to the model too, so that detailsError() has a text and retry_failed() can
  // succeed. The chat and the comments are not started, as they have no tokens.
  if (!result) {
    m_model.apply_details(std::move(result));
    update_details_lists();
    emit detailsChanged();
    refresh();
    return;
  }
  // Refers into result, which apply_details() takes over below; after that point the model's own
  // copy is read through loaded.
  const WatchNext& w = *result;
  auto* p = player();
  bool playing = p && p->video() && p->video()->id == w.id;
  if (p) update_player_from_details(*p, w, m_jobs.record_history);
  // The next video follows only the answer of the video that plays now: a late answer of a page
  // no longer shown must not choose what comes after another video.
  if (playing) {
    auto settings = m_settings.current();
    auto candidate = up_next_candidate(w.related, filter_rules_of(*settings));
    // Eight seconds spare the work for videos that are soon left. The task holds copies of the job
    // and the id and not the page, so it runs even when the page has closed.
    if (candidate && watch_settings_of(*settings).autoplay_next && m_jobs.prefetch_streams) {
      // The prefetch returns at once: the resolution runs on threads of the resolver's own.
      m_scheduler.post_after(8s, [job = m_jobs.prefetch_streams, id = candidate->id] { job(id); });
    }
    // Moved only after the prefetch copied the id. Without a candidate this clears the session's
    // next video.
    m_session.set_next_video(std::move(candidate));
  }
  m_model.apply_details(std::move(result));
  const WatchNext& loaded = *details();
  m_rating->set_like_text(loaded.like_text);
  // The models are built from details(), so they follow apply_details(), and they are filled
  // before detailsChanged makes the view look at them.
  update_details_lists();
  emit detailsChanged();
  emit queueChanged();  // the queue's title is the playlist's of the details
  if (loaded.live_chat) m_chat->start(loaded.channel_id, m_video_id, *loaded.live_chat);
  // Called even without a token: a started list with no token is how the comments know they are
  // turned off, while one not started is still waiting for the details.
  m_comments->start(CommentsSource{loaded.comments_continuation, loaded.comments_top_token,
                                   loaded.comments_newest_token, loaded.comment_count_text});
  refresh();
}

void WatchPage::update_details_lists() {
  if (!details()) {
    m_chapters->clear();
    m_related->clear();
    m_related_shorts->clear();
    return;
  }
  m_chapters->update(chapter_rows(details()->chapters));
  // The lists hold positions in details()->related, not copies. If rows is 0 and 3 and shorts is
  // 2, the second row carries index 3, and a click on it opens related[3] although an item between
  // them is filtered out.
  const UpNextRows shown = up_next_rows(details()->related, filter_rules_of(*m_settings.current()));
  QVariantList rows, shorts;
  for (size_t i : shown.rows) rows.append(related_map(i));
  for (size_t i : shown.shorts) shorts.append(related_map(i));
  m_related->update(rows);
  m_related_shorts->update(shorts);
}

// The Player changes many times a second while it plays; its lists are compared first, so the
// models hear only real changes.
void WatchPage::update_player_lists() {
  auto* p = player();
  if (!p) return;
  if (p->queue() != m_shown_queue) {
    m_shown_queue = p->queue();
    QVariantList rows;
    for (const auto& v : m_shown_queue) rows.append(video_map(v));
    m_queue->update(rows);
  }
  if (p->chapters() != m_shown_player_chapters) {
    m_shown_player_chapters = p->chapters();
    m_player_chapters->update(chapter_rows(m_shown_player_chapters));
    // chaptersPanelOpen() depends on the Player's chapter count, so the view must ask again when
    // the chapters change.
    emit chaptersChanged();
  }
}

void WatchPage::list_moved(const ListGeometry& geometry) {
  m_comments->list_moved(geometry);
  if (m_shown && m_model.related_more() && near_end(geometry, kNearEndDistance)) {
    // Marked before the task is posted: the list may report its geometry several times before the
    // task runs, and related_more() is false from the first report on.
    set_related_loading(true);
    QPointer<WatchPage> self(this);
    m_scheduler.post([self] {
      if (self) self->loadMoreRelated();
    });
  }
}

void WatchPage::loadMoreRelated() {
  // After list_moved() the mark is already set, so taking the token emits nothing; if no token is
  // left, the mark falls back and the view is told to hide its spinner. A direct call emits when
  // the load begins.
  const bool was_loading = m_model.related_loading();
  std::optional<std::string> token = m_model.begin_related();
  if (m_model.related_loading() != was_loading) emit relatedLoadingChanged();
  if (!token) return;
  run_on_worker(
      this, m_cards.executor, [job = m_jobs.related_page, token = std::move(*token)] { return job(token); },
      [this](Result<ItemPage> r) { apply_related_page(std::move(r)); });
}

void WatchPage::set_related_loading(bool loading) {
  if (m_model.set_related_loading(loading)) emit relatedLoadingChanged();
}

void WatchPage::apply_related_page(Result<ItemPage> result) {
  const bool was_loading = m_model.related_loading();
  m_model.apply_related(std::move(result));
  if (was_loading) emit relatedLoadingChanged();
  // The whole grown list goes through the filters again, since up_next_rows() works on all related
  // items and not on a single page.
  update_details_lists();
  emit detailsChanged();
  refresh();
}

QVariantMap WatchPage::related_map(size_t index) const {
  QVariantMap m = item_map(details()->related[index]);
  m["index"] = int(index);
  return m;
}

void WatchPage::openRelated(int index) {
  // The index is the one related_map() stored, a position in the unfiltered list. It is checked
  // because a row still on screen may come from a list that has since been replaced.
  if (!details() || index < 0 || size_t(index) >= details()->related.size()) return;
  const Item& item = details()->related[size_t(index)];
  if (const auto* v = std::get_if<VideoItem>(&item)) {
    if (v->is_short) m_jobs.navigate(route::Shorts{v->id});
    else m_jobs.navigate(route::Watch{v->id, std::nullopt, std::nullopt});
  } else if (const auto* c = std::get_if<ChannelItem>(&item)) {
    m_jobs.navigate(route::Channel{c->id});
  } else if (const auto* pl = std::get_if<PlaylistItem>(&item)) {
    m_jobs.navigate(route::Playlist{pl->id});
  }
}

void WatchPage::toggleAutoplay() { toggle_autoplay_next(m_settings); }

// Hands the layout to QML one number at a time: 0 says whether it is wide (1 or 0), 1 to 3 are the
// main, side and player widths, and any other value gives the player's height.
double WatchPage::layoutValue(int which, double vw, double vh, bool theater) const {
  WatchLayout l = watch_layout(vw, vh, theater);
  switch (which) {
    case 0: return l.wide ? 1 : 0;
    case 1: return l.main_width;
    case 2: return l.side_width;
    case 3: return l.player_width;
    default: return l.player_height;
  }
}

// ---------------------------------------------------------------------------------------------
// Details block

QString WatchPage::detailsError() const {
  return m_model.status() == DetailsStatus::Failed ? qs(tr_fmt("Could not load video details: {0}", m_model.error()))
                                                   : QString();
}
QString WatchPage::title() const {
  if (!details()) return {};
  const bool dearrow = watch_settings_of(*m_settings.current()).dearrow_titles;
  // Only the cache is read, so drawing the title starts no lookup; when one brings this video's
  // title later, brandingArrived has the title read again.
  return shown_line(
      display_title(details()->title, dearrow, dearrow ? m_cards.cards.cached_branding(m_video_id) : std::nullopt));
}
QString WatchPage::channelName() const { return details() ? shown_line(details()->channel_name) : QString(); }
QString WatchPage::channelAvatar() const { return details() ? qs(details()->channel_avatar) : QString(); }
QString WatchPage::subscribersText() const {
  return details() && details()->subscribers_text ? shown_line(*details()->subscribers_text) : QString();
}
QString WatchPage::infoLine() const {
  if (!details()) return {};
  std::string views = watch_settings_of(*m_settings.current()).hide_view_counts ? std::string() : details()->views_text;
  return shown_line(views + "  " + details()->date_text);
}
QString WatchPage::description() const {
  return details() ? qs(shown_description(details()->description, m_description_expanded)) : QString();
}

QStringList WatchPage::descriptionPieces() const {
  QStringList out;
  if (!details()) return out;
  // Cut from the same shortened or full text as description(), so both follow
  // m_description_expanded alike.
  for (const auto& piece : text_pieces(shown_description(details()->description, m_description_expanded)))
    out.push_back(qs(piece));
  return out;
}

void WatchPage::openChannel() {
  if (details() && !details()->channel_id.empty()) m_jobs.navigate(route::Channel{details()->channel_id});
}

void WatchPage::expandDescription() {
  // Only ever opens the text, unlike toggleDescription(), so calling it twice does no harm.
  if (m_description_expanded) return;
  m_description_expanded = true;
  emit detailsChanged();
}

void WatchPage::toggleDescription() {
  m_description_expanded = !m_description_expanded;
  emit detailsChanged();
}

void WatchPage::share() { copy_link_to_clipboard(m_toasts, short_link(m_video_id)); }

VideoItem WatchPage::action_item() const {
  if (auto* p = player(); p && p->video()) return *p->video();
  // With no video in the Player the page puts one together: the id is known from the route, the
  // title only once the details arrived.
  VideoItem v;
  v.id = m_video_id;
  if (details()) v.title = details()->title;
  return v;
}

void WatchPage::openDownloadMenu(double x, double y) {
  std::vector<ContextMenuItem> items;
  VideoItem video = action_item();
  for (const auto& choice : download_choices()) {
    // The menu runs the action after this function has returned, so the video and the key are
    // copied; the hooks are held by reference and must outlive the open menu.
    items.push_back(ContextMenuItem::make(
        std::string(choice.label), std::string(choice.icon),
        [&hooks = m_cards.menu_hooks, video, key = std::string(choice.key)] { request_download(hooks, video, key); }));
  }
  m_cards.menu.open(x, y, std::move(items));
}

void WatchPage::saveToPlaylist() { m_shell.open_save_to_playlist(action_item()); }

void WatchPage::openMoreMenu(double x, double y) {
  m_cards.menu.open(x, y, video_context_menu(m_cards, action_item()));
}

bool WatchPage::subscribed() const { return details() && m_store.is_subscribed(details()->channel_id); }

void WatchPage::toggleSubscription() {
  if (!details() || details()->channel_id.empty()) return;
  ChannelItem channel;
  channel.id = details()->channel_id;
  channel.name = details()->channel_name;
  channel.avatar = details()->channel_avatar;
  channel.subscribers_text = details()->subscribers_text;
  subscribe_click(m_cards, channel);
  // subscribed() asks the store afresh, so the button is told to read again right after the click.
  emit subscribedChanged();
}

// ---------------------------------------------------------------------------------------------
// Queue and chapters

QString WatchPage::queueTitle() const {
  // The playlist's title from the details comes first, then the local queue's name, then the plain
  // word; an empty playlist title counts as none.
  if (details() && details()->playlist && !details()->playlist->title.empty())
    return shown_line(details()->playlist->title);
  if (m_local_queue) return shown_line(m_local_queue->name);
  return qs(kelvarin::tr("Queue"));
}

QString WatchPage::queueCounter() const {
  auto* p = player();
  return p ? qs(queue_counter(p->queue_position(), p->queue().size())) : QString();
}

int WatchPage::queueCurrent() const {
  auto* p = player();
  // QML gets -1 when no entry of the queue is playing.
  return p && p->queue_position() ? int(*p->queue_position()) : -1;
}

int WatchPage::queueLength() const {
  auto* p = player();
  return p ? int(p->queue().size()) : 0;
}

void WatchPage::playQueueEntry(int index) {
  if (auto* p = player(); p && index >= 0) p->play_queue_index(size_t(index));
}
void WatchPage::shuffleQueue() {
  if (auto* p = player()) p->shuffle_queue();
}
void WatchPage::clearQueue() {
  if (auto* p = player()) p->clear_queue();
}

// The session holds only the wish to see the panel; it shows while the Player has at least two
// chapters and the settings do not hide them. The wish survives when it cannot show, so the panel
// comes back with the chapters.
bool WatchPage::chaptersPanelOpen() const {
  auto* p = player();
  return m_session.chapters_panel_open() && p && p->chapters().size() >= 2 &&
         !watch_settings_of(*m_settings.current()).hide_chapters;
}

void WatchPage::setChaptersPanelShown(bool shown) {
  if (!shown) {
    // Zero matches no loop number, so the waiting tick ends its loop when it fires.
    m_chapter_task = 0;
    return;
  }
  auto* p = player();
  // Read at once rather than at the first tick, which would leave the wrong chapter marked for
  // half a second.
  m_current_chapter = p ? current_chapter_index(p->chapters(), p->position()) : std::nullopt;
  start_chapter_tick();
  emit currentChapterChanged();
}

void WatchPage::openChaptersPanel() {
  m_session.set_chapters_panel_open(true);
  emit scrollToTopRequested();
}

void WatchPage::closeChaptersPanel() { m_session.set_chapters_panel_open(false); }

void WatchPage::start_chapter_tick() {
  // A panel reported as shown twice keeps its running loop instead of gaining a second one.
  if (m_chapter_task) return;
  m_chapter_task = ++m_tasks;
  tick_later(m_chapter_task);
}

// Every 500 ms while its loop is the current one.
void WatchPage::tick_later(uint64_t task) {
  QPointer<WatchPage> self(this);
  m_scheduler.post_after(500ms, [self, task] {
    // Numbers are not reused, so a panel hidden and shown within 500 ms has one loop: with loop 4
    // still waiting and loop 5 started, the tick of 4 finds 5 and stops.
    if (!self || task != self->m_chapter_task) return;
    self->check_chapter();
    self->tick_later(task);
  });
}

void WatchPage::check_chapter() {
  auto* p = player();
  std::optional<size_t> now = p ? current_chapter_index(p->chapters(), p->position()) : std::nullopt;
  // Two ticks a second mostly find the same chapter, and the view hears only of a change,
  // including the one to no chapter.
  if (now == m_current_chapter) return;
  m_current_chapter = now;
  emit currentChapterChanged();
}

void WatchPage::seekAndShow(double seconds) {
  if (auto* p = player()) p->seek_and_resume(seconds);
  emit scrollToTopRequested();
}

}  // namespace kelvarin::ui::watch
