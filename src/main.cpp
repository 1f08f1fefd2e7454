// Kelvarin: a desktop client for YouTube.
//
// Start-up, in order: large freed blocks handed back to the system; timing marks from here on
// (KELVARIN_PERF); loopback traffic kept away from any configured proxy; the program's services (the
// data folder, the store, checked and, if need be, rebuilt, the settings and the sign-ins, clearing
// the cookie files and sign-in browser profiles a crashed run left behind). A start whose link the running instance
// accepts ends there, and so does one whose running instance lives but does not answer, or whose link
// is too long to hand over. Otherwise this process becomes the primary instance and runs the
// interface.
#include "app/AppServices.h"
#include "app/EarlyStart.h"
#include "app/SingleInstance.h"
#include "core/Log.h"
#include "core/Perf.h"
#include "platform/Appearance.h"
#include "platform/Platform.h"
#include "ui/startup/Startup.h"

#include <fmt/core.h>

#include <cstdio>
#include <cstdlib>

namespace {

std::optional<std::string_view> environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string_view>(value) : std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kelvarin;
  platform::return_large_blocks_to_system();
  perf_mark("main");
  platform::set_environment_variable("no_proxy", std::string(app::kNoProxy));
  platform::set_environment_variable("NO_PROXY", std::string(app::kNoProxy));
  perf_init();

  app::AppOptions options;
  auto endpoints = app::endpoints_override(environment("KELVARIN_ENDPOINTS"));
  if (!endpoints) {
    log_error("startup", endpoints.error().to_string());
    return 2;
  }
  options.endpoints = *endpoints;
  auto started = app::AppServices::start(std::move(options));
  if (!started) {
    log_error("startup", started.error().to_string());
    return 1;
  }
  // Kept until the process ends, never freed: threads that outlive main() may still reach them.
  static app::AppServices* const kept = std::move(started).value().release();
  app::AppServices& services = *kept;
  perf_mark("store");
  perf_mark("display");

  const std::string link = app::link_argument(platform::program_arguments(argc, argv));
  if (!environment("KELVARIN_RELAUNCHED")) {
    switch (app::try_hand_off(services.data_dir(), link)) {
      case app::HandOff::Handed: return 0;
      case app::HandOff::NoPrimary: break;
      case app::HandOff::TooLong:
        log_error("startup",
                  fmt::format("the link is longer than the running Kelvarin takes ({} bytes) and was not opened",
                              app::kMaxRequestLine));
        return 1;
      case app::HandOff::Unanswered:
        log_error("startup", "Kelvarin is already running but does not answer; this start ends without a window");
        return 1;
    }
  }
  auto hand_off = app::become_primary(services.data_dir());
  perf_mark("links");

  const int code =
      ui::run_interface(argc, argv, services, {link, std::move(hand_off), platform::system_prefers_dark()});
  // The database file alone then holds the whole library: a copy of it is a full backup.
  if (auto folded = services.store().checkpoint(); !folded) log_warning("store", folded.error().to_string());
  return code;
}
