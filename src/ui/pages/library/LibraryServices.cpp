/*
 * Connects store and settings observers to callbacks on the interface thread. Each watcher filters
 * a change where it is reported and posts only on a match, so unrelated writes cost no interface
 * work.
 */
#include "ui/pages/library/LibraryServices.h"

#include <algorithm>

namespace kelvarin::ui::library {

namespace {

// Posts `on_change` to the interface thread for its owner, dropped once the owner is gone.
std::function<void()> poster(Scheduler* ui, const Lifetime& life, std::function<void()> on_change) {
  return [ui, owner = life.weak(), on_change = std::move(on_change)] {
    ui->post([owner, on_change] {
      // Tested when the posted call runs, not when it is posted, since the owner may go away in
      // between.
      if (!owner.expired()) on_change();
    });
  };
}

}  // namespace

Observers<StoreChange>::Subscription LibraryServices::watch_store(std::initializer_list<StoreList> lists,
                                                                  const Lifetime& life,
                                                                  std::function<void()> on_change) const {
  uint32_t mask = 0;
  // The list values are combined as bits, so one write that touches two watched lists still posts
  // once.
  for (StoreList list : lists) mask |= static_cast<uint32_t>(list);
  return store->observe([mask, post = poster(ui, life, std::move(on_change))](const StoreChange& change) {
    if ((change.lists & mask) != 0) post();
  });
}

Observers<SettingsChange>::Subscription LibraryServices::watch_settings(std::vector<std::string_view> fields,
                                                                        const Lifetime& life,
                                                                        std::function<void()> on_change) const {
  // The field names are kept as views, so their text must outlive the subscription; string
  // literals do.
  return settings->observe(
      [fields = std::move(fields), post = poster(ui, life, std::move(on_change))](const SettingsChange& change) {
        if (std::any_of(fields.begin(), fields.end(), [&](std::string_view f) { return change.changed(f); })) post();
      });
}

}  // namespace kelvarin::ui::library
