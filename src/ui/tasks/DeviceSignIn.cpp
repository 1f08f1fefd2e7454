#include "ui/tasks/DeviceSignIn.h"

#include "i18n/I18n.h"
#include "ui/tasks/AccountTasks.h"

#include <algorithm>

namespace kelvarin::ui {

namespace {

// The shortest wait between polls, in seconds, whatever the endpoint asks for.
constexpr uint64_t kMinInterval = 3;
constexpr uint64_t kSlowDownStep = 2;
constexpr int kMaxErrorsInARow = 4;
// Waits longer than this are cut to it: beyond it a second count no longer fits a timer.
constexpr uint64_t kLongestWait = uint64_t{1} << 31;

void strip_repeated(std::string_view& text, std::string_view prefix) {
  while (text.substr(0, prefix.size()) == prefix) text.remove_prefix(prefix.size());
}

// A case-sensitive search in the outermost message only; the causes of an error are not looked at.
bool ends_attempt(std::string_view message) {
  return message.find("expired") != std::string_view::npos || message.find("cancelled") != std::string_view::npos ||
         message.find("failed") != std::string_view::npos;
}

}  // namespace

std::string display_sign_in_address(std::string_view url) {
  strip_repeated(url, "https://");
  strip_repeated(url, "http://");
  strip_repeated(url, "www.");
  return std::string(url);
}

// One attempt's task state, carried from step to step.
struct DeviceSignIn::Attempt {
  std::weak_ptr<DeviceSignIn> flow;
  TaskContext* cx = nullptr;
  // Optional because AccountParts consists of references and cannot be default-constructed;
  // start() fills it before the first step.
  std::optional<AccountParts> account;
  uint64_t generation = 0;
  auth::DeviceCode code;
  std::optional<std::chrono::steady_clock::time_point> deadline;  // none: too far to represent
  uint64_t interval = kMinInterval;
  int errors_in_a_row = 0;
};

std::shared_ptr<DeviceSignIn> DeviceSignIn::create(TaskContext& cx, const AccountParts& account, ShellPort& shell,
                                                   DialogHost& dialogs) {
  return std::shared_ptr<DeviceSignIn>(new DeviceSignIn(cx, account, shell, dialogs));
}

DeviceSignIn::View DeviceSignIn::view() const {
  // Tested before the code, because set_error keeps m_code: an attempt that fails after showing
  // its code must still read as Failed.
  if (m_error) return View::Failed;
  return m_code ? View::CodeShown : View::GettingCode;
}

void DeviceSignIn::start() {
  // Outdates the chains of earlier attempts, whose numbers no longer match.
  ++m_generation;
  m_code.reset();
  m_error.reset();
  m_dialogs.open(DeviceSignInDialog{});
  changed();
  auto attempt = std::make_shared<Attempt>();
  attempt->flow = weak_from_this();
  attempt->cx = &m_cx;
  attempt->account.emplace(m_account);
  attempt->generation = m_generation;
  request_code(std::move(attempt));
}

void DeviceSignIn::open_address() {
  if (m_code) (void)m_cx.open_external_url(m_code->verification_url);
}

void DeviceSignIn::copy_code() {
  if (m_code) m_cx.copy_link_to_clipboard(m_code->user_code);
}

void DeviceSignIn::copy_code_and_open() {
  copy_code();
  open_address();
}

// Both parts are needed: the number alone would miss a closed dialog, the dialog kind alone would
// take a newer attempt's dialog for this one's.
bool DeviceSignIn::is_current(uint64_t generation) const {
  return m_dialogs.kind() == DialogKind::DeviceSignIn && m_generation == generation;
}

void DeviceSignIn::set_error(uint64_t generation, std::string message) {
  if (m_generation != generation) return;
  m_error = std::move(message);
  changed();
}

void DeviceSignIn::changed() {
  if (m_on_change) m_on_change();
}

void DeviceSignIn::request_code(std::shared_ptr<Attempt> attempt) {
  run_job(
      *attempt->cx, [request = attempt->cx->jobs().request_device_code] { return request(); },
      [attempt](Result<auth::DeviceCode> code) mutable {
        TaskContext& cx = *attempt->cx;
        auto flow = attempt->flow.lock();
        if (!code) {
          if (flow) flow->set_error(attempt->generation, full_error_text(cx, code.error()));
          return;
        }
        attempt->code = std::move(code).value();
        const auto now = cx.clock().steady_now();
        // The seconds that can still be added to now without overflowing the clock's time_point; a
        // longer lifetime leaves the deadline unset, and the code then never expires on this side.
        const auto room =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::time_point::max() - now);
        if (attempt->code.expires_in <= static_cast<uint64_t>(room.count()))
          attempt->deadline = now + std::chrono::seconds(attempt->code.expires_in);
        // An interval of 1 becomes 3, while 5 stays 5.
        attempt->interval = std::max(attempt->code.interval, kMinInterval);
        if (flow && flow->m_generation == attempt->generation) {
          flow->m_code = attempt->code;
          flow->changed();
        }
        // Goes on even if the flow has gone or moved on; the check after the wait ends such an
        // attempt.
        wait_and_poll(std::move(attempt));
      });
}

