#include "api/streams/StreamResolver.h"

#include "api/streams/PlayerClients.h"
#include "api/streams/YtdlpExtract.h"
#include "core/Log.h"
#include "core/Text.h"
#include "core/Worker.h"
#include "settings/Settings.h"
#include "settings/SettingsHolder.h"

#include <fmt/format.h>

#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace kelvarin {

namespace {

constexpr const char* kSignInHint =
    "YouTube wants a signed-in viewer for this video. Connect \xE2\x80\x9CYouTube watch history\xE2\x80\x9D in "
    "Settings "
    "(it signs in through your browser) and Kelvarin will play it with your account through yt-dlp.";

// A duration as the diagnostics print it: "1.234567s", "850.5ms", "12.3µs", "5ns".
std::string format_elapsed(std::chrono::nanoseconds d) {
  auto decimal = [](uint64_t whole, uint64_t frac, uint64_t frac_digits, const char* unit) {
    std::string f = frac == 0 ? "" : fmt::format("{:0{}}", frac, frac_digits);
    while (!f.empty() && f.back() == '0') f.pop_back();
    return f.empty() ? fmt::format("{}{}", whole, unit) : fmt::format("{}.{}{}", whole, f, unit);
  };
  uint64_t ns = static_cast<uint64_t>(std::max<int64_t>(0, d.count()));
  if (ns >= 1'000'000'000) return decimal(ns / 1'000'000'000, ns % 1'000'000'000, 9, "s");
  if (ns >= 1'000'000) return decimal(ns / 1'000'000, ns % 1'000'000, 6, "ms");
  if (ns >= 1'000) return decimal(ns / 1'000, ns % 1'000, 3, "\xC2\xB5s");
  return fmt::format("{}ns", ns);
}

// An optional address as the diagnostics print it: None, or Some("...") cut to 80 bytes on a
// character boundary.
std::string format_address(const std::optional<std::string>& url) {
  if (!url) return "None";
  size_t cut = std::min<size_t>(url->size(), 80);
  while (cut > 0 && cut < url->size() && (static_cast<unsigned char>((*url)[cut]) & 0xC0) == 0x80) --cut;
  std::string out = "Some(\"";
  for (char c : url->substr(0, cut)) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\")";
}

bool has_playable_streams(const StreamSet& set) { return !set.video_formats.empty() || set.hls_manifest_url; }

bool has_direct_formats(const StreamSet& set) {
  return !set.is_hls && (!set.muxed_formats.empty() || !set.audio_formats.empty() || !set.video_formats.empty());
}

}  // namespace

StreamBackends default_stream_backends(const SettingsHolder& settings) {
  StreamBackends b;
  b.visionos = [&settings](const std::string& id) {
    return visionos_player_request(id, content_locale_of(*settings.current()));
  };
  b.ios = [&settings](const std::string& id) { return ios_player_request(id, content_locale_of(*settings.current())); };
  b.android_vr = [&settings](const std::string& id) {
    return android_vr_player_request(id, content_locale_of(*settings.current()));
  };
  b.ytdlp = [](const std::string& id, const std::optional<std::filesystem::path>& cookies) {
    return ytdlp_extract(id, cookies);
  };
  b.log = [](std::string_view line) { log_debug("streams", line); };
  return b;
}

Error join_resolver_errors(const Error& first, Error second) {
  return Error(fmt::format("{}\n{}", first.to_string(), second.to_string()));
}

StreamResolver::StreamResolver(StreamBackends backends, SettingsHolder& settings, const Clock& clock)
    : m_backends(std::move(backends)), m_settings(settings), m_clock(clock) {}

StreamResolver::~StreamResolver() { wait_for_prefetches(); }

void StreamResolver::wait_for_prefetches() {
  std::unique_lock lock(m_prefetch_mutex);
  m_prefetch_done.wait(lock, [this] { return m_prefetching == 0; });
}

std::optional<StreamSet> StreamResolver::cache_get(const std::string& video_id) {
  std::lock_guard lock(m_cache_mutex);
  auto it = m_cache.find(video_id);
  if (it == m_cache.end()) return std::nullopt;
  if (m_clock.steady_now() - it->second.first >= kCacheFor) return std::nullopt;
  return it->second.second;
}

void StreamResolver::invalidate(const std::string& video_id) {
  std::lock_guard lock(m_cache_mutex);
  m_cache.erase(video_id);
}

void StreamResolver::clear() {
  std::lock_guard lock(m_cache_mutex);
  m_cache.clear();
}

void StreamResolver::store(const std::string& video_id, const StreamSet& set) {
  std::lock_guard lock(m_cache_mutex);
  auto now = m_clock.steady_now();
  std::erase_if(m_cache, [&](const auto& entry) { return now - entry.second.first >= kCacheFor; });
  m_cache.insert_or_assign(video_id, std::make_pair(now, set));
}

size_t StreamResolver::lock_registry_size() {
  std::lock_guard lock(m_registry_mutex);
  return m_locks.size();
}

void StreamResolver::prefetch(const std::string& video_id) {
  if (cache_get(video_id)) return;
  {
    std::lock_guard lock(m_prefetch_mutex);
    ++m_prefetching;
  }
  // Notified under the lock: once a waiter sees none running, no prefetch touches the resolver.
  auto finished = [this] {
    std::lock_guard lock(m_prefetch_mutex);
    --m_prefetching;
    m_prefetch_done.notify_all();
  };
  // Prefetches are guesses: they take turns on threads of their own, never the pages' ones.
  static ThreadPool* const prefetch_threads = new ThreadPool(kPrefetchThreads);
  if (!prefetch_threads->try_run([this, id = video_id, finished] {
        (void)resolve(id);
        finished();
      })) {
    // No thread: the player resolves the video itself when it gets there.
    finished();
  }
}

Result<StreamSet> StreamResolver::resolve(const std::string& video_id) {
  // Ids reach yt-dlp's command line and request headers: only the real form goes on.
  if (!is_valid_video_id(video_id)) return Error("invalid video id");
  if (auto cached = cache_get(video_id)) return std::move(*cached);

  std::shared_ptr<std::mutex> video_lock;
  {
    std::lock_guard lock(m_registry_mutex);
    if (m_locks.size() > kLockRegistryLimit)
      std::erase_if(m_locks, [](const auto& entry) { return entry.second.use_count() == 1; });
    auto& slot = m_locks[video_id];
    if (!slot) slot = std::make_shared<std::mutex>();
    video_lock = slot;
  }
  std::lock_guard hold(*video_lock);
  if (auto cached = cache_get(video_id)) return std::move(*cached);

  Result<StreamSet> result = resolve_uncached(video_id);
  if (!result.ok()) result = signed_in_retry(video_id, std::move(result).error());
  if (result.ok() && !result->is_live) store(video_id, *result);
  return result;
}

Result<StreamSet> StreamResolver::resolve_uncached(const std::string& video_id) {
  const std::string backend = m_settings.current()->stream_backend;
  if (backend == "ytdlp") return m_backends.ytdlp(video_id, std::nullopt);

  using Backend = std::function<Result<StreamSet>(const std::string&)>;
  std::vector<Backend> chain;
  if (backend == "visionos" || backend == "innertube") {
    chain = {m_backends.visionos, m_backends.ios, m_backends.android_vr};
  } else if (backend == "android_vr") {
    Backend vr = [this](const std::string& id) -> Result<StreamSet> {
      KEL_TRY(StreamSet set, m_backends.android_vr(id));
      if (!has_playable_streams(set)) return Error("Android VR returned no playable formats");
      return set;
    };
    chain = {vr, m_backends.visionos, m_backends.ios};
  } else {
    return resolve_auto(video_id);
  }

  std::optional<Error> errors;
  for (const Backend& attempt : chain) {
    Result<StreamSet> r = attempt(video_id);
    if (r.ok()) return r;
    errors = errors ? join_resolver_errors(*errors, std::move(r).error()) : std::move(r).error();
  }
  return *errors;
}

Result<StreamSet> StreamResolver::resolve_auto(const std::string& video_id) {
  auto started = std::chrono::steady_clock::now();
  Result<StreamSet> visionos = m_backends.visionos(video_id);
  if (m_backends.log) {
    std::string elapsed = format_elapsed(std::chrono::steady_clock::now() - started);
    if (visionos.ok())
      m_backends.log(fmt::format("[streams] visionos ok in {}: {} variants, hls={}\n", elapsed,
                                 visionos->video_formats.size(), format_address(visionos->hls_manifest_url)));
    else m_backends.log(fmt::format("[streams] visionos failed in {}: {}\n", elapsed, visionos.error().to_string()));
  }
  if (visionos.ok()) return visionos;
  Result<StreamSet> ios = m_backends.ios(video_id);
  if (ios.ok()) return ios;
  Error hls_error = join_resolver_errors(visionos.error(), std::move(ios).error());

  // yt-dlp is slow: the Android VR request runs beside it.
  std::optional<Result<StreamSet>> android_vr;
  auto run_android_vr = [this, &video_id]() -> Result<StreamSet> {
    try {
      return m_backends.android_vr(video_id);
    } catch (...) {
      return Error("innertube thread panicked");
    }
  };
  std::thread parallel;
  try {
    parallel = std::thread([&] { android_vr.emplace(run_android_vr()); });
  } catch (const std::system_error&) {
    // No thread to spare: the request follows yt-dlp instead.
  }
  Result<StreamSet> ytdlp = m_backends.ytdlp(video_id, std::nullopt);
  if (parallel.joinable()) parallel.join();
  if (!android_vr) android_vr.emplace(run_android_vr());

  if (ytdlp.ok()) {
    if (android_vr->ok()) {
      StreamSet& vr = android_vr->value();
      if (!ytdlp->storyboard) ytdlp->storyboard = std::move(vr.storyboard);
      if (!vr.caption_tracks.empty()) ytdlp->caption_tracks = std::move(vr.caption_tracks);
    }
    return ytdlp;
  }
  if (android_vr->ok()) {
    if (has_playable_streams(android_vr->value())) return std::move(*android_vr);
    return Error(fmt::format("{}\nyt-dlp: {}", hls_error.to_string(), ytdlp.error().to_string()));
  }
  return Error(fmt::format("{}\nyt-dlp: {}\nInnertube: {}", hls_error.to_string(), ytdlp.error().to_string(),
                           android_vr->error().to_string()));
}

Result<StreamSet> StreamResolver::resolve_for_download(const std::string& video_id) {
  KEL_TRY(StreamSet set, resolve(video_id));
  if (!set.is_hls) return set;
  using Backend = std::function<Result<StreamSet>(const std::string&)>;
  const Backend ytdlp = [this](const std::string& id) { return m_backends.ytdlp(id, std::nullopt); };
  const std::string backend = m_settings.current()->stream_backend;
  std::vector<std::pair<std::string_view, Backend>> direct;
  if (backend == "ytdlp") direct = {{"yt-dlp", ytdlp}};
  else if (backend == "visionos" || backend == "innertube" || backend == "android_vr")
    direct = {{"Android VR", m_backends.android_vr}};
  else direct = {{"yt-dlp", ytdlp}, {"Android VR", m_backends.android_vr}};
  std::string reasons;
  for (const auto& [name, ask] : direct) {
    Result<StreamSet> answer = ask(video_id);
    if (answer.ok() && has_direct_formats(*answer)) return answer;
    reasons += fmt::format("\n{}: {}", name,
                           answer.ok() ? std::string("no format with a direct address") : answer.error().to_string());
  }
  return Error(fmt::format("{}{}", kHlsOnlyForDownload, reasons));
}

Result<StreamSet> StreamResolver::signed_in_retry(const std::string& video_id, Error first) {
  std::string text = ascii_lower(first.to_string());
  bool wants_sign_in = false;
  for (const char* marker :
       {"not a bot", "confirm your age", "login_required", "sign in to", "age-restricted", "--cookies"})
    wants_sign_in = wants_sign_in || text.find(marker) != std::string::npos;
  if (!wants_sign_in) return first;

  std::optional<std::filesystem::path> cookies;
  if (m_backends.write_cookie_file) cookies = m_backends.write_cookie_file();
  if (cookies) {
    Result<StreamSet> retry = m_backends.ytdlp(video_id, cookies);
    std::error_code ignored;
    std::filesystem::remove(*cookies, ignored);
    if (retry.ok()) return retry;
    return Error(fmt::format("{}\nyt-dlp (signed in): {}", first.to_string(), retry.error().to_string()));
  }
  if (m_backends.device_signed_in && m_backends.device_signed_in())
    return Error(fmt::format("{}\n{}", first.to_string(), kSignInHint));
  return first;
}

}  // namespace kelvarin
