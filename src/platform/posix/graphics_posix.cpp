/*
 * Answers graphics queries from the entries in /dev or a constant.
 */
#include "platform/Graphics.h"

namespace kelvarin::platform {

bool has_hardware_graphics_device() { return graphics_device_files_in("/dev"); }

bool windows_draw_with_opengl() { return true; }

}  // namespace kelvarin::platform
