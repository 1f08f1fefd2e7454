#pragma once
// The watch page's comments: the list of the chosen order (Top or Newest) that grows page by page,
// the open reply threads, and the timed mode that shows the comments naming a moment of the video
// as playback reaches it. The page starts it with the video's details; the comments' head
// (WatchCommentsHead.qml) and the page's list bind to it as page.comments, and its rows reach the
// list through `model` (a CommentRowsModel: only the rows that change are replaced).
//
// A further page is asked for near the list's end (near_end) and, in timed mode, in the background
// until 400 comments are loaded; one at a time. A new order reloads from its first page and keeps
// the head (count and chips) and the length of the list meanwhile, so the view stays where it was;
// an answer of an older order is dropped.
//
// Thread safety: UI thread only; the requests run on the worker.

#include "api/innertube/Comments.h"
#include "core/Executor.h"
#include "core/Result.h"
#include "ui/pages/watch/CommentRowsModel.h"
#include "ui/pages/watch/CommentRules.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <map>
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

enum class CommentsStatus { Absent = 0, Loading = 1, Loaded = 2, Failed = 3 };
enum class CommentSort { Top = 0, Newest = 1 };

// What the video's details say of its comments: the first page's token (none: turned off), the
// two orders' tokens for a first page without its own, and the count for a page without one.
struct CommentsSource {
  std::optional<std::string> token;
  std::optional<std::string> top_token, newest_token;
  std::optional<std::string> count_text;
};

class WatchComments final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the watch page's part")
  Q_PROPERTY(int status READ status NOTIFY changed)
  // The count and the order chips show (loaded, or a new order on its way).
  Q_PROPERTY(bool headShown READ headShown NOTIFY changed)
  // A new order loads under the kept head: the model keeps the old rows (so the page keeps its
  // length and the view its place), which the view does not show, until the new ones arrive.
  Q_PROPERTY(bool reloading READ reloading NOTIFY changed)
  // "Comments are turned off." or "Could not load comments: {0}", else empty.
  Q_PROPERTY(QString text READ text NOTIFY changed)
  Q_PROPERTY(QString header READ header NOTIFY changed)
  Q_PROPERTY(bool hasTopSort READ hasTopSort NOTIFY changed)
  Q_PROPERTY(bool hasNewestSort READ hasNewestSort NOTIFY changed)
  Q_PROPERTY(int sort READ sort NOTIFY changed)
  Q_PROPERTY(bool timed READ timed NOTIFY changed)
  Q_PROPERTY(QString timedStatus READ timedStatus NOTIFY changed)
  Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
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
    SettingsHolder& settings;  // hide_comments
    player::Player& player;    // the position the timed mode follows, the seek of a time badge
  };
  WatchComments(Jobs jobs, Parts parts, QObject* parent = nullptr);

  // The details arrived: the first page loads unless the comments are turned off or hidden.
  void start(CommentsSource source);
  // The first page failed: it loads again in the Top order (the Player's Retry).
  void reload_failed();
  // The list is drawn near its end: its next page loads (one at a time).
  void near_end();
  // The settings or the Player changed what shows: the view reads again.
  void reread();

  // The comments load of the first page (`append` false: replaces the list) or the next one.
  void load(std::string token, bool append);
  // One tick of the timed mode (its timer calls it every 500 ms while the mode is on).
  void timed_tick();

  CommentsStatus comments_status() const { return m_status; }
  const CommentsPage& page() const { return m_page; }
  const std::map<std::string, RepliesState>& replies() const { return m_replies.entries(); }
  bool comments_loading() const { return m_loading; }
  uint64_t timed_count() const { return m_timed_count; }
  // The rows as the model gets them.
  QVariantList rows() const;

  int status() const { return int(m_status); }
  bool headShown() const;
  bool reloading() const { return m_status == CommentsStatus::Loading && m_head_kept; }
  QString text() const;
  QString header() const;
  bool hasTopSort() const { return m_page.top_token.has_value(); }
  bool hasNewestSort() const { return m_page.newest_token.has_value(); }
  int sort() const { return int(m_sort); }
  bool timed() const { return m_timed; }
  QString timedStatus() const;
  bool loadingMore() const { return m_loading && m_page.continuation.has_value(); }
  CommentRowsModel* model() const { return m_model; }

  Q_INVOKABLE void selectSort(int sort);
  Q_INVOKABLE void toggleTimed();
  Q_INVOKABLE void toggleReplies(const QString& comment_id);
  Q_INVOKABLE void moreReplies(const QString& comment_id);
  Q_INVOKABLE void openCommentAuthor(const QString& channel_id);
  Q_INVOKABLE void seekToCommentTime(double seconds);

 Q_SIGNALS:
  void changed();

 private:
  void apply(uint64_t generation, bool append, Result<CommentsPage> result);
  void load_replies(const std::string& comment_id, std::string token);
  void apply_replies(const std::string& comment_id, uint64_t request, Result<CommentsPage> result);
  void tick_later(uint64_t task);
  void queue_model_update();
  const std::vector<TimedComment>& timed_index() const;

  Jobs m_jobs;
  Parts m_parts;
  CommentsSource m_source;
  bool m_started = false;  // the details arrived

  CommentsStatus m_status = CommentsStatus::Absent;
  CommentsPage m_page;
  std::string m_error;
  bool m_loading = false;
  bool m_head_kept = false;  // a new order loads under the head of the old one
  uint64_t m_generation = 0;
  CommentSort m_sort = CommentSort::Top;
  ReplyThreads m_replies;
  CommentRowsModel* m_model = nullptr;  // a child
  bool m_model_queued = false;
  bool m_timed = false;
  uint64_t m_timed_task = 0;  // the running tick loop's number; 0 while the mode is off
  uint64_t m_tasks = 0;
  uint64_t m_timed_count = 0;
  mutable std::optional<std::vector<TimedComment>> m_timed_index;  // of m_page, made when first needed
};

}  // namespace watch
}  // namespace kelvarin::ui
