/*
 * Judges by device node names alone, without opening a node; a missing or unreadable folder counts
 * as no device instead of throwing.
 */
#include "platform/Graphics.h"

#include <string>

namespace kelvarin::platform {

bool graphics_device_files_in(const std::filesystem::path& dev) {
  std::error_code ec;
  if (std::filesystem::exists(dev / "nvidiactl", ec)) return true;
  for (std::filesystem::directory_iterator it(dev / "dri", ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace kelvarin::platform
