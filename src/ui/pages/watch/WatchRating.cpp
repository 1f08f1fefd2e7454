/*
 * Shows and changes one video's rating by combining the rating in the local store, fetched votes
 * and the page's like text. Nothing derived is cached: each getter reads the store again and runs
 * rating_view, so a change needs only the changed signal to show. A click saves locally first and
 * goes to the account only when signed in. Account requests pass through a per-video RatingSender
 * held outside the page, and each finished request starts the next one.
 */
#include "ui/pages/watch/WatchRating.h"

#include "i18n/I18n.h"
#include "settings/SettingsHolder.h"
#include "ui/kit/QtText.h"
#include "ui/kit/QtWorker.h"
#include "ui/kit/Toasts.h"
#include "ui/pages/watch/WatchRules.h"
#include "ui/pages/watch/WatchSettings.h"

#include <map>
#include <utility>

namespace kelvarin::ui::watch {

namespace {

// Rating requests are sent one at a time per video, whichever page asked.
std::map<std::string, RatingSender>& rating_senders() {
  // Indexing with a new video id creates an idle sender, so callers need no check before using an
  // entry.
  static std::map<std::string, RatingSender> senders;
  return senders;
}

// Sends one rating to the account; when it ends, the newest rating wanted meanwhile follows. The
// chain belongs to the application, not to a page, so closing the page loses nothing.
void send_rating_request(Toasts& toasts, Executor& executor, std::function<Status(std::string, std::string)> job,
                         std::string id, int8_t value) {
  // The callbacks hold copies of the job and the id and never the page, so they can still run
  // after it is destroyed.
  run_on_worker(
      &toasts, executor, [job, id, value] { return job(id, std::string(rating_endpoint(value))); },
      [&toasts, &executor, job, id](Status status) {
        if (!status.ok()) toasts.show(std::string(kelvarin::tr("Couldn't update the rating on your YouTube account")));
        // This runs after a failure too, so a rating chosen meanwhile is still sent.
        if (auto next = rating_senders()[id].finished()) send_rating_request(toasts, executor, job, id, *next);
      });
}

}  // namespace

WatchRating::WatchRating(std::string video_id, Parts parts, Jobs jobs, QObject* parent)
    : QObject(parent), m_video_id(std::move(video_id)), m_parts(parts), m_jobs(std::move(jobs)) {
  // Read once, before any click can change the stored rating, and kept fixed afterwards. With 100
  // public likes and a stored 1, taking the like back shows 99, because this value stays 1 while
  // value() becomes 0.
  if (m_jobs.signed_in && m_jobs.signed_in()) m_counted = load_local_rating(m_parts.store, m_video_id);
}

void WatchRating::start() {
  if (!watch_settings_of(*m_parts.settings.current()).ryd || !m_jobs.votes) return;
  run_on_worker(
      this, m_parts.executor, [job = m_jobs.votes, id = m_video_id] { return job(id); },
      [this](Result<DislikeVotes> r) { apply_votes(std::move(r)); });
}

void WatchRating::set_like_text(std::optional<std::string> text) {
  m_like_text = std::move(text);
  Q_EMIT changed();
}

int WatchRating::value() const { return load_local_rating(m_parts.store, m_video_id); }

QString WatchRating::likeLabel() const {
  return qs(rating_view(m_votes, m_like_text, int8_t(value()), m_counted).like_label);
}
// The like text affects only the like side, so it is left out here and for the ratio.
QString WatchRating::dislikeLabel() const {
  return qs(rating_view(m_votes, std::nullopt, int8_t(value()), m_counted).dislike_label);
}
double WatchRating::ratio() const {
  return rating_view(m_votes, std::nullopt, int8_t(value()), m_counted).ratio.value_or(0);
}
bool WatchRating::hasRatio() const {
  return rating_view(m_votes, std::nullopt, int8_t(value()), m_counted).ratio.has_value();
}

void WatchRating::like() { rate(rating_after_click(int8_t(value()), true)); }
void WatchRating::dislike() { rate(rating_after_click(int8_t(value()), false)); }

void WatchRating::rate(int8_t value) {
  // The save comes before the signal because the getters it triggers read the store.
  save_local_rating(m_parts.store, m_video_id, value);
  Q_EMIT changed();
  if (!m_jobs.signed_in || !m_jobs.signed_in()) return;
  if (auto now = rating_senders()[m_video_id].want(value))
    send_rating_request(m_parts.toasts, m_parts.executor, m_jobs.rate, m_video_id, *now);
}

void WatchRating::apply_votes(Result<DislikeVotes> result) {
  // The setting is checked again because it may have been turned off while the request ran.
  if (!watch_settings_of(*m_parts.settings.current()).ryd) return;
  if (result) m_votes = *result;
  else m_votes.reset();
  Q_EMIT changed();
}

}  // namespace kelvarin::ui::watch
