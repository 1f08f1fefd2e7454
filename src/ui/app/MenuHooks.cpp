#include "ui/app/MenuHooks.h"

namespace kelvarin::ui {

MenuHooks& menu_hooks() {
  static MenuHooks hooks;
  return hooks;
}

}  // namespace kelvarin::ui
