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

void request_downloads(const std::vector<VideoItem>& videos) {
  if (videos.empty()) return;
  if (!menu_hooks().start_download) {
    show_toast(tr("Downloads are not available yet"));
    return;
  }
  for (const VideoItem& video : videos) menu_hooks().start_download(video, std::nullopt);
  if (videos.size() > 1) show_toast_owned(tr_fmt("Downloading {0} videos", videos.size()));
}

}  // namespace kelvarin::ui
