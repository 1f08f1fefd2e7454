#pragma once
// The player view's context menu (a right press on the video) as OpenMenu entries, built from its
// rows (app/MenuRules.h) when the menu opens.
//
// Thread safety: UI thread only.

#include "ui/mod/OpenMenu.h"

#include <vector>

namespace kelvarin::player {
class Player;
}

namespace kelvarin::ui {

// The PlayerHandle's Player at this moment, or null.
player::Player* handle_player();

// The six entries over the playing video (the PlayerHandle's Player at this moment).
std::vector<ContextMenuItem> player_menu_items();

}  // namespace kelvarin::ui
