/*
 * Brings changes of the settings, the store and the download list to the interface thread. The
 * settings, save and store watches post one task per change with its value; the download watch
 * passes no value and folds a burst into one call. The executor is captured by reference, so it
 * must outlive the observers.
 */
#include "ui/kit/Changes.h"

#include "ui/kit/UiContext.h"

#include <QPointer>

#include <atomic>
#include <memory>

namespace kelvarin::ui {

namespace {

// The observer's side: posts each change to the interface thread, where it reaches `on_change`
// while the owner lives.
template <typename Change>
std::function<void(const Change&)> posted(Executor& ui, QObject* owner, std::function<void(const Change&)> on_change) {
  // Shared, so each posted task copies a pointer and not the callable.
  auto callback = std::make_shared<const std::function<void(const Change&)>>(std::move(on_change));
  return [&ui, owner = QPointer<QObject>(owner), callback](const Change& change) {
    // The change is copied into the task, as the reference may be gone when it runs. The owner is
    // tested there and not at posting, so one destroyed in between gets no call; a null owner
    // never gets any.
    ui.post([owner, callback, change] {
      if (owner) (*callback)(change);
    });
  };
}

}  // namespace

SettingsWatch watch_settings(SettingsHolder& settings, Executor& ui, QObject* owner,
                             std::function<void(const SettingsChange&)> on_change) {
  return settings.observe(posted(ui, owner, std::move(on_change)));
}

StoreWatch watch_store(Store& store, Executor& ui, QObject* owner, std::function<void(const StoreChange&)> on_change) {
  return store.observe(posted(ui, owner, std::move(on_change)));
}

Observers<Status>::Subscription watch_settings_saves(SettingsHolder& settings, Executor& ui, QObject* owner,
                                                     std::function<void(const Status&)> on_save) {
  return settings.observe_saves(posted(ui, owner, std::move(on_save)));
}

Observers<DownloadListChange>::Subscription watch_downloads(DownloadList& list, Executor& ui, QObject* owner,
                                                            std::function<void()> on_change) {
  auto callback = std::make_shared<const std::function<void()>>(std::move(on_change));
  // True while a task is queued; shared by the observer and its tasks. Three changes before the
  // interface thread gets to run post one task.
  auto posted = std::make_shared<std::atomic<bool>>(false);
  return list.observe([&ui, owner = QPointer<QObject>(owner), callback, posted](const DownloadListChange&) {
    if (posted->exchange(true)) return;  // one on its way covers this one
    ui.post([owner, callback, posted] {
      // Cleared before the callback: a change arriving while it reads the list then posts another
      // task. Cleared afterwards, that change would be lost.
      posted->store(false);
      if (owner) (*callback)();
    });
  });
}

SettingsWatch watch_settings(const UiContext& ui, QObject* owner,
                             std::function<void(const SettingsChange&)> on_change) {
  return watch_settings(ui.settings(), ui.executor(), owner, std::move(on_change));
}

StoreWatch watch_store(const UiContext& ui, QObject* owner, std::function<void(const StoreChange&)> on_change) {
  return watch_store(ui.store(), ui.executor(), owner, std::move(on_change));
}

}  // namespace kelvarin::ui
