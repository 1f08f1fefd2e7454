#include "ui/pages/watch/WatchComments.h"

#include "i18n/I18n.h"
#include "player/controller/Player.h"
#include "settings/SettingsHolder.h"
#include "ui/kit/ErrorText.h"
#include "ui/kit/QtText.h"
#include "ui/kit/QtWorker.h"
#include "ui/kit/Scheduler.h"
#include "ui/pages/watch/WatchRules.h"

#include <QPointer>
#include <QVariantMap>

#include <chrono>

namespace kelvarin::ui::watch {

using namespace std::chrono_literals;

WatchComments::WatchComments(Jobs jobs, Parts parts, QObject* parent)
    : QObject(parent), m_jobs(std::move(jobs)), m_parts(parts), m_model(new CommentRowsModel(this)) {
  connect(this, &WatchComments::changed, this, &WatchComments::queue_model_update);
}

void WatchComments::start(CommentsSource source) {
  m_source = std::move(source);
  m_started = true;
  if (m_source.token && !m_parts.settings.current()->hide_comments) load(*m_source.token, false);
  Q_EMIT changed();
}

void WatchComments::reload_failed() {
  if (m_status != CommentsStatus::Failed || !m_source.token || m_parts.settings.current()->hide_comments) return;
  m_sort = CommentSort::Top;
  load(*m_source.token, false);
}

void WatchComments::near_end() {
  if (m_status != CommentsStatus::Loaded || !m_page.continuation || m_loading) return;
  m_loading = true;
  Q_EMIT changed();
  QPointer<WatchComments> self(this);
  m_parts.scheduler.post([self, token = *m_page.continuation] {
    if (self) self->load(token, true);
  });
}

void WatchComments::reread() { Q_EMIT changed(); }

void WatchComments::load(std::string token, bool append) {
  // Every fresh load starts a new generation: pages of an older order never land in the new list.
  if (!append) {
    m_loading = false;
    m_status = CommentsStatus::Loading;
    m_page = {};
    m_timed_index.reset();
    ++m_generation;
    Q_EMIT changed();
  }
  run_on_worker(
      this, m_parts.ui, [job = m_jobs.page, token = std::move(token)] { return job(token); },
      [this, generation = m_generation, append](Result<CommentsPage> r) { apply(generation, append, std::move(r)); });
}

void WatchComments::apply(uint64_t generation, bool append, Result<CommentsPage> result) {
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
      for (auto& c : result->comments) m_page.comments.push_back(std::move(c));
      m_timed_index.reset();
      m_page.continuation = result->continuation;
    }
  } else {
    CommentsPage page = std::move(result).value();
    if (!page.top_token && !page.newest_token) {
      page.top_token = m_source.top_token;
      page.newest_token = m_source.newest_token;
    }
    m_page = std::move(page);
    m_timed_index.reset();
    m_status = CommentsStatus::Loaded;
    m_head_kept = false;
  }
  Q_EMIT changed();
}

void WatchComments::selectSort(int sort) {
  const CommentSort s = sort == int(CommentSort::Newest) ? CommentSort::Newest : CommentSort::Top;
  std::optional<std::string> token = s == CommentSort::Newest ? m_page.newest_token : m_page.top_token;
  if (!token) return;
  m_sort = s;
  m_timed = false;
  m_timed_count = 0;
  m_timed_task = 0;
  // The head (count and chips) stays while the new order loads: the list under it empties, the
  // page around it does not move.
  CommentsPage head;
  head.count_text = m_page.count_text;
  head.top_token = m_page.top_token;
  head.newest_token = m_page.newest_token;
  load(*token, false);
  m_page = std::move(head);
  m_head_kept = true;
  Q_EMIT changed();
}

bool WatchComments::headShown() const { return m_status == CommentsStatus::Loaded || reloading(); }

void WatchComments::toggleTimed() {
  m_timed = !m_timed;
  m_timed_count = 0;
  m_timed_task = 0;
  if (m_timed) {
    m_timed_task = ++m_tasks;
    tick_later(m_timed_task);
  }
  Q_EMIT changed();
}

// Every 500 ms while its loop is the current one.
void WatchComments::tick_later(uint64_t task) {
  QPointer<WatchComments> self(this);
  m_parts.scheduler.post_after(500ms, [self, task] {
    if (!self || task != self->m_timed_task) return;
    self->timed_tick();
    self->tick_later(task);
  });
}

