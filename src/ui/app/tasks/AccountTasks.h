#pragma once
// Background tasks that tie the device-signed-in account to the local library. Each runs its
// network work and the store writes that go with it in one worker job, then touches the shell on
// the UI thread through a weak handle. Nothing waits for them or cancels them.
//
// - the start-up synchronisation of the followed channels: at most once a day ("subs_synced_at",
//   Unix seconds, written after each success), or whenever the local list is empty; silent;
// - "Sync subscriptions" from the account menu: the same copy, its outcome in a toast;
// - "Your channel": the account's handle resolved to its channel, which then opens;
// - the resume positions: the account's recent searches and watch history copied in, then the
//   whole progress map read and handed to the context.
//
// Thread safety: UI thread only.

#include "ui/app/tasks/TaskContext.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin::ui {

// "subs_synced_at" as the start-up check reads it: a decimal integer with an optional sign; absent,
// empty, non-numeric or overflowing text counts as 0.
int64_t read_synced_at(const std::optional<std::string>& stored);
// Whether the start-up synchronisation is due: the local list is empty, or more than a day (86,401
// seconds or more) has passed since `synced_at`.
bool subscription_sync_due(bool local_list_empty, int64_t now, int64_t synced_at);

// At start-up: when a device account is signed in, reloads the resume positions and starts the
// synchronisation when it is due.
void start_account_tasks(TaskContext& cx, std::weak_ptr<ShellPort> shell);

void subscription_sync_task(TaskContext& cx, std::weak_ptr<ShellPort> shell);
void import_account_subscriptions_task(TaskContext& cx);
void open_my_channel_task(TaskContext& cx, std::weak_ptr<ShellPort> shell, std::string address);
// Starts the resume-position task when a device account is signed in and history is on.
void reload_watch_progress(TaskContext& cx);

}  // namespace kelvarin::ui
