#pragma once
// The watch page: one video in the shared Player, with its details (title, channel, counts,
// description, chapters), the related videos and the next video, and the Player's queue; the
// comments with their replies and the timed mode (WatchComments), the rating (WatchRating) and the
// live chat (WatchChat) are its child objects, which their views bind to as page.comments,
// page.rating and page.chat. WatchPage.qml draws it; every click calls one method here or in a child.
//
// Opening: the page tells the Player to play its video (keeping, replacing or emptying the queue) or,
// when the Player already plays it, only seeks to the link's start. Its loads run on the worker and
// come back only while the page lives; answers that are no longer current (an older comments order,
// a closed reply thread, an older chat loop) are dropped. At the end of playback the page of the
// video that ended, and only that one, shows "Up next" and opens the next video 1.5 s later if the
// Player is still ended.
//
// Thread safety: UI thread only.

#include "api/innertube/Comments.h"
#include "api/innertube/LiveChat.h"
#include "api/innertube/WatchNext.h"
#include "api/services/Dislikes.h"
#include "core/Result.h"
#include "model/Items.h"
#include "ui/app/Route.h"
#include "ui/app/WatchSession.h"
#include "ui/cards/CardContext.h"
#include "ui/kit/Changes.h"
#include "ui/kit/RowMapsModel.h"
#include "ui/pages/common/PageBase.h"
#include "ui/pages/watch/ChatMessageList.h"
#include "ui/pages/watch/WatchChat.h"
#include "ui/pages/watch/WatchComments.h"
#include "ui/pages/watch/WatchModel.h"
#include "ui/pages/watch/WatchRating.h"
#include "ui/pages/watch/WatchRules.h"

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin {
class SettingsHolder;
class Store;
}  // namespace kelvarin

namespace kelvarin::ui {

class PlayerEntity;
class Scheduler;
class ShellActions;
class Toasts;

namespace watch {

// What the page reaches of the interface: the cards' parts (the store, the settings, the shell, the
// toasts, the menus and the subscribe button, DeArrow's titles), the Player, the watch session
// (what the page shares with the player views: the next video, the chapters panel), the UI
// thread's scheduler and the worker the comments' pages load on. Each part outlives the page.
struct WatchParts {
  CardContext cards;
  PlayerEntity& player;
  WatchSession& session;
  Scheduler& scheduler;
  Worker& worker;
};

// The page's outside work; each runs on a worker thread (the program's: watch_jobs(), ui/startup/Wiring.h).
struct WatchJobs {
  std::function<Result<WatchNext>(std::string video_id, std::optional<std::string> playlist_id)> watch_next;
  std::function<Result<ItemPage>(std::string token)> related_page;
  std::function<Result<CommentsPage>(std::string token)> comments;
  std::function<Result<LiveChatBatch>(std::string continuation)> live_chat;
  std::function<Result<DislikeVotes>(std::string video_id)> votes;
  std::function<Status(std::string video_id, std::string endpoint)> rate;
  std::function<Status(std::string channel_id, std::string video_id, std::string text)> send_chat;
  std::function<void(std::string video_id)> prefetch_streams;
  std::function<void(const VideoItem&)> record_history;
  std::function<void(const Route&)> navigate;
  std::function<bool()> signed_in;
};

class WatchPage final : public PageBase, public WatchSession::Page {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the page factory")
  Q_PROPERTY(QString videoId READ videoId CONSTANT)
  // The shell shows the player alone (fullscreen or filling the window).
  Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY fullscreenChanged)
  // details
  Q_PROPERTY(int detailsStatus READ detailsStatus NOTIFY detailsChanged)
  Q_PROPERTY(QString detailsError READ detailsError NOTIFY detailsChanged)
  Q_PROPERTY(QString title READ title NOTIFY detailsChanged)
  Q_PROPERTY(QString channelName READ channelName NOTIFY detailsChanged)
  Q_PROPERTY(QString channelAvatar READ channelAvatar NOTIFY detailsChanged)
  Q_PROPERTY(QString subscribersText READ subscribersText NOTIFY detailsChanged)
  Q_PROPERTY(bool subscribed READ subscribed NOTIFY subscribedChanged)
  Q_PROPERTY(QString infoLine READ infoLine NOTIFY detailsChanged)
  Q_PROPERTY(QString description READ description NOTIFY detailsChanged)
  // The shown description in the pieces its view draws (text_pieces).
  Q_PROPERTY(QStringList descriptionPieces READ descriptionPieces NOTIFY detailsChanged)
  Q_PROPERTY(bool descriptionExpanded READ descriptionExpanded NOTIFY detailsChanged)
  // The lists are list models of row maps (RowMapsModel's `rowData`), changed by rows: the
  // description's chapters, the related videos and playlists and the Shorts shelf beside them, the
  // Player's queue and its chapters.
  Q_PROPERTY(kelvarin::ui::RowMapsModel* chapters READ chapters CONSTANT)
  Q_PROPERTY(kelvarin::ui::RowMapsModel* relatedRows READ relatedRows CONSTANT)
  Q_PROPERTY(kelvarin::ui::RowMapsModel* relatedShorts READ relatedShorts CONSTANT)
  Q_PROPERTY(bool relatedLoading READ relatedLoading NOTIFY relatedLoadingChanged)
  // the rating buttons and counts
  Q_PROPERTY(kelvarin::ui::watch::WatchRating* rating READ ratingObject CONSTANT)
  // queue and chapters panel (follow the Player)
  Q_PROPERTY(QString queueTitle READ queueTitle NOTIFY queueChanged)
  Q_PROPERTY(QString queueCounter READ queueCounter NOTIFY queueChanged)
  Q_PROPERTY(kelvarin::ui::RowMapsModel* queue READ queue CONSTANT)
  Q_PROPERTY(int queueCurrent READ queueCurrent NOTIFY queueChanged)
  Q_PROPERTY(int queueLength READ queueLength NOTIFY queueChanged)
  Q_PROPERTY(bool chaptersPanelOpen READ chaptersPanelOpen NOTIFY chaptersChanged)
  Q_PROPERTY(int currentChapter READ currentChapter NOTIFY currentChapterChanged)
  Q_PROPERTY(kelvarin::ui::RowMapsModel* playerChapters READ playerChapters CONSTANT)
  // the comments, their reply threads and the timed mode
  Q_PROPERTY(kelvarin::ui::watch::WatchComments* comments READ commentsObject CONSTANT)
  // live chat
  Q_PROPERTY(kelvarin::ui::watch::WatchChat* chat READ chat CONSTANT)

