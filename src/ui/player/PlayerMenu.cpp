/*
 * Turns the context menu's rows into entries with handlers. The Player's state is read once when
 * the menu opens, and the handlers act on that snapshot.
 */
#include "ui/player/PlayerMenu.h"

#include "i18n/I18n.h"
#include "ui/app/MenuRules.h"
#include "ui/kit/ErrorText.h"
#include "ui/kit/Toasts.h"
#include "ui/player/PlayerEntity.h"

#include <functional>
#include <string>

namespace kelvarin::ui {

std::vector<ContextMenuItem> player_menu_items(PlayerEntity& entity, Toasts& toasts) {
  player::Player* p = &entity.player();
  // With no video the id is empty, and the entries are still built.
  const std::string id = p->video() ? p->video()->id : std::string();
  const bool loop = p->loop_video();
  const bool stats = p->show_stats();
  // The copied time is that of the menu's opening, not of the click on the entry.
  const uint64_t seconds = whole_seconds(p->position());
  std::vector<ContextMenuItem> items;
  for (const auto& row : player_menu_rows(loop, stats)) {
    std::function<void()> handler;
    switch (row.action) {
      // Sets the opposite of the state the row was built from, so the click does what the row
      // showed even if looping changed meanwhile. The statistics entry works the same way.
      case PlayerAction::ToggleLoop: handler = [p, loop] { p->set_loop_video(!loop); }; break;
      case PlayerAction::CopyUrl:
        handler = [&toasts, url = youtube_short_address(id)] {
          copy_link_to_clipboard(toasts, url);
          toasts.show(std::string(tr("Link copied")));
        };
        break;
      case PlayerAction::CopyUrlAtTime:
        handler = [&toasts, url = youtube_short_address(id, seconds)] {
          copy_link_to_clipboard(toasts, url);
          toasts.show(std::string(tr("Link copied")));
        };
        break;
      case PlayerAction::Screenshot: handler = [p] { p->save_screenshot(); }; break;
      case PlayerAction::ToggleStats: handler = [p, stats] { p->set_show_stats(!stats); }; break;
      case PlayerAction::PlayPause: handler = [p] { p->toggle_pause(); }; break;
    }
    items.push_back(ContextMenuItem::from_row(row, std::move(handler)));
  }
  return items;
}

}  // namespace kelvarin::ui
