/*
 * Runs the signed-in user's background work, mostly as pairs handed to run_job: a job that calls
 * the service or store, and a callback that takes its result to the cards, a toast or the shell.
 * At start, saved watch positions load for everyone, while the history and subscription syncs
 * follow only for a signed-in account. The jobs and callbacks hold references to the context and
 * store, so both must outlive them.
 */
#include "ui/tasks/AccountTasks.h"

#include "api/accounts/TokenStore.h"
#include "i18n/I18n.h"
#include "settings/SettingsHolder.h"
#include "store/Records.h"
#include "store/Store.h"
#include "ui/app/ShellStart.h"

#include <fmt/format.h>

namespace kelvarin::ui {

namespace {

constexpr std::string_view kSyncedAtKey = "subs_synced_at";

}  // namespace

void start_account_tasks(TaskContext& cx, const AccountParts& parts) {
  // The positions of earlier runs, whoever is signed in: the cards draw their watched parts.
  Store& store = parts.store;
  run_job(
      cx, [&store] { return list_or_report("load_progress_map", store.load_progress_map()); },
      [&cx](ProgressMap map) {
        if (!map.empty()) cx.add_watch_progress(std::move(map));
      });
  if (!parts.account.signed_in()) return;
  reload_watch_progress(cx, parts);
  // The sync time is stored as Unix seconds in text; an empty subscription list is passed on as a
  // separate reason to sync.
  if (subscription_sync_due(store.kv_get(kSyncedAtKey), !store.has_subscriptions(), cx.clock().unix_seconds()))
    subscription_sync_task(cx, store);
}

void subscription_sync_task(TaskContext& cx, Store& store) {
  run_job(
      cx, [sync = cx.jobs().sync_subscriptions] { return sync(); },
      [&cx, &store](Result<uint64_t> added) {
        // A failure leaves the date alone, so the next start tries again; nothing is shown.
        if (!added) return;
        (void)report_if_failed("kv_set", store.kv_set(kSyncedAtKey, fmt::to_string(cx.clock().unix_seconds())));
      });
}

// Unlike subscription_sync_task, it reports each outcome in a toast and leaves the stored sync
// time unchanged.
void import_account_subscriptions_task(TaskContext& cx) {
  run_job(
      cx, [sync = cx.jobs().sync_subscriptions] { return sync(); },
      [&cx](Result<uint64_t> added) {
        if (!added) {
          cx.show_toast(full_error_text(cx, added.error()));
        } else if (*added > 0) {
          cx.show_toast(tr_count(*added, "Added {0} subscription", "Added {0} subscriptions"));
        } else {
          cx.show_toast(std::string(tr("Subscriptions are up to date")));
        }
      });
}

void open_my_channel_task(TaskContext& cx, std::weak_ptr<ShellPort> shell, std::string address) {
  run_job(
      cx,
      [resolve = cx.jobs().resolve_url, address = std::move(address)]() mutable { return resolve(std::move(address)); },
      [&cx, shell = std::move(shell)](Result<ResolvedUrl> target) {
        if (target && target->kind == ResolvedUrl::Kind::Channel) {
          // The shell is held weakly, so if it has gone by the time the address resolves, nothing
          // opens and no toast appears.
          if (auto s = shell.lock()) s->navigate_to(route::Channel{target->id});
          return;
        }
        cx.show_toast(std::string(tr("Could not open your channel")));
      });
}

void reload_watch_progress(TaskContext& cx, const AccountParts& parts) {
  // With history recording turned off, not even the download of account history runs.
  if (!parts.account.signed_in() || !recording_flags_of(*parts.settings.current()).history_enabled) return;
  run_job(
      cx,
      [&store = parts.store, sync = cx.jobs().sync_history]() -> Result<ProgressMap> {
        // The search step's outcome never fails the task; the history step's does.
        auto history = sync();
        if (!history) return std::move(history).error();
        return list_or_report("load_progress_map", store.load_progress_map());
      },
      [&cx](Result<ProgressMap> map) {
        // Replaces the whole map instead of adding to it; after a failed sync the cards keep the
        // positions they have.
        if (map) cx.replace_watch_progress(std::move(map).value());
      });
}

}  // namespace kelvarin::ui