 public:
  WatchPage(const route::Watch& route, const WatchParts& parts, WatchJobs jobs, QObject* parent = nullptr);
  ~WatchPage() override;

  // WatchSession::Page
  const std::string& watched_video_id() const override { return m_video_id; }
  bool page_shown() const override { return m_shown; }

  // ---- state for tests and the view ----
  const std::string& video_id() const { return m_video_id; }
  const WatchModel& model() const { return m_model; }
  DetailsStatus details_status() const { return m_model.status(); }
  const std::optional<WatchNext>& details() const { return m_model.details(); }
  const std::optional<LocalQueue>& local_queue() const { return m_local_queue; }
  WatchRating& rating() { return *m_rating; }
  bool related_loading() const { return m_model.related_loading(); }
  WatchComments& comments() { return *m_comments; }
  WatchChat& live_chat() { return *m_chat; }
  bool shown() const { return m_shown; }

  // The page's reaction to one event of the Player (0 ended, 1 loaded, other values redraw). Only
  // the page that handles an ended event steps on.
  void on_player_event(int event);
  // The end of playback: "Up next" and the next video after 1.5 s, or leaving fullscreen.
  void play_next();
  void reload_failed_parts();

  // ---- QML ----
  QString videoId() const { return QString::fromStdString(m_video_id); }
  bool fullscreen() const;
  int detailsStatus() const { return int(m_model.status()); }
  QString detailsError() const;
  QString title() const;
  QString channelName() const;
  QString channelAvatar() const;
  QString subscribersText() const;
  bool subscribed() const;
  QString infoLine() const;
  QString description() const;
  QStringList descriptionPieces() const;
  bool descriptionExpanded() const { return m_description_expanded; }
  RowMapsModel* chapters() const { return m_chapters; }
  RowMapsModel* relatedRows() const { return m_related; }
  RowMapsModel* relatedShorts() const { return m_related_shorts; }
  bool relatedLoading() const { return m_model.related_loading(); }
  WatchRating* ratingObject() const { return m_rating; }
  QString queueTitle() const;
  QString queueCounter() const;
  RowMapsModel* queue() const { return m_queue; }
  int queueCurrent() const;
  int queueLength() const;
  bool chaptersPanelOpen() const;
  int currentChapter() const { return m_current_chapter ? int(*m_current_chapter) : -1; }
  RowMapsModel* playerChapters() const { return m_player_chapters; }
  WatchComments* commentsObject() const { return m_comments; }
  WatchChat* chat() const { return m_chat; }

