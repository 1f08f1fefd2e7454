/*
 * Runs the live chat's polling loop and sends the user's messages. poll starts a loop under a new
 * generation, run_poll asks for a batch on the worker, and apply_batch merges the answer and
 * schedules the next run_poll until the chat ends. The generation travels with each step, so a
 * loop replaced by start or selectView stops at its next check. Hiding the page parks the loop in
 * m_paused, and showing it again resumes from there.
 */
#include "ui/pages/watch/WatchChat.h"

#include "core/Text.h"
#include "i18n/I18n.h"
#include "ui/kit/ErrorText.h"
#include "ui/kit/QtText.h"
#include "ui/kit/QtWorker.h"
#include "ui/kit/Scheduler.h"
#include "ui/kit/Toasts.h"
#include "ui/pages/watch/CommentRules.h"

#include <QPointer>

#include <chrono>

namespace kelvarin::ui::watch {

WatchChat::WatchChat(Jobs jobs, Executor& ui, Scheduler& scheduler, Toasts& toasts, QObject* parent)
    : QObject(parent), m_jobs(std::move(jobs)), m_ui(ui), m_scheduler(scheduler), m_toasts(toasts) {}

void WatchChat::start(std::string channel_id, std::string video_id, std::pair<std::string, std::string> continuations) {
  m_channel_id = std::move(channel_id);
  m_video_id = std::move(video_id);
  m_continuations = std::move(continuations);
  poll();
}

void WatchChat::set_shown(bool shown) {
  m_shown = shown;
  // m_shown is already set, or run_poll would park the loop again. m_paused is emptied first
  // because run_poll may fill it.
  if (shown && m_paused) {
    auto [generation, continuation] = std::move(*m_paused);
    m_paused.reset();
    run_poll(generation, std::move(continuation));
  }
}

QString WatchChat::notice() const { return m_notice ? qs(*m_notice) : QString(); }

// Without a signed_in job the user counts as signed out.
bool WatchChat::signedIn() const { return m_jobs.signed_in && m_jobs.signed_in(); }

QString WatchChat::placeholder() const {
  return qs(signedIn() ? kelvarin::tr("Chat…") : kelvarin::tr("Sign in to chat"));
}

void WatchChat::poll() {
  if (!m_continuations) return;
  ++m_generation;
  m_messages.clear();
  m_list.set_messages(m_messages);
  m_notice.reset();
  // A parked poll belongs to the loop being replaced.
  m_paused.reset();
  const auto& [top, all] = *m_continuations;
  run_poll(m_generation, m_top ? top : all);
}

void WatchChat::run_poll(uint64_t generation, std::string continuation) {
  // Catches timers and parked polls left over from an earlier loop.
  if (generation != m_generation) return;
  // Polling waits while the page is not shown and goes on when it is shown again.
  if (!m_shown) {
    m_polling = false;
    m_paused = std::make_pair(generation, std::move(continuation));
    return;
  }
  m_polling = true;
  // The continuation is copied into both lambdas, because a failed poll is retried with the same
  // one.
  run_on_worker(
      this, m_ui, [job = m_jobs.poll, continuation] { return job(continuation); },
      [this, generation, continuation](Result<LiveChatBatch> r) {
        apply_batch(generation, continuation, std::move(r));
      });
}

void WatchChat::apply_batch(uint64_t generation, std::string continuation, Result<LiveChatBatch> result) {
  if (generation != m_generation) return;
  // Measured before the merge, since the new rows move the end of the list away from where the
  // user was.
  const bool follow = chat_follows_end(m_max, m_distance);
  uint64_t delay = 0;
  bool goes_on = true;
  if (!result && is_chat_ended(result.error())) {
    // A chat that answers without a continuation is over, not failing.
    m_notice = "Chat has ended";
    goes_on = false;
  } else if (!result) {
    m_notice = "Could not load chat, retrying…";
    delay = 10000;
  } else {
    m_notice.reset();
    merge_chat_batch(m_messages, result->messages);
    m_list.set_messages(m_messages);
    // The messages are merged even when this batch carries no continuation, so the chat's last
    // lines still show.
    delay = chat_poll_delay_ms(result->timeout_ms);
    if (result->continuation) {
      continuation = *result->continuation;
    } else {
      m_notice = "Chat has ended";
      goes_on = false;
    }
  }
  if (follow) ++m_scroll_requests;
  m_polling = goes_on;
  Q_EMIT changed();
  if (!goes_on) return;
  // The chat may be destroyed during the delay; the guarded pointer then reads as null and the
  // timer does nothing.
  QPointer<WatchChat> self(this);
  m_scheduler.post_after(std::chrono::milliseconds(delay), [self, generation, continuation] {
    if (self) self->run_poll(generation, continuation);
  });
}

void WatchChat::setScroll(double max_distance, double distance) {
  // Only stored for the next batch; no signal is emitted, as no property depends on it.
  m_max = max_distance;
  m_distance = distance;
}

void WatchChat::selectView(bool top) {
  // Choosing the current view again must not restart the loop, which would clear the messages.
  if (m_top == top) return;
  m_top = top;
  poll();
  // poll does not signal by itself, so the new choice and the cleared notice are announced here.
  Q_EMIT changed();
}

void WatchChat::toggleHidden() {
  m_hidden = !m_hidden;
  Q_EMIT changed();
}

bool WatchChat::submitText(const QString& text) {
  std::string trimmed(trim_unicode(text.toStdString()));
  if (trimmed.empty()) return false;
  if (!signedIn()) {
    m_toasts.show(std::string(kelvarin::tr("Sign in to chat")));
    return false;
  }
  // One message at a time: until apply_send runs, further texts are refused and the input keeps
  // them.
  if (!m_continuations || m_sending) return false;
  m_sending = true;
  Q_EMIT changed();
  run_on_worker(
      this, m_ui,
      [job = m_jobs.send, channel = m_channel_id, id = m_video_id, trimmed] { return job(channel, id, trimmed); },
      [this](Status s) { apply_send(std::move(s)); });
  // True means the request was handed over, not delivered; a failure shows up later as a toast.
  return true;
}

void WatchChat::apply_send(Status status) {
  // Cleared on failure too, or no further message could be sent.
  m_sending = false;
  if (!status.ok()) m_toasts.show(tr_fmt("Message not sent: {0}", friendly_error_text(status.error().to_string())));
  Q_EMIT changed();
}

}  // namespace kelvarin::ui::watch
