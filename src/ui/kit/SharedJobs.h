#pragma once
// The outside work that several rooms of the interface share, as a struct of functions: the
// signed-in device account's actions and copies (the shell's tasks, the cards' subscribe button, the
// "Save to playlist" dialog), the device and browser sign-ins, and the address and suggestion
// look-ups of the search box, the account menu and the links in texts. The program binds them to
// its services once (ui/startup/Wiring.cpp) and hands them down: the interface context's
// shared_jobs() and the tasks' context both reach the same struct. Tests set fakes, or bind the
// program's functions over a fake server.
//
// Every function blocks on the network: call it on a worker, never on the UI thread.

#include "api/accounts/DeviceCode.h"
#include "api/innertube/Shorts.h"
#include "api/web/BrowserSignIn.h"
#include "core/Result.h"
#include "model/Items.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::ui {

// The browser sign-in's steps: the installed browser it would drive, the signed-in session's
// account name read through that browser (the flag cancels it), and the import of a cookies.txt file.
struct BrowserSignInJobs {
  std::function<std::optional<web::BrowserCandidate>()> find_browser;
  std::function<Result<std::string>(std::shared_ptr<std::atomic<bool>>)> sign_in;
  std::function<Result<std::string>(std::filesystem::path)> import_cookies;
};

struct SharedJobs {
  // The device sign-in: a new code, then one poll of the token for it.
  std::function<Result<auth::DeviceCode>()> request_device_code;
  std::function<Result<auth::PollOutcome>(auth::DeviceCode)> poll_device_token;
  // The account's followed channels and its watch history (with its recent searches) copied into
  // the library; the number of entries added.
  std::function<Result<uint64_t>()> sync_subscriptions;
  std::function<Result<uint64_t>()> sync_history;
  // The account's side of following a channel, of saving a video to one of its playlists, and its
  // playlists.
  std::function<Status(std::string channel_id, bool follow)> set_subscription;
  std::function<Status(std::string playlist_id, std::string video_id)> add_to_playlist;
  std::function<Result<std::vector<PlaylistItem>>()> account_playlists;
  BrowserSignInJobs browser_sign_in;
  // What an address on YouTube's web domain (a channel handle, a short link) leads to.
  std::function<Result<ResolvedUrl>(std::string address)> resolve_url;
  // The suggestion service's completions of a search text; empty when the request failed.
  std::function<std::vector<std::string>(std::string text)> suggestions;
};

}  // namespace kelvarin::ui
