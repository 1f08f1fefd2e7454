#pragma once
// Background tasks that tie the device-signed-in account to the local library. Each runs its
// network work and the store writes that go with it in one worker job; the views that show the
// library follow the store's changes themselves. "Your channel" reaches the shell on the UI thread
// through a weak handle. Nothing waits for them or cancels them.
//
// - the start-up synchronisation of the followed channels: at most once a day ("subs_synced_at",
//   Unix seconds, written after each success), or whenever the local list is empty; silent;
// - "Sync subscriptions" from the account menu: the same copy, its outcome in a toast;
// - "Your channel": the account's handle resolved to its channel, which then opens;
// - the resume positions: the account's recent searches and watch history copied in, then the
//   whole progress map read and handed to the context.
//
// Thread safety: UI thread only.

#include "ui/tasks/TaskContext.h"

#include <memory>
#include <string>

namespace kelvarin {
class SettingsHolder;
class Store;
}  // namespace kelvarin

namespace kelvarin::auth {
class DeviceAccount;
}

namespace kelvarin::ui {

// What the tasks read and write besides their context: the library, the settings and the signed-in
// account (the interface context's). Each must outlive the tasks' jobs.
struct AccountParts {
  Store& store;
  SettingsHolder& settings;
  const auth::DeviceAccount& account;
};

// At start-up: the resume positions of earlier runs read from the store; then, when a device
// account is signed in, reloads them after the account's history and starts the synchronisation
// when it is due (subscription_sync_due of ShellStart.h).
void start_account_tasks(TaskContext& cx, const AccountParts& parts);

// The silent synchronisation; its date is kept in `store`.
void subscription_sync_task(TaskContext& cx, Store& store);
void import_account_subscriptions_task(TaskContext& cx);
void open_my_channel_task(TaskContext& cx, std::weak_ptr<ShellPort> shell, std::string address);
// Starts the resume-position task when a device account is signed in and history is on.
void reload_watch_progress(TaskContext& cx, const AccountParts& parts);

}  // namespace kelvarin::ui
