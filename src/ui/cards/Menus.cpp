/*
 * Turns the rows that the menu rules pick for a video or a channel into entries with handlers, and
 * opens the video, player and text menus at a given point. What the rows depend on, such as a
 * history position, a block or a saved channel speed, is read once while the menu is built; the
 * handlers act later, when an entry is picked. A handler that writes to the store and has further
 * steps takes them only after the write succeeded, so the cards and toasts don't announce a change
 * that failed.
 */
#include "ui/cards/Menus.h"

#include "i18n/I18n.h"
#include "model/Ids.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/app/MenuHooks.h"
#include "ui/app/MenuRules.h"
#include "ui/app/ShellActions.h"
#include "ui/cards/CardContext.h"
#include "ui/cards/CardItem.h"
#include "ui/cards/CardServices.h"
#include "ui/cards/Subscribe.h"
#include "ui/kit/ContentFilter.h"
#include "ui/kit/ErrorText.h"
#include "ui/kit/Toasts.h"
#include "ui/kit/UiContext.h"
#include "ui/player/PlayerEntity.h"
#include "ui/player/PlayerMenu.h"
#include "ui/widgets/TextMenu.h"

#include <algorithm>

namespace kelvarin::ui {

namespace {

// The target is looked up on each pick by its protected flag and exact name, so a user's own
// playlist called "Watch later" is not taken for it. When the playlists can't be read, the list
// counts as empty and the function ends without saving or showing a toast.
void save_to_watch_later(const CardContext& ui, const VideoItem& video) {
  const auto playlists = ui.store.list_playlists().value_or(std::vector<PlaylistSummary>{});
  const auto it = std::find_if(playlists.begin(), playlists.end(),
                               [](const PlaylistSummary& p) { return p.is_protected && p.name == "Watch later"; });
  if (it == playlists.end()) return;
  if (toast_if_failed(ui.toasts, ui.store.add_to_playlist(it->id, video))) return;
  ui.toasts.show(std::string(tr("Saved to Watch later")));
}

// The store goes first: if its removal fails, the map and the cards keep the position, in step
// with the entry that is still stored. The map may be null when none was attached. It is changed
// here outside the Player, so the cards have to be told to look again.
void remove_from_history(const CardContext& ui, const std::string& video_id) {
  if (toast_if_failed(ui.toasts, ui.store.remove_history_entry(video_id))) return;
  CardServices& cards = ui.cards;
  if (const auto& map = cards.watch_progress()) map->remove(video_id);
  cards.watch_progress_changed();
}

}  // namespace

std::vector<ContextMenuItem> video_context_menu(const CardContext& ui, const VideoItem& video) {
  std::vector<ContextMenuItem> items;
  for (const auto& row : video_menu_rows(video, ui.store.history_progress(video.id).has_value())) {
    std::function<void()> handler;
    switch (row.action) {
      case VideoAction::OpenInNewTab:
        // The route is worked out while the menu is built, so the pick needs only this copy.
        handler = [ui, route = video_menu_route(video)] { ui.shell.open_route_in_new_tab(route, false); };
        break;
      case VideoAction::AddToQueue:
        handler = [ui, video] {
          // A set enqueue hook takes the video instead of the Player; the two are never both
          // called.
          if (ui.menu_hooks.enqueue) ui.menu_hooks.enqueue(video);
          else if (ui.player) ui.player->player().enqueue(video);
          ui.toasts.show(std::string(tr("Added to queue")));
        };
        break;
      case VideoAction::SaveToWatchLater: handler = [ui, video] { save_to_watch_later(ui, video); }; break;
      case VideoAction::SaveToPlaylist: handler = [ui, video] { ui.shell.open_save_to_playlist(video); }; break;
      case VideoAction::Download:
        // No format is named here, unlike in download_entry_action, which passes the one its entry
        // stands for.
        handler = [ui, video] { request_download(ui.menu_hooks, video, std::nullopt); };
        break;
      case VideoAction::OpenInExternalPlayer:
        handler = [ui, id = video.id] {
          // Without this hook the pick does nothing.
          if (ui.menu_hooks.open_in_external_player) ui.menu_hooks.open_in_external_player(id, 0);
        };
        break;
      case VideoAction::CopyLink: handler = [ui, url = row.text] { copy_link_to_clipboard(ui.toasts, url); }; break;
      case VideoAction::OpenOnYoutube: handler = [url = row.text] { open_external_url(url); }; break;
      case VideoAction::DontRecommendChannel:
        handler = [ui, id = video.channel_id.value_or(""), name = video.channel_name] {
          block_channel(ui.settings, id, name, true);
          ui.toasts.show(std::string(tr("Channel blocked. Manage in Settings → Content filters")));
        };
        break;
      case VideoAction::RemoveFromHistory: handler = [ui, id = video.id] { remove_from_history(ui, id); }; break;
    }
    // The switch has no default, so an action without a case would reach this line with an empty
    // handler; a new VideoAction needs its own case above.
    items.push_back(ContextMenuItem::from_row(row, std::move(handler)));
  }
  return items;
}

// The block state and the saved speed are those at opening time. An open menu doesn't follow later
// changes; the next call builds the rows afresh.
std::vector<ContextMenuItem> channel_context_menu(const CardContext& ui, const std::string& channel_id,
                                                  const std::string& channel_name) {
  const bool blocked = channel_blocked(ui.settings, channel_id);
  const bool has_speed = ui.store.get_channel_speed(channel_id).has_value();
  // The address is offered only for an id of the id alphabet (model/Ids.h builds it with the id as
  // one percent-encoded path segment of the fixed web origin).
  const bool has_address = is_id_text(channel_id);
  const std::string address = youtube_channel_address(channel_id);
  std::vector<ContextMenuItem> items;
  for (const auto& row : channel_menu_rows(blocked, has_speed)) {
    const bool link = row.action == ChannelAction::CopyLink || row.action == ChannelAction::OpenOnYoutube;
    // Both link rows are dropped together, so the address built above is never used for an id that
    // failed the check.
    if (link && !has_address) continue;
    std::function<void()> handler;
    switch (row.action) {
      case ChannelAction::CopyLink: handler = [ui, address] { copy_link_to_clipboard(ui.toasts, address); }; break;
      case ChannelAction::OpenOnYoutube: handler = [address] { open_external_url(address); }; break;
      case ChannelAction::Unblock: handler = [ui, channel_id] { unblock_channel(ui.settings, channel_id); }; break;
      case ChannelAction::Block:
        handler = [ui, channel_id, channel_name] { block_channel(ui.settings, channel_id, channel_name, false); };
        break;
      case ChannelAction::ResetSpeed:
        // Only a failure is reported; the result is discarded because no step follows.
        handler = [ui, channel_id] { (void)toast_if_failed(ui.toasts, ui.store.clear_channel_speed(channel_id)); };
        break;
    }
    items.push_back(ContextMenuItem::from_row(row, std::move(handler)));
  }
  return items;
}

// Nothing happens until the entry is picked. The store's write comes first, and a failure ends the
// handler with the cards, toggle_subscription and the closing toast untouched. set_subscribed then
// updates the cards at once, without waiting for the store's notice.
ContextMenuItem unsubscribe_action(const CardContext& ui, const std::string& channel_id,
                                   const std::string& channel_name) {
  return ContextMenuItem::make(std::string(tr("Unsubscribe")), "user-minus", [ui, channel_id, channel_name] {
    if (toast_if_failed(ui.toasts, ui.store.unsubscribe_channel(channel_id))) return;
    ui.cards.set_subscribed(channel_id, false);
    toggle_subscription(ui, channel_id, false);
    ui.toasts.show(tr_fmt("Unsubscribed from {0}", channel_name));
  });
}

ContextMenuItem download_entry_action(const CardContext& ui, const VideoItem& video, const std::string& format,
                                      std::string label) {
  // The icon is chosen by exact comparison: "audio" gives "music", while any other text, "Audio"
  // included, gives "film".
  return ContextMenuItem::make(std::move(label), format == "audio" ? "music" : "film",
                               [ui, video, format] { request_download(ui.menu_hooks, video, format); });
}

// ---- Menus ----

Menus* Menus::create(QQmlEngine* engine, QJSEngine*) { return new Menus(UiContext::of(engine)); }

void Menus::openVideoMenu(const CardItem& item, double x, double y) {
  // An item that holds no video opens no menu. The pointer is used only during this call, as the
  // handlers keep their own copies of the video.
  if (const VideoItem* video = item.video()) m_ui.menu().open(x, y, video_context_menu(card_context(m_ui), *video));
}

void Menus::openPlayerMenu(double x, double y) {
  m_ui.menu().open(x, y, player_menu_items(m_ui.part<PlayerEntity>(), m_ui.toasts()));
}

void Menus::openTextMenu(const QString& text, double x, double y) {
  const std::string whole = text.toStdString();
  m_ui.menu().open(x, y, text_menu_items(m_ui.toasts(), whole, text_web_links(whole)));
}

}  // namespace kelvarin::ui
