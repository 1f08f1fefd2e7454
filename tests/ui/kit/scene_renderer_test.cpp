// The scene renderer's choice: software rasterisers known by their OpenGL names, the choice and the
// reason written to the log, and Qt's own variables left to decide.
#include "ui/startup/SceneRenderer.h"

#include <gtest/gtest.h>

namespace kelvarin::ui {
namespace {

TEST(SceneRenderer, SoftwareRasterisersByTheirOpenGLNames) {
  const std::pair<const char*, bool> cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa X11 (swrast)", true},
      {"Google SwiftShader", true},
      {"GDI Generic", true},
      {"D3D12 (Microsoft Basic Render Driver)", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      // A hardware driver built with LLVM names it too.
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"virgl (Intel(R) Iris(R) Xe Graphics)", false},
      {"", false},
  };
  for (const auto& [name, software] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(is_software_rasteriser(name), software);
  }
}

TEST(SceneRenderer, ChoiceAndItsReason) {
  struct Case {
    SceneRendererProbe probe;
    bool software;
    const char* reason;
  };
  const Case cases[] = {
      {{std::nullopt, false, false, std::nullopt}, true, "software: no hardware graphics device"},
      {{std::nullopt, true, false, std::nullopt}, false, "accelerated: a hardware graphics device"},
      {{std::nullopt, true, true, "llvmpipe (LLVM 15.0.6, 256 bits)"},
       true,
       "software: OpenGL is a software rasteriser (llvmpipe (LLVM 15.0.6, 256 bits))"},
      {{std::nullopt, true, true, std::nullopt}, true, "software: no OpenGL"},
      {{std::nullopt, true, true, ""}, true, "software: the OpenGL renderer has no name"},
      {{std::nullopt, true, true, "NVIDIA GeForce RTX 3060/PCIe/SSE2"},
       false,
       "accelerated: OpenGL renderer NVIDIA GeForce RTX 3060/PCIe/SSE2"},
      // Qt's own variables decide whatever the machine has.
      {{"QSG_RHI_BACKEND=opengl", false, false, std::nullopt}, false, "as QSG_RHI_BACKEND=opengl chooses"},
      {{"QT_QUICK_BACKEND=software", true, true, "NVIDIA GeForce RTX 3060/PCIe/SSE2"},
       false,
       "as QT_QUICK_BACKEND=software chooses"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const SceneRendererChoice choice = choose_scene_renderer(c.probe);
    EXPECT_EQ(choice.software, c.software);
    EXPECT_EQ(choice.reason, c.reason);
  }
}

}  // namespace
}  // namespace kelvarin::ui
