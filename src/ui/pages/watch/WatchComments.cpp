#include "ui/pages/watch/WatchComments.h"

#include "i18n/I18n.h"
#include "player/controller/Player.h"
#include "settings/SettingsHolder.h"
#include "ui/kit/QtText.h"
#include "ui/kit/Scheduler.h"
#include "ui/kit/TextBounds.h"
#include "ui/pages/watch/WatchRules.h"
#include "ui/pages/watch/WatchSettings.h"

#include <QPointer>
#include <QVariantMap>

#include <chrono>

namespace kelvarin::ui::watch {

using namespace std::chrono_literals;

WatchComments::WatchComments(Jobs jobs, Parts parts, std::function<void()> list_changed, QObject* parent)
    : QObject(parent),
      m_open_channel(std::move(jobs.open_channel)),
      m_parts(parts),
      m_own(std::make_unique<CommentsList>(CommentsList::Parts{
          parts.worker, parts.ui, std::move(jobs.page),
          [this, list_changed = std::move(list_changed)] { list_changed ? list_changed() : reread(); }})),
      m_list(*m_own),
      m_model(new CommentRowsModel(this)) {
  connect(this, &WatchComments::changed, this, &WatchComments::queue_model_update);
}

WatchComments::WatchComments(CommentsList& list, std::function<void(std::string)> open_channel, Parts parts,
                             QObject* parent)
    : QObject(parent),
      m_open_channel(std::move(open_channel)),
      m_parts(parts),
      m_list(list),
      m_model(new CommentRowsModel(this)) {
  connect(this, &WatchComments::changed, this, &WatchComments::queue_model_update);
}

WatchComments::~WatchComments() = default;

bool WatchComments::hidden() const {
  return m_parts.settings && watch_settings_of(*m_parts.settings->current()).hide_comments;
}

void WatchComments::start(CommentsSource source) { m_list.start(std::move(source), !hidden()); }

void WatchComments::reload_failed() {
  if (!hidden()) m_list.reload_failed();
}

void WatchComments::list_moved(const ListGeometry& geometry) {
  // Hidden comments show no rows, and the timed mode's rows are the timed comments, which most
  // pages leave as they were: the list's end would stay near page after page. Hidden, it asks for
  // nothing; in timed mode, only as far as the mode's own loading goes.
  if (hidden() || (m_timed && m_list.page().comments.size() >= kTimedLoadLimit)) return;
  if (!m_list.near_end(geometry.content_height, geometry.viewport_height, geometry.scroll_y)) return;
  Q_EMIT changed();  // the spinner under the comments shows at once
  // Not inside the drawing that reported the geometry: after it.
  QPointer<WatchComments> self(this);
  m_parts.scheduler.post([self] {
    if (self) self->m_list.load_next();
  });
}

void WatchComments::loadMore() {
  if (m_list.load_more()) Q_EMIT changed();
}

void WatchComments::reread() {
  // The index holds positions in the page's comments, so a changed list makes it stale. It has to
  // go before changed() makes readers ask for it again.
  m_timed_index.reset();
  Q_EMIT changed();
}

void WatchComments::selectSort(int sort) {
  const CommentSort s = sort == int(CommentSort::Newest) ? CommentSort::Newest : CommentSort::Top;
  const bool offered = s == CommentSort::Newest ? hasNewestSort() : hasTopSort();
  if (!offered) return;
  // A new order ends the timed mode. With m_timed_task at 0 the pending tick finds a number that
  // is not its own and stops.
  m_timed = false;
  m_timed_count = 0;
  m_timed_task = 0;
  m_list.select_sort(s);
}

bool WatchComments::headShown() const { return m_list.status() == CommentsStatus::Loaded || reloading(); }

void WatchComments::toggleTimed() {
  m_timed = !m_timed;
  m_timed_count = 0;
  m_timed_task = 0;
  if (m_timed) {
    // A fresh number per loop: switching off and on within 500 ms leaves tick 1 pending while
    // m_timed_task is 2, so the old loop ends itself and one loop remains.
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
  if (!m_timed_index) m_timed_index = collect_timed_comments(m_list.page().comments);
  return *m_timed_index;
}

void WatchComments::timed_tick() {
  if (m_list.status() != CommentsStatus::Loaded) return;
  const uint64_t reached = timed_comments_until(timed_index(), m_parts.player.position());
  if (m_list.page().comments.size() < kTimedLoadLimit) m_list.load_more();
  // The count also moves down after a seek back. A tick that finds it unchanged emits nothing, so
  // the rows are not rebuilt twice a second.
  if (reached != m_timed_count) {
    m_timed_count = reached;
    Q_EMIT changed();
  }
}

QString WatchComments::text() const {
  if (hidden()) return {};
  switch (m_list.status()) {
    case CommentsStatus::Absent:
      return m_list.started() && !m_list.source().token ? qs(kelvarin::tr("Comments are turned off.")) : QString();
    case CommentsStatus::Failed: return qs(tr_fmt("Could not load comments: {0}", m_list.error()));
    default: return {};
  }
}

QString WatchComments::header() const {
  return qs(comments_header(m_list.page().count_text, m_list.source().count_text));
}

QString WatchComments::countText() const {
  const auto& count = m_list.page().count_text;
  return m_list.status() == CommentsStatus::Loaded && count ? shown_line(comments_count_number(*count)) : QString();
}

QString WatchComments::timedStatus() const {
  if (!m_timed || m_list.status() != CommentsStatus::Loaded) return {};
  const auto& timed = timed_index();
  const size_t shown = timed_comments_until(timed, m_parts.player.position());
  const CommentsPage& page = m_list.page();
  return qs(timed_status(timed.size(), shown, page.comments.size(), m_list.continuation().has_value()));
}

QVariantList WatchComments::rows() const {
  QVariantList rows;
  if (m_list.status() != CommentsStatus::Loaded || hidden()) return rows;
  const CommentsPage& page = m_list.page();
  if (m_timed) {
    const auto& timed = timed_index();
    const size_t shown = timed_comments_until(timed, m_parts.player.position());
    // Runs backwards from the last entry reached: with shown = 3 the rows are entries 2, 1 and 0,
    // and entry 2 gets the highlight. The test comes before the decrement, so shown = 0 gives no
    // row.
    for (size_t i = shown; i-- > 0;) {
      QVariantMap row = comment_map(page.comments[timed[i].index]);
      row["row"] = "timed";
      row["depth"] = 0;
      row["seconds"] = timed[i].seconds;
      row["timeText"] = qs(clock_text(timed[i].seconds));
      row["highlight"] = i + 1 == shown;
      rows.append(row);
    }
    return rows;
  }
  return comment_thread_rows(page.comments, m_list.replies());
}

// Several changes in one turn (an answer, then the page's refresh) update the rows once.
void WatchComments::queue_model_update() {
  if (m_model_queued) return;
  m_model_queued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (m_model_queued) update_rows();  // not already done by the page's draw
      },
      Qt::QueuedConnection);
}

void WatchComments::update_rows() {
  m_model_queued = false;
  // While a new order loads, the old rows stay (unseen) and keep the page's length.
  if (!reloading()) m_model->update(rows());
}

void WatchComments::toggleReplies(const QString& comment_id) { m_list.toggle_replies(comment_id.toStdString()); }

void WatchComments::moreReplies(const QString& comment_id) { m_list.more_replies(comment_id.toStdString()); }

void WatchComments::openCommentAuthor(const QString& channel_id) {
  if (!channel_id.isEmpty() && m_open_channel) m_open_channel(channel_id.toStdString());
}

void WatchComments::seekToCommentTime(double seconds) { m_parts.player.seek_and_resume(seconds); }

}  // namespace kelvarin::ui::watch
