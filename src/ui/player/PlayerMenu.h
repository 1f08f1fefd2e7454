#pragma once
// The player view's context menu (a right press on the video) as OpenMenu entries, built from its
// rows (app/MenuRules.h) when the menu opens.
//
// Thread safety: UI thread only.

#include "ui/kit/OpenMenu.h"

#include <vector>

namespace kelvarin::player {
class Player;
}

namespace kelvarin::ui {

class PlayerEntity;
class Toasts;

// The six entries over the playing video of `player` at this moment; the copies say so in `toasts`.
std::vector<ContextMenuItem> player_menu_items(PlayerEntity& player, Toasts& toasts);

}  // namespace kelvarin::ui
