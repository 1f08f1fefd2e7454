#include "ui/pages/library/LibraryServices.h"

#include "api/accounts/TokenStore.h"
#include "api/accounts/TvFeeds.h"
#include "api/innertube/Jobs.h"
#include "player/controller/Player.h"
#include "ui/app/MenuHooks.h"
#include "ui/app/ShellActions.h"
#include "ui/cards/CardServices.h"
#include "ui/cards/Subscribe.h"
#include "ui/mod/ErrorText.h"
#include "ui/mod/Toasts.h"
#include "ui/mod/UiKit.h"
#include "ui/player/PlayerEntity.h"

#include <algorithm>

namespace kelvarin::ui::library {

namespace {

// Posts `on_change` to the interface thread for its owner, dropped once the owner is gone.
std::function<void()> poster(Scheduler* ui, const Lifetime& life, std::function<void()> on_change) {
  return [ui, owner = life.weak(), on_change = std::move(on_change)] {
    ui->post([owner, on_change] {
      if (!owner.expired()) on_change();
    });
  };
}

}  // namespace

Observers<StoreChange>::Subscription LibraryServices::watch_store(std::initializer_list<StoreList> lists,
                                                                  const Lifetime& life,
                                                                  std::function<void()> on_change) const {
  uint32_t mask = 0;
  for (StoreList list : lists) mask |= static_cast<uint32_t>(list);
  return store->observe([mask, post = poster(ui, life, std::move(on_change))](const StoreChange& change) {
    if ((change.lists & mask) != 0) post();
  });
}

Observers<SettingsChange>::Subscription LibraryServices::watch_settings(std::vector<std::string_view> fields,
                                                                        const Lifetime& life,
                                                                        std::function<void()> on_change) const {
  return settings->observe(
      [fields = std::move(fields), post = poster(ui, life, std::move(on_change))](const SettingsChange& change) {
        if (std::any_of(fields.begin(), fields.end(), [&](std::string_view f) { return change.changed(f); })) post();
      });
}

LibraryServices LibraryServices::program() {
  LibraryServices s;
  s.worker = &thread_worker();
  s.ui = &UiKit::instance().scheduler();
  s.store = &kelvarin::store();
  s.settings = &settings_holder();
  s.signed_in = [] { return auth::device_signed_in(); };

  s.watched = [](const std::string& id) { return CardServices::instance().progress(id).has_value(); };
  s.forget_progress = [](const std::string& id) {
    CardServices& cards = CardServices::instance();
    if (!cards.watch_progress()) return;
    cards.watch_progress()->remove(id);
    cards.watch_progress_changed();
  };
  s.forget_all_progress = [] {
    CardServices& cards = CardServices::instance();
    if (!cards.watch_progress()) return;
    cards.watch_progress()->replace_all({});
    cards.watch_progress_changed();
  };
  s.reload_watch_progress = [] { ui::reload_watch_progress(); };

  s.account_history = [] { return auth::job_tv_history_feed(); };
  s.account_history_more = [](std::string token) { return auth::job_tv_browse_continuation(std::move(token)); };
  s.remove_from_account_history = [](std::string id) { return auth::job_remove_from_watch_history(std::move(id)); };
  s.account_playlists = [] { return auth::job_tv_account_playlists(); };
  s.playlist_page = [](std::string id) { return playlist_page_job(std::move(id)); };
  s.playlist_more = [](std::string token, bool via_account) {
    return auth::job_playlist_continuation(std::move(token), via_account);
  };
  s.remove_from_account_playlist = [](std::string id, std::vector<std::string> videos) {
    return auth::job_tv_remove_from_playlist(std::move(id), std::move(videos));
  };
  s.refresh_feed = [](ProfileFilter channels, std::shared_ptr<FeedRefreshProgress> progress, bool account) {
    return auth::job_tv_subscriptions_feed(std::move(channels), std::move(progress), account);
  };
  s.mirror_subscription = [](std::string id, bool follow) { toggle_subscription(std::move(id), follow); };
  s.set_subscribed = [](const std::string& id, bool followed) {
    CardServices::instance().set_subscribed(id, followed);
  };

  s.navigate = [](const Route& route) { navigate_to(route); };
  s.toast = [](std::string message) { show_toast_owned(std::move(message)); };
  s.open_dialog = [](AppDialog dialog) { ui::open_dialog(std::move(dialog)); };
  s.open_menu = [](double x, double y, std::vector<ContextMenuItem> items) { ui::open_menu(x, y, std::move(items)); };
  s.request_device_sign_in = [] { ui::request_device_sign_in(); };
  s.copy_link = [](std::string link) { copy_link_to_clipboard(link); };
  s.friendly_error = [](std::string_view text) { return friendly_error_text(text); };
  s.download = [](std::vector<VideoItem> videos) { request_downloads(videos); };
  s.play = [](std::vector<VideoItem> videos, size_t position, std::optional<std::string> list_id) {
    if (position >= videos.size()) return;
    const std::string id = videos[position].id;
    if (PlayerEntity* entity = PlayerEntity::handle()) entity->player().replace_queue(std::move(videos), position);
    navigate_to(route::Watch{id, std::move(list_id), std::nullopt});
  };
  return s;
}

}  // namespace kelvarin::ui::library