// The timed comments of the loaded list, found once per change of the list rather than once per
// tick and draw.
const std::vector<TimedComment>& WatchComments::timed_index() const {
  if (!m_timed_index) m_timed_index = collect_timed_comments(m_page.comments);
  return *m_timed_index;
}

void WatchComments::timed_tick() {
  if (m_status != CommentsStatus::Loaded) return;
  const uint64_t reached = timed_comments_until(timed_index(), m_parts.player.position());
  if (m_page.continuation && !m_loading && m_page.comments.size() < kTimedLoadLimit) {
    m_loading = true;
    load(*m_page.continuation, true);
  }
  if (reached != m_timed_count) {
    m_timed_count = reached;
    Q_EMIT changed();
  }
}

QString WatchComments::text() const {
  if (m_parts.settings.current()->hide_comments) return {};
  if (m_status == CommentsStatus::Absent)
    return m_started && !m_source.token ? qs(kelvarin::tr("Comments are turned off.")) : QString();
  if (m_status == CommentsStatus::Failed) return qs(tr_fmt("Could not load comments: {0}", m_error));
  return {};
}

QString WatchComments::header() const { return qs(comments_header(m_page.count_text, m_source.count_text)); }

QString WatchComments::timedStatus() const {
  if (!m_timed || m_status != CommentsStatus::Loaded) return {};
  const auto& timed = timed_index();
  const size_t shown = timed_comments_until(timed, m_parts.player.position());
  return qs(timed_status(timed.size(), shown, m_page.comments.size(), m_page.continuation.has_value()));
}

QVariantList WatchComments::rows() const {
  QVariantList rows;
  if (m_status != CommentsStatus::Loaded || m_parts.settings.current()->hide_comments) return rows;
  if (m_timed) {
    const auto& timed = timed_index();
    const size_t shown = timed_comments_until(timed, m_parts.player.position());
    for (size_t i = shown; i-- > 0;) {
      QVariantMap row = comment_map(m_page.comments[timed[i].index]);
      row["row"] = "timed";
      row["depth"] = 0;
      row["seconds"] = timed[i].seconds;
      row["timeText"] = qs(clock_text(timed[i].seconds));
      row["highlight"] = i + 1 == shown;
      rows.append(row);
    }
    return rows;
  }
  return comment_thread_rows(m_page.comments, m_replies.entries());
}

// Several changes in one turn (an answer, then the page's refresh) update the rows once.
void WatchComments::queue_model_update() {
  if (m_model_queued) return;
  m_model_queued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_model_queued = false;
        if (!reloading()) m_model->update(rows());
      },
      Qt::QueuedConnection);
}

void WatchComments::toggleReplies(const QString& comment_id) {
  std::string id = comment_id.toStdString();
  if (m_replies.close(id)) {
    Q_EMIT changed();
    return;
  }
  for (const auto& c : m_page.comments)
    if (c.id == id && c.replies_continuation) {
      load_replies(id, *c.replies_continuation);
      return;
    }
}

void WatchComments::moreReplies(const QString& comment_id) {
  auto it = m_replies.entries().find(comment_id.toStdString());
  if (it == m_replies.entries().end() || !it->second.continuation) return;
  load_replies(it->first, *it->second.continuation);
}

void WatchComments::load_replies(const std::string& comment_id, std::string token) {
  const uint64_t request = m_replies.begin(comment_id);
  if (!request) return;
  Q_EMIT changed();
  run_on_worker(
      this, m_parts.ui, [job = m_jobs.page, token = std::move(token)] { return job(token); },
      [this, comment_id, request](Result<CommentsPage> r) { apply_replies(comment_id, request, std::move(r)); });
}

void WatchComments::apply_replies(const std::string& comment_id, uint64_t request, Result<CommentsPage> result) {
  if (!m_replies.apply(comment_id, request, std::move(result))) return;
  Q_EMIT changed();
}

void WatchComments::openCommentAuthor(const QString& channel_id) {
  if (!channel_id.isEmpty() && m_jobs.open_channel) m_jobs.open_channel(channel_id.toStdString());
}

void WatchComments::seekToCommentTime(double seconds) { m_parts.player.seek_and_resume(seconds); }

}  // namespace kelvarin::ui::watch
