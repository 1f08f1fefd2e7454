#include "ui/player/PlayerMenu.h"

#include "i18n/I18n.h"
#include "ui/app/MenuRules.h"
#include "ui/mod/ErrorText.h"
#include "ui/mod/Toasts.h"
#include "ui/player/PlayerEntity.h"

#include <functional>
#include <string>

namespace kelvarin::ui {

player::Player* handle_player() {
  PlayerEntity* p = PlayerEntity::handle();
  return p ? &p->player() : nullptr;
}

std::vector<ContextMenuItem> player_menu_items() {
  player::Player* p = handle_player();
  const std::string id = p && p->video() ? p->video()->id : std::string();
  const bool loop = p && p->loop_video();
  const bool stats = p && p->show_stats();
  const uint64_t seconds = whole_seconds(p ? p->position() : 0);
  std::vector<ContextMenuItem> items;
  for (const auto& row : player_menu_rows(loop, stats)) {
    std::function<void()> handler;
    switch (row.action) {
      case PlayerAction::ToggleLoop:
        handler = [loop] {
          if (player::Player* p = handle_player()) p->set_loop_video(!loop);
        };
        break;
      case PlayerAction::CopyUrl:
        handler = [url = youtube_short_address(id)] {
          copy_link_to_clipboard(url);
          show_toast(tr("Link copied"));
        };
        break;
      case PlayerAction::CopyUrlAtTime:
        handler = [url = youtube_short_address(id, seconds)] {
          copy_link_to_clipboard(url);
          show_toast(tr("Link copied"));
        };
        break;
      case PlayerAction::Screenshot:
        handler = [] {
          if (player::Player* p = handle_player()) p->save_screenshot();
        };
        break;
      case PlayerAction::ToggleStats:
        handler = [stats] {
          if (player::Player* p = handle_player()) p->set_show_stats(!stats);
        };
        break;
      case PlayerAction::PlayPause:
        handler = [] {
          if (player::Player* p = handle_player()) p->toggle_pause();
        };
        break;
    }
    items.push_back(ContextMenuItem::from_row(row, std::move(handler)));
  }
  return items;
}

}  // namespace kelvarin::ui
