#pragma once
// The comments of one video as both the watch page and the Shorts page show them, in plain C++: the
// list of the chosen order (Top or Newest) that grows page by page, and its open reply threads.
// WatchComments publishes it to the views (and adds the watch page's timed mode); the Shorts page's
// model owns the one of its panel and starts it again for each Short.
//
// start() loads the first page from the source's token (none: the comments are turned off, and
// nothing loads). The list pages through a ListPaging: every fresh load (a start, a new order, a
// reload after a failure) restarts it under a new number, so the answer of an older order, or of the
// video before, is dropped; its token is the next page's, one next page loads at a time, only while
// the list's page is shown, and the paging stops for good once a few pages in a row added no
// comment or one came back with its own token ("No more results"). A next page is asked for near
// the list's end (near_end, then load_next once the drawing is over) or at once (load_more: "Show
// more comments", the timed mode). A new order reloads from its first page and keeps the head (the
// count and both orders' tokens) meanwhile. Each reply thread has one request at a time, and a
// closed thread drops its answer.
//
// Thread safety: one thread (the executor's); the requests run on the worker and their answers come
// back through the executor, dropped once the list is gone.

#include "api/innertube/Comments.h"
#include "core/Executor.h"
#include "core/Result.h"
#include "core/Worker.h"
#include "ui/cards/ListPaging.h"
#include "ui/kit/Worker.h"
#include "ui/pages/watch/CommentRules.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace kelvarin::ui::watch {

enum class CommentsStatus { Absent = 0, Loading = 1, Loaded = 2, Failed = 3 };
enum class CommentSort { Top = 0, Newest = 1 };

// What the video's details say of its comments: the first page's token (none: turned off), the
// two orders' tokens for a first page without its own, and the count for a page without one.
struct CommentsSource {
  std::optional<std::string> token;
  std::optional<std::string> top_token, newest_token;
  std::optional<std::string> count_text;
};

class CommentsList {
 public:
  struct Parts {
    Worker& worker;
    Executor& executor;
    std::function<Result<CommentsPage>(std::string token)> page;  // a first page, the next one, or replies
    std::function<void()> changed;                                // after every change
  };
  explicit CommentsList(Parts parts) : m_parts(std::move(parts)) {}
  CommentsList(const CommentsList&) = delete;
  CommentsList& operator=(const CommentsList&) = delete;

  // A video's comments: its first page loads in the Top order unless `load` is false or the source
  // has no token (turned off).
  void start(CommentsSource source, bool load = true);
  // No video's comments (a page waiting for its details): nothing shown, answers on their way dropped.
  void reset();
  // The first page failed: it loads again in the Top order. False when it had not failed.
  bool reload_failed();
  // The scroll-end check of a drawing of the list (ListPaging::near_end): with a next page to load,
  // none on its way and the page shown, near the end of the list it counts as loading more and says
  // so; the caller then calls load_next() once the drawing is over.
  bool near_end(double content_height, double viewport_height, double scroll_y);
  // The next page that near_end announced loads now; without a token any more, or with the page
  // put away meanwhile, none does and the list no longer counts as loading more.
  void load_next();
  // The next page loads now, when one may ("Show more comments", the timed mode); false otherwise.
  bool load_more();
  // Another order, when the list offers it: false otherwise.
  bool select_sort(CommentSort sort);
  // Opens a thread (its first replies load) or closes it.
  void toggle_replies(const std::string& comment_id);
  // The open thread's next replies.
  void more_replies(const std::string& comment_id);
  // The list's page was put away or shown again: a page not shown loads no next page.
  void set_shown(bool shown) { m_paging.set_shown(shown); }

  bool started() const { return m_started; }
  const CommentsSource& source() const { return m_source; }
  CommentsStatus status() const { return m_status; }
  // The loaded comments and the head (count, orders' tokens); the next page's token is not in it
  // but continuation().
  const CommentsPage& page() const { return m_page; }
  // The next page's token: none before the first page, after the last one, after a failed next
  // page and once the paging stopped.
  const std::optional<std::string>& continuation() const { return m_paging.continuation(); }
  // A failure's text (a friendly one).
  const std::string& error() const { return m_error; }
  // A next page is on its way (or announced by near_end).
  bool loading() const { return m_paging.loading_more(); }
  // The paging stopped on pages that added nothing: the list says "No more results".
  bool paging_ended() const { return m_paging.ended(); }
  // A new order loads under the head of the old one.
  bool reloading() const { return m_status == CommentsStatus::Loading && m_head_kept; }
  CommentSort sort() const { return m_sort; }
  const std::map<std::string, RepliesState>& replies() const { return m_replies.entries(); }

 private:
  // A fresh load of a first page (a new number; the list and its token go).
  void load_first(std::string token);
  void apply_first(uint64_t generation, Result<CommentsPage> result);
  void apply_more(uint64_t generation, Result<CommentsPage> result);
  void load_replies(const std::string& comment_id, std::string token);
  void changed() {
    if (m_parts.changed) m_parts.changed();
  }

  Parts m_parts;
  CommentsSource m_source;
  bool m_started = false;
  CommentsStatus m_status = CommentsStatus::Absent;
  CommentsPage m_page;
  std::string m_error;
  ListPaging m_paging;
  bool m_head_kept = false;
  CommentSort m_sort = CommentSort::Top;
  ReplyThreads m_replies;
  Lifetime m_life;
};

}  // namespace kelvarin::ui::watch
