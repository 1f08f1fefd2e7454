// The reference of the playback processor benchmark: libmpv playing a file in a window of its own,
// as the mpv player shows it, through the video output named (gpu: OpenGL, here whatever OpenGL the
// machine has, a software rasteriser included; x11: plain X11 images). Silent, looping, software
// decoding.
//
// usage: bench_mpv_window ADDRESS VO WIDTH HEIGHT
// Prints "playing" on the error stream once the first file is loaded; ends when the window closes
// or on a signal. With KELVARIN_PERF set it also prints the program's timing marks: "main" first,
// "picture moving" once the position has moved on from the first picture shown.
#include "core/Perf.h"
#include "player/mpv/MpvLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

int main(int argc, char** argv) {
  kelvarin::perf_mark("main");
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s ADDRESS VO WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  auto library = kelvarin::player::mpv_library();
  if (!library) {
    std::fprintf(stderr, "%s\n", library.error().to_string().c_str());
    return 1;
  }
  const kelvarin::player::MpvLibrary& mpv = **library;
  mpv_handle* handle = mpv.create();
  if (!handle) return 1;
  const std::string geometry = std::string(argv[3]) + "x" + argv[4];
  const std::pair<const char*, const char*> options[] = {{"vo", argv[2]},
                                                         {"hwdec", "no"},
                                                         {"opengl-sw", "yes"},
                                                         {"ao", "null"},
                                                         {"loop-file", "inf"},
                                                         {"geometry", geometry.c_str()},
                                                         {"force-window", "yes"},
                                                         {"terminal", "no"},
                                                         {"osc", "no"},
                                                         {"input-default-bindings", "no"},
                                                         {"keepaspect-window", "no"}};
  for (const auto& [name, value] : options) mpv.set_option_string(handle, name, value);
  if (mpv.initialize(handle) < 0) return 1;
  // Only the timing run follows the position: elsewhere the window costs what mpv's own does.
  if (std::getenv("KELVARIN_PERF")) mpv.observe_property(handle, 1, "time-pos", MPV_FORMAT_DOUBLE);
  const char* load[] = {"loadfile", argv[1], nullptr};
  mpv.command(handle, load);
  bool said = false, moving = false;
  std::optional<double> first_position;
  for (;;) {
    mpv_event* event = mpv.wait_event(handle, -1);
    if (event->event_id == MPV_EVENT_SHUTDOWN) break;
    if (event->event_id == MPV_EVENT_FILE_LOADED && !said) {
      said = true;
      std::fprintf(stderr, "playing\n");
    }
    if (event->event_id == MPV_EVENT_PROPERTY_CHANGE && !moving) {
      const auto* change = static_cast<const mpv_event_property*>(event->data);
      if (change->format != MPV_FORMAT_DOUBLE) continue;
      const double at = *static_cast<const double*>(change->data);
      if (!first_position) first_position = at;
      // A frame of 25 fps on from the first picture.
      if (at >= *first_position + 0.03) {
        moving = true;
        kelvarin::perf_mark("picture moving");
      }
    }
  }
  mpv.terminate_destroy(handle);
  return 0;
}