  // The page is drawn (its view is visible) or not: chat polling pauses while it is not.
  Q_INVOKABLE void setShown(bool shown);
  // The chapters panel is drawn or not: its 500 ms tick runs exactly while it is.
  Q_INVOKABLE void setChaptersPanelShown(bool shown);
  // Shared data changed (settings, the sign-in, a rating or the chapters panel from elsewhere).
  void refresh() override;
  // "Retry" under the details' error: the details are asked for again.
  Q_INVOKABLE void retryDetails();
  Q_INVOKABLE void loadMoreRelated();
  // One size of the layout for the page's area: 0 wide (1 or 0), 1 main width, 2 side width,
  // 3 player width, 4 player height.
  Q_INVOKABLE double layoutValue(int which, double viewport_width, double viewport_height, bool theater) const;

  Q_INVOKABLE void openChannel();
  Q_INVOKABLE void toggleSubscription();
  Q_INVOKABLE void share();
  Q_INVOKABLE void openDownloadMenu(double x, double y);
  Q_INVOKABLE void saveToPlaylist();
  Q_INVOKABLE void openMoreMenu(double x, double y);
  Q_INVOKABLE void expandDescription();
  Q_INVOKABLE void toggleDescription();
  Q_INVOKABLE void openChaptersPanel();
  Q_INVOKABLE void closeChaptersPanel();
  Q_INVOKABLE void seekAndShow(double seconds);
  Q_INVOKABLE void openRelated(int index);
  Q_INVOKABLE void toggleAutoplay();

  Q_INVOKABLE void playQueueEntry(int index);
  Q_INVOKABLE void shuffleQueue();
  Q_INVOKABLE void clearQueue();

  // One chapter tick (the timer calls it every 500 ms).
  void check_chapter();

 Q_SIGNALS:
  void fullscreenChanged();
  void detailsChanged();
  void relatedLoadingChanged();
  // The store's follow state of the channel may have changed.
  void subscribedChanged();
  void queueChanged();
  void chaptersChanged();
  void currentChapterChanged();
  // Asks the view to scroll the page to its top (the player into view).
  void scrollToTopRequested();
  // Asks the queue list to show this row at its top.
  void queueScrollRequested(int row);

 private:
  // Every part of the page read again (a refresh), the comments' rows brought up to date with it.
  void draw() override;
  // The geometry of the page's list (the page scrolls as one list whose rows are the comments):
  // near its end the next comments page (the comments decide) and the next related page load.
  void list_moved(const ListGeometry& geometry) override;
  void start_loads();
  void apply_watch_next(Result<WatchNext> result);
  void apply_related_page(Result<ItemPage> result);
  void set_related_loading(bool loading);
  void start_chapter_tick();
  void tick_later(uint64_t task);
  void on_player_changed();
  void count_render();
  QVariantMap related_map(size_t index) const;
  // The lists' models from the details and the settings (the chapters, the related rows) and from
  // the Player (its queue and chapters, only when they differ from the shown ones).
  void update_details_lists();
  void update_player_lists();
  VideoItem action_item() const;
  player::Player* player() const;

  std::string m_video_id;
  std::optional<std::string> m_playlist_id;
  std::optional<LocalQueue> m_local_queue;
  const CardContext m_cards;  // the menus and the subscribe flow
  PlayerEntity& m_player;
  WatchSession& m_session;
  ShellActions& m_shell;
  Scheduler& m_scheduler;
  SettingsHolder& m_settings;
  Store& m_store;
  Toasts& m_toasts;
  SettingsWatch m_settings_watch;
  StoreWatch m_store_watch;
  WatchJobs m_jobs;
  bool m_shown = true;

  WatchModel m_model;
  bool m_description_expanded = false;
  RowMapsModel* m_chapters = nullptr;  // children of the page
  RowMapsModel* m_related = nullptr;
  RowMapsModel* m_related_shorts = nullptr;
  RowMapsModel* m_queue = nullptr;
  RowMapsModel* m_player_chapters = nullptr;
  std::vector<VideoItem> m_shown_queue;          // what m_queue shows
  std::vector<Chapter> m_shown_player_chapters;  // what m_player_chapters shows

  std::optional<size_t> m_queue_scrolled_to;
  // The queue's place and length its signal last told (the Player changes many times a second).
  std::pair<std::optional<size_t>, size_t> m_told_queue{std::nullopt, 0};
  // What a page not shown left for when it shows again: the Player's changes, a redraw.
  bool m_player_stale = false;
  bool m_refresh_stale = false;
  std::optional<size_t> m_current_chapter;
  uint64_t m_chapter_task = 0;  // the running tick's number; 0 while none runs
  uint64_t m_tasks = 0;         // numbers the tick's loops

  WatchComments* m_comments = nullptr;  // a child of the page
  WatchChat* m_chat = nullptr;          // a child of the page
  WatchRating* m_rating = nullptr;      // a child of the page

  bool m_render_counted = false;  // this turn of the event loop already counted a render
};

}  // namespace watch
}  // namespace kelvarin::ui
