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
    load(*m_source.token, false);
    return;
  }
  m_status = CommentsStatus::Absent;
  m_page = {};
  m_loading = false;
  m_stop.reset();
  ++m_generation;
  changed();
}

void CommentsList::reset() {
  m_source = {};
  m_started = false;
  m_status = CommentsStatus::Absent;
  m_page = {};
  m_error.clear();
  m_loading = false;
  m_head_kept = false;
  m_sort = CommentSort::Top;
  m_replies.clear();
  m_stop.reset();
  ++m_generation;
  changed();
}

bool CommentsList::reload_failed() {
  if (m_status != CommentsStatus::Failed || !m_source.token) return false;
  m_sort = CommentSort::Top;
  load(*m_source.token, false);
  return true;
}

std::optional<std::string> CommentsList::begin_more() {
  if (m_status != CommentsStatus::Loaded || !m_page.continuation || m_loading || !m_shown) return std::nullopt;
  m_loading = true;
  return m_page.continuation;
}

bool CommentsList::load_more() {
  std::optional<std::string> token = begin_more();
  if (token) load(std::move(*token), true);
  return token.has_value();
}

void CommentsList::load(std::string token, bool append) {
  // Every fresh load starts a new generation: pages of an older order never land in the new list.
  if (!append) {
    m_loading = false;
    m_status = CommentsStatus::Loading;
    m_page = {};
    m_stop.reset();
    ++m_generation;
    changed();
  } else {
    m_stop.asked(token);
  }
  run_on_worker(
      m_parts.worker, m_parts.executor, m_life.weak(),
      [job = m_parts.page, token = std::move(token)] { return job(token); },
      [this, generation = m_generation, append](Result<CommentsPage> r) { apply(generation, append, std::move(r)); });
}

void CommentsList::apply(uint64_t generation, bool append, Result<CommentsPage> result) {
  if (generation != m_generation) return;
  m_loading = false;
  if (!result) {
    if (!append) {
      m_status = CommentsStatus::Failed;
      m_head_kept = false;
      m_error = friendly_error_text(result.error().to_string());
    } else if (m_status == CommentsStatus::Loaded) {
      m_page.continuation.reset();
    }
  } else if (append) {
    if (m_status == CommentsStatus::Loaded) {
      const size_t added = result->comments.size();
      for (auto& c : result->comments) m_page.comments.push_back(std::move(c));
      m_page.continuation = result->continuation;
      if (m_stop.stops(m_page.continuation, added)) m_page.continuation.reset();
    }
  } else {
    CommentsPage page = std::move(result).value();
    if (!page.top_token && !page.newest_token) {
      page.top_token = m_source.top_token;
      page.newest_token = m_source.newest_token;
    }
    m_page = std::move(page);
    m_status = CommentsStatus::Loaded;
    m_head_kept = false;
  }
  changed();
}

bool CommentsList::select_sort(CommentSort sort) {
  std::optional<std::string> token = sort == CommentSort::Newest ? m_page.newest_token : m_page.top_token;
  if (!token) return false;
  m_sort = sort;
  // The head (count and orders) stays while the new order loads.
  CommentsPage head;
  head.count_text = m_page.count_text;
  head.top_token = m_page.top_token;
  head.newest_token = m_page.newest_token;
  load(*token, false);
  m_page = std::move(head);
  m_head_kept = true;
  changed();
  return true;
}

void CommentsList::toggle_replies(const std::string& comment_id) {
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
  load_replies(it->first, *it->second.continuation);
}

void CommentsList::load_replies(const std::string& comment_id, std::string token) {
  const uint64_t request = m_replies.begin(comment_id);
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
