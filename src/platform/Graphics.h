#pragma once
// Whether the machine has a graphics device that draws in hardware, told without loading a graphics
// driver (loading one, llvmpipe's above all, costs a noticeable part of a start).
//
// Linux: a DRM render node (/dev/dri/renderD*) or NVIDIA's control device (/dev/nvidiactl); without
// either, OpenGL and Vulkan can only be software rasterisers. Windows: a DXGI adapter that is not a
// software one (the Basic Render Driver, WARP).
//
// Thread safety: any thread.

#include <filesystem>

namespace kelvarin::platform {

bool has_hardware_graphics_device();

// Whether windows draw through OpenGL unless a program asks for another graphics interface: they do
// on Linux, whose desktops have no other; on Windows they draw through Direct3D.
bool windows_draw_with_opengl();

// Linux's rule over a device folder (/dev, or a test's own).
bool graphics_device_files_in(const std::filesystem::path& dev);

}  // namespace kelvarin::platform
