/*
 * Gathers facts about the machine, turns them into a choice with a reason, and applies that choice
 * to Qt Quick. Deciding is kept apart from probing: the decision reads only the probe it is given,
 * so it can be exercised without a graphics device. Probing goes from cheap to costly and stops as
 * soon as the answer is settled.
 */
#include "ui/startup/SceneRenderer.h"

#include "core/Log.h"
#include "core/Text.h"
#include "platform/Graphics.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <array>

namespace kelvarin::ui {
namespace {

std::optional<std::string> qt_variable() {
  // QT_QUICK_BACKEND is reported first when both are set; a variable set to nothing counts as
  // unset.
  for (const char* name : {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND"}) {
    if (!qEnvironmentVariableIsEmpty(name)) return std::string(name) + "=" + qEnvironmentVariable(name).toStdString();
  }
  return std::nullopt;
}

std::optional<std::string> opengl_renderer() {
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  // No value means no usable context, while an empty string below means a context without a
  // renderer name; the choice gives each its own reason.
  if (!context.create() || !context.makeCurrent(&surface)) return std::nullopt;
  const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  // Copied while the context is still current, because the driver owns the returned text.
  std::string renderer = name ? name : "";
  context.doneCurrent();
  return renderer;
}

}  // namespace

bool is_software_rasteriser(std::string_view opengl_renderer) {
  static constexpr std::array<std::string_view, 7> kSoftware = {
      "llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader", "gdi generic", "basic render driver"};
  // The words above are lower case and matched anywhere in the name, so "GDI Generic" is found
  // whatever its capitals or surrounding text.
  const std::string name = ascii_lower(opengl_renderer);
  for (auto word : kSoftware) {
    if (name.find(word) != std::string::npos) return true;
  }
  return false;
}

SceneRendererChoice choose_scene_renderer(const SceneRendererProbe& probe) {
  // Must come first: when a variable is set the other probes are skipped, and their defaults would
  // read as a machine without a hardware device.
  if (probe.qt_variable) return {false, "as " + *probe.qt_variable + " chooses"};
  if (!probe.hardware_device) return {true, "software: no hardware graphics device"};
  if (!probe.opengl_asked) return {false, "accelerated: a hardware graphics device"};
  if (!probe.opengl_renderer) return {true, "software: no OpenGL"};
  if (probe.opengl_renderer->empty()) return {true, "software: the OpenGL renderer has no name"};
  if (is_software_rasteriser(*probe.opengl_renderer))
    return {true, "software: OpenGL is a software rasteriser (" + *probe.opengl_renderer + ")"};
  return {false, "accelerated: OpenGL renderer " + *probe.opengl_renderer};
}

SceneRendererChoice apply_scene_renderer() {
  SceneRendererProbe probe;
  probe.qt_variable = qt_variable();
  if (!probe.qt_variable) probe.hardware_device = platform::has_hardware_graphics_device();
  // Where Qt Quick draws with OpenGL, its renderer may still be a rasteriser (a virtual machine's
  // display device, an X server without direct rendering).
  if (!probe.qt_variable && probe.hardware_device && platform::windows_draw_with_opengl()) {
    probe.opengl_asked = true;
    probe.opengl_renderer = opengl_renderer();
  }
  SceneRendererChoice choice = choose_scene_renderer(probe);
  // An accelerated choice sets nothing, which leaves Qt's own default or the user's variable in
  // force.
  if (choice.software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  log_info("startup", "scene renderer " + choice.reason);
  return choice;
}

}  // namespace kelvarin::ui
