#pragma once
// The comments as their views show them: a video's list of the chosen order with its reply threads
// (CommentsList), and on the watch page the timed mode that shows the comments naming a moment of
// the video as playback reaches it. The watch page's comments' head (WatchCommentsHead.qml) and its
// list bind to it as page.comments, the Shorts page's comments panel as page.comments too; the rows
// reach a list through `model` (a CommentRowsModel: only the rows that change are replaced).
//
// The watch page's own list starts with the video's details; the page hands it the geometry its
// view reports (list_moved), and a further page is asked for near the list's end and, in timed mode,
// in the background until 400 comments are loaded. The page draws after every change of that list
// and brings the rows up to date within its draw (update_rows), so that a draw that leaves the rows
// as they were (a page that added no comment) tests the list's end again. A new order keeps the
// head (count and chips) and the length of the list meanwhile, so the view stays where it was. The
// Shorts page's model owns the list of its panel (one per Short) and calls reread() after its
// changes; its "Show more comments" calls loadMore().
//
// Thread safety: UI thread only; the requests run on the worker.

#include "api/innertube/Comments.h"
#include "core/Executor.h"
#include "core/Result.h"
#include "ui/pages/common/ListGeometry.h"
#include "ui/pages/watch/CommentRowsModel.h"
#include "ui/pages/watch/CommentRules.h"
#include "ui/pages/watch/CommentsList.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {
class SettingsHolder;
namespace player {
class Player;
}
}  // namespace kelvarin

namespace kelvarin::ui {

class Scheduler;

namespace watch {

class WatchComments final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a page's part")
  Q_PROPERTY(int status READ status NOTIFY changed)
  // The count and the order chips show (loaded, or a new order on its way).
  Q_PROPERTY(bool headShown READ headShown NOTIFY changed)
  // A new order loads under the kept head: the model keeps the old rows (so the page keeps its
  // length and the view its place), which the view does not show, until the new ones arrive.
  Q_PROPERTY(bool reloading READ reloading NOTIFY changed)
  // "Comments are turned off." or "Could not load comments: {0}", else empty.
  Q_PROPERTY(QString text READ text NOTIFY changed)
  Q_PROPERTY(QString header READ header NOTIFY changed)
  // The loaded list's own count ("9 comments"), else empty.
  Q_PROPERTY(QString countText READ countText NOTIFY changed)
  // The list is loaded and holds no comment.
  Q_PROPERTY(bool empty READ empty NOTIFY changed)
  Q_PROPERTY(bool hasTopSort READ hasTopSort NOTIFY changed)
  Q_PROPERTY(bool hasNewestSort READ hasNewestSort NOTIFY changed)
  Q_PROPERTY(int sort READ sort NOTIFY changed)
  Q_PROPERTY(bool timed READ timed NOTIFY changed)
  Q_PROPERTY(QString timedStatus READ timedStatus NOTIFY changed)
  // The loaded list has a next page.
  Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
  Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
  // The list stopped asking for more on pages that added nothing ("No more results").
  Q_PROPERTY(bool pagingEnded READ pagingEnded NOTIFY changed)
  // The rows (comments, replies, thread tails, timed comments), brought up to date once per turn of
  // the event loop after a change.
  Q_PROPERTY(kelvarin::ui::watch::CommentRowsModel* model READ model CONSTANT)

 public:
  struct Jobs {
    std::function<Result<CommentsPage>(std::string token)> page;  // a first page, the next one, or replies
    std::function<void(std::string channel_id)> open_channel;
  };
  struct Parts {
    Executor& ui;
    Scheduler& scheduler;
    // hide_comments (the watch page's comments follow it); null: always shown
    SettingsHolder* settings;
    player::Player& player;  // the position the timed mode follows, the seek of a time badge
    Worker& worker;          // the pages of an own list load on it
  };
  // The watch page's comments, with a list of their own; `list_changed` runs after each change of
  // the list (the page draws on its next turn, and its draw calls reread() and update_rows()).
  WatchComments(Jobs jobs, Parts parts, std::function<void()> list_changed, QObject* parent = nullptr);
  // The comments of `list`, which its owner changes (and then calls reread()); `list` must outlive
  // this object.
  WatchComments(CommentsList& list, std::function<void(std::string channel_id)> open_channel, Parts parts,
                QObject* parent = nullptr);
  ~WatchComments() override;

