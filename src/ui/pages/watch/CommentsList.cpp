/*
 * Drives one comments list: its first page, its further pages, its sort order and its reply
 * threads. Every load goes through the same page job on the worker, and the callback applies the
 * answer and reports it with changed(). Two guards keep late answers out: list pages carry the
 * paging's generation, which each restart renews, and replies carry the request number of
 * ReplyThreads. The next page's token lives in the paging object, not in the stored page.
 */
#include "ui/pages/watch/CommentsList.h"

#include "ui/kit/ErrorText.h"

namespace kelvarin::ui::watch {

void CommentsList::start(CommentsSource source, bool load_now) {
  m_source = std::move(source);
  m_started = true;
  m_replies.clear();
  m_sort = CommentSort::Top;
  m_head_kept = false;
  if (m_source.token && load_now) {
    load_first(*m_source.token);
    return;
  }
  m_status = CommentsStatus::Absent;
  m_page = {};
  // Restarting the paging even when nothing loads makes answers still on their way for the
  // previous source outdated.
  m_paging.restart();
  changed();
}

void CommentsList::reset() {
  m_source = {};
  m_started = false;
  m_status = CommentsStatus::Absent;
  m_page = {};
  m_error.clear();
  m_head_kept = false;
  m_sort = CommentSort::Top;
  m_replies.clear();
  m_paging.restart();
  changed();
}

bool CommentsList::reload_failed() {
  // Only a failed first page gets here, since a failed later page leaves the status as it is. The
  // retry goes back to the source's own token, hence to the Top order.
  if (m_status != CommentsStatus::Failed || !m_source.token) return false;
  m_sort = CommentSort::Top;
  load_first(*m_source.token);
  return true;
}

bool CommentsList::near_end(double content_height, double viewport_height, double scroll_y) {
  // The list holds a token only while a loaded first page gave it one.
  return m_paging.near_end(content_height, viewport_height, scroll_y);
}

void CommentsList::load_next() {
  const bool announced = m_paging.loading_more();
  std::optional<std::string> token = m_paging.next_token();
  if (!token) {
    if (announced) changed();  // the spinner near_end showed goes
    return;
  }
  run_on_worker(
      m_parts.worker, m_parts.executor, m_life.weak(),
      [job = m_parts.page, token = std::move(*token)] { return job(token); },
      [this, generation = m_paging.generation()](Result<CommentsPage> r) { apply_more(generation, std::move(r)); });
}

bool CommentsList::load_more() {
  // Starts a next page without any scroll position; when the paging refuses, no job is sent and
  // nothing changes.
  if (!m_paging.begin_more()) return false;
  load_next();
  return true;
}

// Every fresh load starts a new number: pages of an older order never land in the new list.
void CommentsList::load_first(std::string token) {
  m_status = CommentsStatus::Loading;
  m_page = {};
  const uint64_t generation = m_paging.restart();
  changed();
  run_on_worker(
      m_parts.worker, m_parts.executor, m_life.weak(),
      [job = m_parts.page, token = std::move(token)] { return job(token); },
      [this, generation](Result<CommentsPage> r) { apply_first(generation, std::move(r)); });
}

void CommentsList::apply_first(uint64_t generation, Result<CommentsPage> result) {
  if (!m_paging.is_current(generation)) return;
  if (!result) {
    m_status = CommentsStatus::Failed;
    m_head_kept = false;
    m_error = friendly_error_text(result.error().to_string());
  } else {
    CommentsPage page = std::move(result).value();
    // The source's order tokens step in only when the page brings neither, so a pair is never
    // mixed from both. select_sort needs them, as it refuses an order without a token.
    if (!page.top_token && !page.newest_token) {
      page.top_token = m_source.top_token;
      page.newest_token = m_source.newest_token;
    }
    m_paging.set_continuation(std::move(page.continuation));
    page.continuation.reset();  // the paging's from now on
    m_page = std::move(page);
    m_status = CommentsStatus::Loaded;
    m_head_kept = false;
  }
  changed();
}

void CommentsList::apply_more(uint64_t generation, Result<CommentsPage> result) {
  // An outdated answer must stop here, before its comments or its token touch the current list.
  if (!m_paging.finish_more(generation)) return;
  if (!result) {
    m_paging.set_continuation(std::nullopt);  // a failed next page ends the paging quietly
  } else {
    const size_t added = result->comments.size();
    for (auto& c : result->comments) m_page.comments.push_back(std::move(c));
    m_paging.next_page(std::move(result->continuation), added);
  }
  changed();
}

bool CommentsList::select_sort(CommentSort sort) {
  // The token is copied because load_first empties m_page, the place it comes from.
  std::optional<std::string> token = sort == CommentSort::Newest ? m_page.newest_token : m_page.top_token;
  if (!token) return false;
  m_sort = sort;
  // The head (count and orders) stays while the new order loads.
  CommentsPage head;
  head.count_text = m_page.count_text;
  head.top_token = m_page.top_token;
  head.newest_token = m_page.newest_token;
  load_first(*token);
  // The head goes back only after load_first has cleared the page. That call already reported an
  // empty page, so a second changed() is needed to show the head. Reply threads are not cleared: a
  // comment that also appears in the new order still has its thread open.
  m_page = std::move(head);
  m_head_kept = true;
  changed();
  return true;
}

void CommentsList::toggle_replies(const std::string& comment_id) {
  // Closing comes first and also abandons a running request, because its answer no longer finds an
  // entry. A comment without a replies token opens nothing.
  if (m_replies.close(comment_id)) {
    changed();
    return;
  }
  for (const auto& c : m_page.comments)
    if (c.id == comment_id && c.replies_continuation) {
      load_replies(comment_id, *c.replies_continuation);
      return;
    }
}

void CommentsList::more_replies(const std::string& comment_id) {
  auto it = m_replies.entries().find(comment_id);
  if (it == m_replies.entries().end() || !it->second.continuation) return;
  // The token is passed by value, so the copy exists before begin resets the entry's own. The id
  // may be a reference to the map's key, since begin does not erase entries.
  load_replies(it->first, *it->second.continuation);
}

void CommentsList::load_replies(const std::string& comment_id, std::string token) {
  const uint64_t request = m_replies.begin(comment_id);
  // A request is already running for this thread, so a repeated click ends here without a second
  // job.
  if (!request) return;
  changed();
  run_on_worker(
      m_parts.worker, m_parts.executor, m_life.weak(),
      [job = m_parts.page, token = std::move(token)] { return job(token); },
      [this, comment_id, request](Result<CommentsPage> r) {
        if (m_replies.apply(comment_id, request, std::move(r))) changed();
      });
}

}  // namespace kelvarin::ui::watch
