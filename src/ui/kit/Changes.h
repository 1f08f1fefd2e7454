#pragma once
// How an object of the interface hears what changed in the settings and the store: it subscribes
// once, and its callback runs on the interface thread (posted to the given executor) while the
// object lives. The subscription ends the callbacks when it goes, so keep it as a member:
//
//   m_settings_watch = watch_settings(ui, this, [this](const SettingsChange& change) {
//     if (change.changed("theater_mode")) Q_EMIT layoutChanged();
//   });
//   m_store_watch = watch_store(ui, this, [this](const StoreChange& change) {
//     if (change.changed(StoreList::Subscriptions)) reload();
//   });
//
// (`ui` is the interface context: its settings or store, and its executor.) A change is heard
// once per update or store operation, after it took effect, whoever made it: a page, a dialog, a
// task, the player, the import; updates that changed nothing are not heard.
//
// Thread safety: subscribe on the interface thread; the callback runs there.

#include "core/Executor.h"
#include "downloads/DownloadList.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"

#include <QObject>

#include <functional>

namespace kelvarin::ui {

class UiContext;

using SettingsWatch = Observers<SettingsChange>::Subscription;
using StoreWatch = Observers<StoreChange>::Subscription;

SettingsWatch watch_settings(SettingsHolder& settings, Executor& ui, QObject* owner,
                             std::function<void(const SettingsChange&)> on_change);
StoreWatch watch_store(Store& store, Executor& ui, QObject* owner, std::function<void(const StoreChange&)> on_change);
// The outcome of every settings save (SettingsHolder::observe_saves), on the interface thread.
Observers<Status>::Subscription watch_settings_saves(SettingsHolder& settings, Executor& ui, QObject* owner,
                                                     std::function<void(const Status&)> on_save);

// The download list's changes, which come with every progress report: however many come while one
// is on its way to the interface thread, `on_change` runs once for them.
Observers<DownloadListChange>::Subscription watch_downloads(DownloadList& list, Executor& ui, QObject* owner,
                                                            std::function<void()> on_change);

// The same over the context's settings or store and its executor.
SettingsWatch watch_settings(const UiContext& ui, QObject* owner, std::function<void(const SettingsChange&)> on_change);
StoreWatch watch_store(const UiContext& ui, QObject* owner, std::function<void(const StoreChange&)> on_change);

}  // namespace kelvarin::ui
