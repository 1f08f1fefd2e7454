#include "ui/cards/Menus.h"

#include "i18n/I18n.h"
#include "model/Ids.h"
#include "settings/Settings.h"
#include "store/History.h"
#include "store/Playlists.h"
#include "store/Subscriptions.h"
#include "ui/app/MenuRules.h"
#include "ui/app/ShellActions.h"
#include "ui/cards/CardItem.h"
#include "ui/cards/CardServices.h"
#include "ui/cards/Subscribe.h"
#include "ui/mod/ErrorText.h"
#include "ui/mod/Toasts.h"
#include "ui/mod/UiKit.h"
#include "ui/player/PlayerEntity.h"
#include "ui/player/PlayerMenu.h"
#include "ui/widgets/TextMenu.h"

#include <algorithm>

namespace kelvarin::ui {

namespace {

void save_to_watch_later(const VideoItem& video) {
  const auto playlists = list_playlists();
  const auto it = std::find_if(playlists.begin(), playlists.end(),
                               [](const PlaylistSummary& p) { return p.is_protected && p.name == "Watch later"; });
  if (it == playlists.end()) return;
  if (toast_if_failed(add_to_playlist(it->id, video))) return;
  show_toast(tr("Saved to Watch later"));
}

void remove_from_history(const std::string& video_id) {
  if (toast_if_failed(remove_history_entry(video_id))) return;
  CardServices& cards = CardServices::instance();
  if (const auto& map = cards.watch_progress()) map->remove(video_id);
  cards.watch_progress_changed();
  refresh_pages();
}

// The views read the kit's published settings: a change made here shows from their next drawing.
void publish_settings() {
  if (UiKit::exists()) UiKit::instance().apply_settings(current_settings());
}

}  // namespace

std::vector<ContextMenuItem> video_context_menu(const VideoItem& video) {
  std::vector<ContextMenuItem> items;
  for (const auto& row : video_menu_rows(video, history_progress(video.id).has_value())) {
    std::function<void()> handler;
    switch (row.action) {
      case VideoAction::OpenInNewTab:
        handler = [route = video_menu_route(video)] { open_route_in_new_tab(route, false); };
        break;
      case VideoAction::AddToQueue:
        handler = [video] {
          if (menu_hooks().enqueue) menu_hooks().enqueue(video);
          else if (player::Player* p = handle_player()) p->enqueue(video);
          show_toast(tr("Added to queue"));
        };
        break;
      case VideoAction::SaveToWatchLater: handler = [video] { save_to_watch_later(video); }; break;
      case VideoAction::SaveToPlaylist: handler = [video] { open_save_to_playlist(video); }; break;
      case VideoAction::Download: handler = [video] { request_download(video, std::nullopt); }; break;
      case VideoAction::OpenInExternalPlayer:
        handler = [id = video.id] {
          if (menu_hooks().open_in_external_player) menu_hooks().open_in_external_player(id, 0);
        };
        break;
      case VideoAction::CopyLink: handler = [url = row.text] { copy_link_to_clipboard(url); }; break;
      case VideoAction::OpenOnYoutube: handler = [url = row.text] { open_external_url(url); }; break;
      case VideoAction::DontRecommendChannel:
        handler = [id = video.channel_id.value_or(""), name = video.channel_name] {
          block_channel_if_absent(id, name);
          show_toast(tr("Channel blocked. Manage in Settings → Content filters"));
          refresh_pages();
        };
        break;
      case VideoAction::RemoveFromHistory: handler = [id = video.id] { remove_from_history(id); }; break;
    }
    items.push_back(ContextMenuItem::from_row(row, std::move(handler)));
  }
  return items;
}

std::vector<ContextMenuItem> channel_context_menu(const std::string& channel_id, const std::string& channel_name) {
  const auto settings = current_settings();
  const bool blocked = std::any_of(settings->blocked_channels.begin(), settings->blocked_channels.end(),
                                   [&](const BlockedChannel& b) { return b.channel_id == channel_id; });
  const bool has_speed = get_channel_speed(channel_id).has_value();
  // The address is offered only for an id of the id alphabet (model/Ids.h builds it with the id as
  // one percent-encoded path segment of the fixed web origin).
  const bool has_address = is_id_text(channel_id);
  const std::string address = youtube_channel_address(channel_id);
  std::vector<ContextMenuItem> items;
  for (const auto& row : channel_menu_rows(blocked, has_speed)) {
    const bool link = row.action == ChannelAction::CopyLink || row.action == ChannelAction::OpenOnYoutube;
    if (link && !has_address) continue;
    std::function<void()> handler;
    switch (row.action) {
      case ChannelAction::CopyLink: handler = [address] { copy_link_to_clipboard(address); }; break;
      case ChannelAction::OpenOnYoutube: handler = [address] { open_external_url(address); }; break;
      case ChannelAction::Unblock:
        handler = [channel_id] {
          unblock_channel(channel_id);
          publish_settings();
          refresh_pages();
        };
        break;
      case ChannelAction::Block:
        handler = [channel_id, channel_name] {
          block_channel(channel_id, channel_name);
          publish_settings();
          refresh_pages();
        };
        break;
      case ChannelAction::ResetSpeed:
        handler = [channel_id] {
          (void)toast_if_failed(clear_channel_speed(channel_id));
          refresh_pages();
        };
        break;
    }
    items.push_back(ContextMenuItem::from_row(row, std::move(handler)));
  }
  return items;
}

ContextMenuItem unsubscribe_action(const std::string& channel_id, const std::string& channel_name) {
  return ContextMenuItem::make(std::string(tr("Unsubscribe")), "user-minus", [channel_id, channel_name] {
    if (toast_if_failed(unsubscribe_channel(channel_id))) return;
    toggle_subscription(channel_id, false);
    CardServices::instance().set_subscribed(channel_id, false);
    show_toast_owned(tr_fmt("Unsubscribed from {0}", channel_name));
    refresh_pages();
  });
}

ContextMenuItem download_entry_action(const VideoItem& video, const std::string& format, std::string label) {
  return ContextMenuItem::make(std::move(label), format == "audio" ? "music" : "film",
                               [video, format] { request_download(video, format); });
}

// ---- Menus ----

Menus* Menus::create(QQmlEngine*, QJSEngine*) {
  static Menus* menus = new Menus(nullptr);
  return UiKit::expose(menus);
}

void Menus::openVideoMenu(const CardItem& item, double x, double y) {
  if (const VideoItem* video = item.video()) open_menu(x, y, video_context_menu(*video));
}

void Menus::openPlayerMenu(double x, double y) { open_menu(x, y, player_menu_items()); }

void Menus::openTextMenu(const QString& text, double x, double y) {
  const std::string whole = text.toStdString();
  open_menu(x, y, text_menu_items(whole, text_web_links(whole)));
}

}  // namespace kelvarin::ui