  // The details arrived: the first page loads unless the comments are turned off or hidden.
  void start(CommentsSource source);
  // The first page failed: it loads again in the Top order (the Player's Retry).
  void reload_failed();
  // The geometry of the list the comments are the rows of, as its view reported it: near its end
  // (ListPaging::near_end) the next page loads after the drawing, one at a time; not while the
  // comments are hidden, and in timed mode only until 400 comments are loaded.
  void list_moved(const ListGeometry& geometry);
  // The settings, the Player or the list changed what shows: the view reads again (the rows on the
  // next turn, or at update_rows()).
  void reread();
  // The rows model brought up to date now, within the page's draw.
  void update_rows();
  // The watch page was put away or shown again: a page not shown loads no next page.
  void set_shown(bool shown) { m_list.set_shown(shown); }

  // One tick of the timed mode (its timer calls it every 500 ms while the mode is on).
  void timed_tick();

  const CommentsList& list() const { return m_list; }
  CommentsStatus comments_status() const { return m_list.status(); }
  const CommentsPage& page() const { return m_list.page(); }
  const std::map<std::string, RepliesState>& replies() const { return m_list.replies(); }
  bool comments_loading() const { return m_list.loading(); }
  uint64_t timed_count() const { return m_timed_count; }
  // The rows as the model gets them.
  QVariantList rows() const;

  int status() const { return int(m_list.status()); }
  bool headShown() const;
  bool reloading() const { return m_list.reloading(); }
  QString text() const;
  QString header() const;
  QString countText() const;
  bool empty() const { return m_list.status() == CommentsStatus::Loaded && m_list.page().comments.empty(); }
  bool hasTopSort() const { return m_list.page().top_token.has_value(); }
  bool hasNewestSort() const { return m_list.page().newest_token.has_value(); }
  int sort() const { return int(m_list.sort()); }
  bool timed() const { return m_timed; }
  QString timedStatus() const;
  bool hasMore() const { return m_list.status() == CommentsStatus::Loaded && m_list.continuation().has_value(); }
  bool loadingMore() const { return m_list.loading() && m_list.continuation().has_value(); }
  bool pagingEnded() const { return m_list.status() == CommentsStatus::Loaded && m_list.paging_ended(); }
  CommentRowsModel* model() const { return m_model; }

  Q_INVOKABLE void selectSort(int sort);
  Q_INVOKABLE void toggleTimed();
  // "Show more comments": the next page loads now, when one may.
  Q_INVOKABLE void loadMore();
  Q_INVOKABLE void toggleReplies(const QString& comment_id);
  Q_INVOKABLE void moreReplies(const QString& comment_id);
  Q_INVOKABLE void openCommentAuthor(const QString& channel_id);
  Q_INVOKABLE void seekToCommentTime(double seconds);

 Q_SIGNALS:
  void changed();

 private:
  bool hidden() const;
  void tick_later(uint64_t task);
  void queue_model_update();
  const std::vector<TimedComment>& timed_index() const;

  std::function<void(std::string)> m_open_channel;
  Parts m_parts;
  std::unique_ptr<CommentsList> m_own;  // the watch page's list; null over another's
  CommentsList& m_list;
  CommentRowsModel* m_model = nullptr;  // a child
  bool m_model_queued = false;
  bool m_timed = false;
  uint64_t m_timed_task = 0;  // the running tick loop's number; 0 while the mode is off
  uint64_t m_tasks = 0;
  uint64_t m_timed_count = 0;
  mutable std::optional<std::vector<TimedComment>> m_timed_index;  // of the list's page, made when first needed
};

}  // namespace watch
}  // namespace kelvarin::ui
