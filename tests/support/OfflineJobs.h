#pragma once
// Shared jobs and stream backends for views and benchmarks that never reach YouTube: every account
// action, sign-in step, look-up and stream resolution fails at once as a request without a
// connection would, and suggestions are empty. A test of the real calls binds the program's
// (ui::program_shared_jobs(), default_stream_backends()) over a fake server instead.

#include "api/streams/StreamResolver.h"
#include "ui/kit/SharedJobs.h"

namespace kelvarin::test {

inline ui::SharedJobs offline_shared_jobs() {
  const auto offline = [] { return Error("not connected"); };
  ui::SharedJobs j;
  j.request_device_code = [offline]() -> Result<auth::DeviceCode> { return offline(); };
  j.poll_device_token = [offline](auth::DeviceCode) -> Result<auth::PollOutcome> { return offline(); };
  j.sync_subscriptions = [offline]() -> Result<uint64_t> { return offline(); };
  j.sync_history = [offline]() -> Result<uint64_t> { return offline(); };
  j.set_subscription = [offline](std::string, bool) -> Status { return offline(); };
  j.add_to_playlist = [offline](std::string, std::string) -> Status { return offline(); };
  j.account_playlists = [offline]() -> Result<std::vector<PlaylistItem>> { return offline(); };
  j.browser_sign_in.find_browser = []() -> std::optional<web::BrowserCandidate> { return std::nullopt; };
  j.browser_sign_in.sign_in = [offline](std::shared_ptr<std::atomic<bool>>) -> Result<std::string> {
    return offline();
  };
  j.browser_sign_in.import_cookies = [offline](std::filesystem::path) -> Result<std::string> { return offline(); };
  j.resolve_url = [offline](std::string) -> Result<ResolvedUrl> { return offline(); };
  j.suggestions = [](std::string) { return std::vector<std::string>{}; };
  return j;
}

inline StreamBackends offline_stream_backends() {
  const auto offline = [](const std::string&) -> Result<StreamSet> { return Error("not connected"); };
  StreamBackends b;
  b.visionos = offline;
  b.ios = offline;
  b.android_vr = offline;
  b.ytdlp = [](const std::string&, const std::optional<std::filesystem::path>&) -> Result<StreamSet> {
    return Error("not connected");
  };
  return b;
}

}  // namespace kelvarin::test
