/*
 * Passes a picked download on to its hook, and does nothing when the hook is unset or the batch
 * empty.
 */
#include "ui/app/MenuHooks.h"

namespace kelvarin::ui {

void request_download(const MenuHooks& hooks, const VideoItem& video, const std::optional<std::string>& format) {
  if (hooks.start_download) hooks.start_download(video, format);
}

void request_downloads(const MenuHooks& hooks, const std::vector<VideoItem>& videos) {
  if (!videos.empty() && hooks.start_batch_download) hooks.start_batch_download(videos);
}

}  // namespace kelvarin::ui
