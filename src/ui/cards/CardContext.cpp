/*
 * Builds the cards' bundle of references from the session's context, through its named accessors
 * or by type with part.
 */
#include "ui/cards/CardContext.h"

#include "ui/app/MenuHooks.h"
#include "ui/app/ShellActions.h"
#include "ui/cards/CardServices.h"
#include "ui/kit/UiContext.h"
#include "ui/player/PlayerEntity.h"

namespace kelvarin::ui {

CardContext card_context(const UiContext& ui) {
  // Filled by position, so the order must match CardContext's members; only the player, a pointer,
  // may be null.
  return CardContext{ui.store(),
                     ui.settings(),
                     ui.account(),
                     ui.shared_jobs(),
                     ui.executor(),
                     ui.toasts(),
                     ui.menu(),
                     ui.part<ShellActions>(),
                     ui.part<MenuHooks>(),
                     ui.part<CardServices>(),
                     ui.part_if_any<PlayerEntity>()};
}

}  // namespace kelvarin::ui
