#include "ui/cards/CardContext.h"

#include "ui/kit/UiContext.h"

namespace kelvarin::ui {

CardContext card_context(const UiContext& ui) {
  return CardContext{ui.store(), ui.settings(), ui.account(),    ui.shared_jobs(), ui.executor(),     ui.toasts(),
                     ui.menu(),  ui.shell(),    ui.menu_hooks(), ui.cards(),       ui.player_if_any()};
}

}  // namespace kelvarin::ui
