// Kelvarin: a desktop client for YouTube.
//
// Start-up, in order: the allocator set up (large freed blocks handed back to the system, two heaps
// for all threads); timing marks from here on (KELVARIN_PERF); loopback traffic kept away from any
// configured proxy; the data folder. A start whose link the running instance accepts ends there,
// once it has built the program's services (the store, checked and, if need be, rebuilt, the
// settings and the sign-ins, clearing the cookie files and sign-in browser profiles a crashed run
// left behind), and so does one whose running instance lives but does not answer, or whose link is
// too long to hand over. Otherwise this process becomes the primary instance and runs the
// interface, which has the services built on a thread of their own while it makes its engine and
// components.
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
  platform::set_up_allocator();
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
  // The database's check waits until the window has drawn its first frame (the interface asks for
  // it then); writes made before it is done wait for it.
  options.store.check_later = true;
  // The services (the store's check above all) are built on a thread of their own while the
  // interface makes its engine and components; a start that ends early builds them first.
  app::StartingServices starting(std::move(options));
  // Kept until the process ends, never freed: threads that outlive main() may still reach them.
  static app::AppServices* kept = nullptr;
  const auto services = [&starting]() -> Result<app::AppServices*> {
    if (kept) return kept;
    auto started = starting.take();
    if (!started) {
      log_error("startup", started.error().to_string());
      return std::move(started).error();
    }
    kept = std::move(started).value().release();
    return kept;
  };

  // A start that ends without a window checks the database before it ends, as it would at once.
  const auto services_checked = [&services]() -> bool {
    auto built = services();
    if (built) (*built)->store().finish_check();
    return built.ok();
  };

  const std::string link = app::link_argument(platform::program_arguments(argc, argv));
  if (!environment("KELVARIN_RELAUNCHED")) {
    switch (app::try_hand_off(starting.data_dir(), link)) {
      case app::HandOff::Handed: return services_checked() ? 0 : 1;
      case app::HandOff::NoPrimary: break;
      case app::HandOff::TooLong:
        log_error("startup",
                  fmt::format("the link is longer than the running Kelvarin takes ({} bytes) and was not opened",
                              app::kMaxRequestLine));
        (void)services_checked();
        return 1;
      case app::HandOff::Unanswered:
        log_error("startup", "Kelvarin is already running but does not answer; this start ends without a window");
        (void)services_checked();
        return 1;
    }
  }
  auto hand_off = app::become_primary(starting.data_dir());
  perf_mark("links");

  const int code = ui::run_interface(argc, argv, {[&starting] { starting.begin(); }, services},
                                     {link, std::move(hand_off), platform::system_prefers_dark()});
  // The database file alone then holds the whole library: a copy of it is a full backup.
  if (kept) {
    if (auto folded = kept->store().checkpoint(); !folded) log_warning("store", folded.error().to_string());
  }
  return code;
}
