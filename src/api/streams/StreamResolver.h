#pragma once
// Turning a video id into its StreamSet: the backends tried in the order the stream_backend setting
// chooses, their errors joined, a signed-in yt-dlp retry when YouTube asks for a signed-in viewer,
// and a four-hour cache of resolved sets (live videos excepted). Resolutions of one video are
// collapsed by a per-video lock, so a second caller waits and then finds the first one's result.
//
// Threads: resolve() blocks (network, yt-dlp) and runs on worker threads only; every method may be
// called from any thread. Locks: the lock registry (briefly), then a video's lock (for the whole
// resolution), then the cache lock (briefly); no network request runs under the registry or cache
// lock.

#include "api/streams/StreamSet.h"
#include "core/Clock.h"
#include "core/Result.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

class SettingsHolder;

// The backends and account hooks a resolver uses; the program's own by default_stream_backends().
struct StreamBackends {
  std::function<Result<StreamSet>(const std::string& id)> visionos;
  std::function<Result<StreamSet>(const std::string& id)> ios;
  std::function<Result<StreamSet>(const std::string& id)> android_vr;
  std::function<Result<StreamSet>(const std::string& id, const std::optional<std::filesystem::path>& cookies)> ytdlp;
  // Writes the browser session's cookies to a fresh cookies.txt and returns its path; none without
  // a session or when writing fails.
  std::function<std::optional<std::filesystem::path>()> write_cookie_file;
  // Whether the device account is signed in.
  std::function<bool()> device_signed_in;
  // Where "[streams] ..." diagnostics go; nothing when not set.
  std::function<void(std::string_view)> log;
};

// The program's backends, without account hooks (the composition root adds those of the sign-ins);
// the player requests speak the language and region of `settings` at each request.
StreamBackends default_stream_backends(const SettingsHolder& settings);

// The error "{first}\n{second}".
Error join_resolver_errors(const Error& first, Error second);

// Why a download found no stream it can save (StreamResolver::resolve_for_download).
inline constexpr std::string_view kHlsOnlyForDownload =
    "YouTube offers this video only as an HLS stream, which the built-in download cannot save (install yt-dlp to "
    "download it)";

class StreamResolver {
 public:
  static constexpr std::chrono::seconds kCacheFor{14'400};
  static constexpr size_t kLockRegistryLimit = 200;
  // Prefetches of the process resolving at once; the rest wait their turn.
  static constexpr size_t kPrefetchThreads = 2;

  // Reads the stream_backend setting of `settings` at each resolution.
  StreamResolver(StreamBackends backends, SettingsHolder& settings, const Clock& clock = system_clock());
  // Waits for the prefetches still running.
  ~StreamResolver();
  StreamResolver(const StreamResolver&) = delete;
  StreamResolver& operator=(const StreamResolver&) = delete;

  // The whole resolution; fails with "invalid video id" for anything but an 11-character id.
  Result<StreamSet> resolve(const std::string& video_id);
  // A set whose formats a download can save from their addresses. The resolved set when it is no
  // HLS set; for an HLS set (its formats are playlists) the backends that answer with direct
  // addresses are asked in the order the stream_backend setting tries backends: yt-dlp, then
  // Android VR ("auto"); Android VR ("visionos", "innertube", "android_vr"); yt-dlp ("ytdlp"). The
  // first answer that is no HLS set and has formats is the set (not cached). Without one, the error's
  // first line is kHlsOnlyForDownload and each backend's reason follows on a line of its own.
  Result<StreamSet> resolve_for_download(const std::string& video_id);

  // A copy of a fresh cached set.
  std::optional<StreamSet> cache_get(const std::string& video_id);
  void invalidate(const std::string& video_id);
  void clear();
  // Resolves in the background (result only cached) unless a fresh set is cached already. The
  // prefetches take turns on kPrefetchThreads threads of their own, so guesses at what plays next
  // never hold up the worker pool the pages load on.
  void prefetch(const std::string& video_id);
  // Returns once every prefetch started before the call has ended.
  void wait_for_prefetches();

  // Entries of the per-video lock registry (for tests).
  size_t lock_registry_size();

 private:
  Result<StreamSet> resolve_uncached(const std::string& video_id);
  Result<StreamSet> resolve_auto(const std::string& video_id);
  Result<StreamSet> signed_in_retry(const std::string& video_id, Error first);
  void store(const std::string& video_id, const StreamSet& set);

  StreamBackends m_backends;
  SettingsHolder& m_settings;
  const Clock& m_clock;
  std::mutex m_registry_mutex;
  std::map<std::string, std::shared_ptr<std::mutex>> m_locks;
  std::mutex m_cache_mutex;
  std::map<std::string, std::pair<std::chrono::steady_clock::time_point, StreamSet>> m_cache;
  std::mutex m_prefetch_mutex;
  std::condition_variable m_prefetch_done;
  size_t m_prefetching = 0;
};

}  // namespace kelvarin
