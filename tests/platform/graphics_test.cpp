// Whether a hardware graphics device is there, from a device folder's files.
#include "platform/Graphics.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace kelvarin::platform {
namespace {

TEST(Graphics, RenderNodesAndNvidiasDeviceMarkHardware) {
  struct Case {
    std::vector<std::string> files;
    bool hardware;
  };
  const Case cases[] = {
      {{}, false},
      {{"dri/card0"}, false},  // a display device alone: only software rendering draws on it
      {{"dri/card0", "dri/renderD128"}, true},
      {{"nvidiactl", "nvidia0"}, true},
      {{"dri/by-path/pci-0000:00:02.0-render"}, false},
      {{"fb0", "tty0"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files.empty() ? "nothing" : c.files.back());
    test::TempDir dev;
    for (const auto& name : c.files) {
      std::filesystem::create_directories((dev / name).parent_path());
      std::ofstream(dev / name).put('\n');
    }
    EXPECT_EQ(graphics_device_files_in(dev.path()), c.hardware);
  }
}

}  // namespace
}  // namespace kelvarin::platform
