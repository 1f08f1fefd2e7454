#pragma once
// Which scene renderer Qt Quick draws the windows with. On a machine whose OpenGL is a software
// rasteriser (llvmpipe in most virtual machines and remote desktops), or that has no OpenGL at all,
// Qt Quick's accelerated path compiles its shaders and rasterises the whole window on the processor
// every frame; its software scene graph draws only what changed, far cheaper there. A real GPU
// keeps the accelerated path (Direct3D on Windows, OpenGL or Vulkan elsewhere). Qt's own
// environment variables (QT_QUICK_BACKEND, QSG_RHI_BACKEND) still decide when set.
//
// Thread safety: UI thread, once, after the QGuiApplication is made and before the first window.

#include <optional>
#include <string>
#include <string_view>

namespace kelvarin::ui {

// What start-up learns of the machine before choosing: Qt's variables, then whether a hardware
// graphics device is there (platform/Graphics.h), and only then, where Qt Quick would draw with
// OpenGL (not on Windows), the name of the OpenGL renderer a throwaway context gets.
struct SceneRendererProbe {
  // The Qt variable that already chooses the renderer, as "NAME=value"; none when neither is set.
  std::optional<std::string> qt_variable;
  bool hardware_device = false;
  bool opengl_asked = false;
  // The OpenGL renderer's name (GL_RENDERER); none when no OpenGL context could be made.
  std::optional<std::string> opengl_renderer;
};

struct SceneRendererChoice {
  bool software = false;  // Qt Quick's software scene graph, else Qt's own default
  std::string reason;     // for the log, in English
};

// True when an OpenGL renderer name is that of a rasteriser running on the processor: Mesa's
// llvmpipe, softpipe and swrast, SwiftShader, and Windows' "GDI Generic" and basic render driver.
bool is_software_rasteriser(std::string_view opengl_renderer);

SceneRendererChoice choose_scene_renderer(const SceneRendererProbe& probe);

// Probes the machine as SceneRendererProbe says, applies the choice to every Qt Quick window made
// afterwards and writes it with its reason to the log.
SceneRendererChoice apply_scene_renderer();

}  // namespace kelvarin::ui
