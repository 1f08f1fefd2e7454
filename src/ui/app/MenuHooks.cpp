#include "ui/app/MenuHooks.h"

#include "i18n/I18n.h"
#include "ui/mod/Toasts.h"

namespace kelvarin::ui {

MenuHooks& menu_hooks() {
  static MenuHooks hooks;
  return hooks;
}

void request_download(const VideoItem& video, const std::optional<std::string>& format) {
  if (menu_hooks().start_download) menu_hooks().start_download(video, format);
  else show_toast(tr("Downloads are not available yet"));
}

}  // namespace kelvarin::ui
