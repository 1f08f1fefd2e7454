/*
 * Copies the signed-in account's data into the local store and reports back to the interface.
 * start_account_tasks() first starts the watch-progress reload, then decides from the stored sync
 * time and the local list whether to start a subscription sync. Each task hands run_job() a work
 * function and a callback that receives its Result. The callbacks hold the context by reference,
 * so it has to outlive the jobs, while the shell is locked only at the moment of use.
 */
#include "ui/app/tasks/AccountTasks.h"

#include "api/accounts/AccountSync.h"
#include "api/accounts/TokenStore.h"
#include "api/innertube/Jobs.h"
#include "i18n/I18n.h"
#include "settings/Settings.h"
#include "store/History.h"
#include "store/Store.h"
#include "store/Subscriptions.h"

#include <charconv>
#include <fmt/format.h>

namespace kelvarin::ui {

namespace {

constexpr std::string_view kSyncedAtKey = "subs_synced_at";
constexpr int64_t kSyncAfterSeconds = 86'401;

}  // namespace

int64_t read_synced_at(const std::optional<std::string>& stored) {
  if (!stored) return 0;
  std::string_view text = *stored;
  // from_chars takes a minus sign but no plus sign; after a plus sign only digits may come.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // Without this check "+-5" would pass, because from_chars accepts the minus sign left after
    // the plus is removed.
    if (text.empty() || text.front() < '0' || text.front() > '9') return 0;
  }
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // An overflowing number sets ec, and trailing text such as the "x" in "12x" leaves ptr short of
  // the end. Both read as 0, like a sync that never happened.
  if (ec != std::errc() || ptr != end) return 0;
  return value;
}

bool subscription_sync_due(bool local_list_empty, int64_t now, int64_t synced_at) {
  if (local_list_empty) return true;
  // A stored time far in the past or future must not overflow the difference.
  if (synced_at < 0 && now > INT64_MAX + synced_at) return true;
  if (synced_at > 0 && now < INT64_MIN + synced_at) return false;
  // A gap of 86,400 seconds is not yet due and 86,401 is. A stored time later than now gives a
  // negative gap, so nothing is due until the clock catches up.
  return now - synced_at >= kSyncAfterSeconds;
}

void start_account_tasks(TaskContext& cx, std::weak_ptr<ShellPort> shell) {
  if (!auth::device_signed_in()) return;
  reload_watch_progress(cx);
  const int64_t synced_at = read_synced_at(kv_get(kSyncedAtKey));
  const bool empty = list_subscriptions().empty();
  if (subscription_sync_due(empty, cx.clock().unix_seconds(), synced_at)) subscription_sync_task(cx, std::move(shell));
}

void subscription_sync_task(TaskContext& cx, std::weak_ptr<ShellPort> shell) {
  run_job(cx, [] { return auth::job_tv_sync_subscriptions(); },
                [&cx, shell = std::move(shell)](Result<uint64_t> added) {
                  // A failure leaves the date alone, so the next start tries again; nothing is shown.
                  if (added) kv_set(kSyncedAtKey, fmt::to_string(cx.clock().unix_seconds()));
                  if (auto s = shell.lock()) s->redraw();
                });
}

// Runs the same job as subscription_sync_task() but leaves the stored sync time alone, so a manual
// sync does not postpone the one at start-up.
void import_account_subscriptions_task(TaskContext& cx) {
  run_job(cx, [] { return auth::job_tv_sync_subscriptions(); }, [&cx](Result<uint64_t> added) {
    if (!added) {
      cx.show_toast(own_error_text(cx, added.error()));
    } else if (*added > 0) {
      cx.show_toast(tr_fmt("Added {0} subscriptions", *added));
    } else {
      cx.show_toast(std::string(tr("Subscriptions are up to date")));
    }
    cx.refresh_all_windows();
  });
}

void open_my_channel_task(TaskContext& cx, std::weak_ptr<ShellPort> shell, std::string address) {
  run_job(cx, [address = std::move(address)] { return resolve_url_job(address); },
                [&cx, shell = std::move(shell)](Result<ResolvedUrl> target) {
                  // An address that resolves to something other than a channel ends in the same
                  // toast as a failed request.
                  if (target && target->kind == ResolvedUrl::Kind::Channel) {
                    if (auto s = shell.lock()) s->navigate_to_channel(target->id);
                    return;
                  }
                  cx.show_toast(std::string(tr("Could not open your channel")));
                });
}

void reload_watch_progress(TaskContext& cx) {
  if (!auth::device_signed_in() || !current_settings()->history_enabled) return;
  run_job(
      cx,
      []() -> Result<ProgressMap> {
        // The search step's outcome never fails the task; the history step's does.
        auto history = auth::job_tv_sync_history();
        if (!history) return std::move(history).error();
        return load_progress_map();
      },
      [&cx](Result<ProgressMap> map) {
        // On failure the context keeps the progress map it already has.
        if (map) cx.replace_watch_progress(std::move(map).value());
      });
}

}  // namespace kelvarin::ui