void DeviceSignIn::wait_and_poll(std::shared_ptr<Attempt> attempt) {
  const auto wait = std::chrono::seconds(std::min(attempt->interval, kLongestWait));
  attempt->cx->timer().post_after(wait, [attempt]() mutable {
    auto flow = attempt->flow.lock();
    // Ends the chain silently, before another request is sent; the timer callback is the one place
    // where a closed dialog stops the polling.
    if (!flow || !flow->is_current(attempt->generation)) return;
    if (attempt->deadline && attempt->cx->clock().steady_now() > *attempt->deadline) {
      flow->set_error(attempt->generation, std::string(tr("The code expired. Try again.")));
      return;
    }
    poll(std::move(attempt));
  });
}

void DeviceSignIn::poll(std::shared_ptr<Attempt> attempt) {
  // The worker gets its own copy of the code, so the shared Attempt is used on the UI thread
  // alone.
  run_job(
      *attempt->cx, [poll = attempt->cx->jobs().poll_device_token, code = attempt->code] { return poll(code); },
      [attempt](Result<auth::PollOutcome> outcome) mutable {
        if (!outcome) {
          // The endpoint's own refusals end the attempt; a request that failed on the
          // way (its causes may say "failed") is tried again.
          ++attempt->errors_in_a_row;
          // With a limit of 4, three failures in a row are retried and the fourth ends the
          // attempt, unless the message itself ends it sooner.
          if (ends_attempt(outcome.error().message()) || attempt->errors_in_a_row >= kMaxErrorsInARow) {
            if (auto flow = attempt->flow.lock())
              flow->set_error(attempt->generation, full_error_text(*attempt->cx, outcome.error()));
            return;
          }
          wait_and_poll(std::move(attempt));
          return;
        }
        if (std::holds_alternative<auth::PollPending>(*outcome)) {
          attempt->errors_in_a_row = 0;
        } else if (std::holds_alternative<auth::PollSlowDown>(*outcome)) {
          // The longer interval lasts for the rest of the attempt: 5 seconds become 7, then 9
          // after a second request to slow down.
          attempt->interval += kSlowDownStep;
        } else {
          // The account is passed by reference into outcome, which lives until this callback
          // returns; succeed must not hand that reference to a job.
          succeed(std::move(attempt), std::get<auth::PollDone>(*outcome).account);
          return;
        }
        wait_and_poll(std::move(attempt));
      });
}

void DeviceSignIn::succeed(std::shared_ptr<Attempt> attempt, const auth::Account& account) {
  TaskContext& cx = *attempt->cx;
  if (auto flow = attempt->flow.lock()) {
    // Only the sign-in dialog closes: a prompt or a confirm opened meanwhile stays as it is.
    flow->m_dialogs.close_if(DialogKind::DeviceSignIn);
    flow->m_code.reset();
    flow->m_shell.mark_account_pages_stale();
    cx.show_toast(tr_fmt("Signed in as {0}", account.name));
    flow->changed();
  }
  reload_watch_progress(cx, *attempt->account);
  run_job(
      cx, [sync = cx.jobs().sync_subscriptions] { return sync(); },
      [attempt](Result<uint64_t> added) {
        auto flow = attempt->flow.lock();
        if (!flow || !added || *added == 0) return;
        attempt->cx->show_toast(
            tr_count(*added, "Added {0} subscription from your account", "Added {0} subscriptions from your account"));
        flow->m_shell.mark_account_pages_stale();
        flow->changed();
      });
}

}  // namespace kelvarin::ui
