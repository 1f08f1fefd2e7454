#pragma once
// Connects the sign-ins to the rest of the program: the signed-in functions that the InnerTube jobs
// call (browser session and device account presence, signed web requests, the next pages of
// signed-in feeds, playlists through the TV client), and stream resolution's signed-in yt-dlp retry
// (the cookie file and the device sign-in test). The composition root installs both.
//
// Thread safety: the functions may be called from any thread; what they return may be called from
// several worker threads at once.

#include "api/innertube/SignedIn.h"
#include "api/streams/StreamResolver.h"

namespace kelvarin {
class ToolLocator;
}

namespace kelvarin::app {

// The InnerTube jobs' signed-in functions over the browser session and the device sign-in.
SignedInServices accounts_signed_in_services();

// The program's stream backends with the program's yt-dlp lookup and the signed-in retry: the resolver gets a fresh
// cookie file of the browser session (and deletes it after the run) and asks whether the device is signed in. Each
// request and run reads the settings of `settings` (language and region; yt-dlp's path, the proxy, IPv4 only), and
// yt-dlp is found by `tools` (which must outlive the backends).
StreamBackends program_stream_backends(const SettingsHolder& settings, ToolLocator& tools);

}  // namespace kelvarin::app
