#include "ui/app/MenuHooks.h"

namespace kelvarin::ui {

MenuHooks& menu_hooks() {
  static MenuHooks hooks;
  return hooks;
}

void request_download(const VideoItem& video, const std::optional<std::string>& format) {
  if (menu_hooks().start_download) menu_hooks().start_download(video, format);
}

void request_downloads(const std::vector<VideoItem>& videos) {
  if (!videos.empty() && menu_hooks().start_batch_download) menu_hooks().start_batch_download(videos);
}

}  // namespace kelvarin::ui
