/*
 * Saves one video into the download folder, either by running yt-dlp or by copying one resolved
 * stream over HTTP. download_worker checks the id, reads the settings, makes the folder and picks
 * one of the two roads; once yt-dlp has been found, its failure does not lead back to the built-in
 * download. The yt-dlp runs share the program, folder and FFmpeg and differ in source, selector,
 * extra arguments and file stem, each later run depending on how the earlier ones failed. The
 * built-in road and the last yt-dlp run put "[<id>]" into the file name, the mark
 * find_download_by_id searches for.
 */
#include "downloads/DownloadWorker.h"

#include "api/http/Download.h"
#include "api/streams/PlayerClients.h"
#include "api/streams/StreamResolver.h"
#include "api/streams/YtdlpExtract.h"
#include "core/Endpoints.h"
#include "core/Text.h"
#include "core/Utf8.h"
#include "downloads/DownloadFolder.h"
#include "downloads/ToolLocation.h"
#include "i18n/I18n.h"
#include "model/Ids.h"
#include "platform/Platform.h"

#include <fmt/format.h>

#include <system_error>

namespace kelvarin {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kIosClientArguments = "youtube:player_client=ios;formats=missing_pot";

bool ends_with_any(std::string_view name, std::initializer_list<std::string_view> endings) {
  for (auto e : endings)
    if (name.ends_with(e)) return true;
  return false;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The built-in download: the best stream that holds picture and sound, or the audio.
Result<std::string> builtin_download(const Download& entry, const fs::path& folder, const std::atomic<bool>& cancel,
                                     const DownloadProgressCallback& progress, const DownloadServices& services) {
  KEL_TRY(StreamSet set, services.resolve_streams(entry.video.id));
  const StreamFormat* chosen = nullptr;
  std::string_view extension = "mp4";
  if (entry.format == "audio") {
    // The first mp4 audio wins, whatever its place in the list; without one, the first audio
    // format of any type is taken and saved as webm.
    for (const StreamFormat& f : set.audio_formats)
      if (contains(f.mime_type, "mp4")) {
        chosen = &f;
        break;
      }
    if (!chosen && !set.audio_formats.empty()) chosen = &set.audio_formats.front();
    if (!chosen) return Error("no audio stream");
    extension = contains(chosen->mime_type, "mp4") ? "m4a" : "webm";
  } else {
    // With >=, the later of two equal heights wins: of 360, 720 and 720 the third is taken.
    for (const StreamFormat& f : set.muxed_formats)
      if (!chosen || f.height >= chosen->height) chosen = &f;
    if (!chosen) return Error("no combined stream (install yt-dlp for high quality downloads)");
  }
  const fs::path target = folder / platform::path_from_utf8(fmt::format("{} [{}].{}", clean_title_stem(set.title),
                                                                        entry.video.id, extension));
  // Written beside the target and moved over it once complete: an earlier good file stays until
  // then, and a failed or cancelled download leaves nothing behind.
  KEL_TRY(auto file, DownloadFile::create(target));
  // A failure here returns before commit, so the target is not replaced.
  KEL_TRY_STATUS(http_download_with_progress(chosen->url, *file, progress, cancel));
  KEL_TRY_STATUS(file->commit());
  return platform::path_to_utf8(target);
}

Result<std::string> ytdlp_download(const Download& entry, const fs::path& program, const fs::path& folder,
                                   const DownloadSettings& settings, const std::atomic<bool>& cancel,
                                   const DownloadProgressCallback& progress, const DownloadServices& services) {
  const std::string watch = watch_url(endpoints()->web_origin, entry.video.id);
  const std::string selector = format_selector(entry.format);
  // Looked up once, so every run below is given the same FFmpeg.
  const std::optional<fs::path> ffmpeg = services.find_ffmpeg ? services.find_ffmpeg() : std::nullopt;
  auto attempt = [&](const std::string& source, const std::string& sel, std::vector<std::string> extra,
                     std::optional<std::string> stem) {
    YtdlpDownload run;
    run.program = program;
    run.folder = folder;
    run.source = source;
    run.selector = sel;
    run.sponsorblock = settings.sponsorblock;
    run.force_ipv4 = settings.ipv4_only;
    run.extra_arguments = std::move(extra);
    run.stem = std::move(stem);
    run.ffmpeg = ffmpeg;
    run.proxy = settings.proxy;
    return run_ytdlp(run, cancel, progress, services.ytdlp);
  };
  // Sets the progress back to 0, since the next run starts its download anew.
  auto retrying = [&] { progress(0, std::string(tr("Retrying\xE2\x80\xA6"))); };

  auto first = attempt(watch, selector, {}, std::nullopt);
  if (first.ok()) return first;
  Error failure = std::move(first).error();
  if (contains(failure.to_string(), "403")) {
    // A cancel that arrived during the run must not start another one.
    if (cancel.load()) return failure;
    retrying();
    auto second = attempt(watch, hls_first_selector(selector), {}, std::nullopt);
    if (second.ok()) return second;
    // From here on the HLS run's error counts: it decides about the next retry and is the one
    // reported.
    failure = std::move(second).error();
  }
  // Only an error that classify_ytdlp_error recognises is worth asking as another client; other
  // failures end the download here.
  if (!classify_ytdlp_error(failure.to_string()) || cancel.load()) return failure;
  retrying();
  // Back to the plain selector: the change under test is the player client, not the protocol.
  auto third = attempt(watch, selector, {"--extractor-args", std::string(kIosClientArguments)}, std::nullopt);
  if (third.ok()) return third;
  // The third run's error is returned only on a cancel. Otherwise it is dropped and `failure`
  // still holds the earlier one.
  if (third.error().message() == kCancelled || cancel.load()) return std::move(third).error();

  auto manifest = services.ios_hls_manifest(entry.video.id);
  // The manifest's own error is dropped in favour of the download failure that led here.
  if (!manifest.ok()) return failure;
  // The source is now a playlist address, so the name is built from the entry's title and id.
  // Trailing dots go first: "Wait..." becomes "Wait [<id>]".
  std::string stem = clean_title_stem(entry.video.title);
  while (stem.ends_with('.')) stem.pop_back();
  stem = fmt::format("{} [{}]", stem, entry.video.id);
  // "b" accepts only formats that already hold picture and sound, while a master playlist may list
  // them apart, so "single" is widened here to allow joining.
  auto fourth = attempt(*manifest, entry.format == "single" ? "bv*+ba/b" : selector, {}, std::move(stem));
  if (fourth.ok()) return fourth;
  return pick_retry_error(std::move(failure), std::move(fourth).error());
}

}  // namespace

// Alternatives are separated by "/" and tried from the left. "720" gives
// "bv*[height<=720]+ba/b[height<=720]/b": separate streams up to 720, then a combined one up to
// 720, then the best combined one of any height, so a video with nothing that low still downloads.
std::string format_selector(std::string_view format) {
  if (format == "best") return "bv*+ba/b";
  if (format == "audio") return "bestaudio[ext=m4a]/bestaudio";
  if (format == "single") return "b";
  return fmt::format("bv*[height<={0}]+ba/b[height<={0}]/b", format);
}

// Adds the protocol filter after each "bv*" and appends the unfiltered selector as the fallback.
// "bv*+ba/b" becomes "bv*[protocol^=m3u8]+ba/b/bv*+ba/b"; a selector without "bv*", such as "b",
// is merely doubled to "b/b".
std::string hls_first_selector(std::string_view selector) {
  std::string hls;
  for (size_t i = 0; i < selector.size();) {
    if (selector.substr(i, 3) == "bv*") {
      hls += "bv*[protocol^=m3u8]";
      i += 3;
    } else {
      hls += selector[i++];
    }
  }
  return fmt::format("{}/{}", hls, selector);
}

std::string clean_title_stem(std::string_view title) {
  std::string_view text = trim_unicode(title);
  // The file-name cleaner turns trailing dots and spaces into "_", as a whole name needs; inside
  // "<stem> [<id>].<ext>" they are harmless, so they stay as written.
  const size_t last = text.find_last_not_of(". ");
  // For "What?.." the core is "What?" and the tail "..", which gives "What_..". A title of dots
  // alone has an empty core, skips the cleaner and stays as it is.
  const std::string_view core = last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
  std::string out = core.empty() ? std::string() : sanitize_filename(core);
  out += text.substr(core.size());
  // Cut last, so the limit covers the tail too.
  return std::string(utf8_prefix(out, 150));
}

Error pick_retry_error(Error earlier, Error last) {
  return last.message() == kCancelled ? std::move(last) : std::move(earlier);
}

std::optional<fs::path> find_download_by_id(const fs::path& path, std::string_view video_id,
                                            const std::function<bool(const fs::path&)>& accept) {
  std::error_code ec;
  // An existing file is the answer at once; neither its name nor `accept` is consulted.
  if (fs::is_regular_file(path, ec)) return path;
  // The path need not exist: for a file that was renamed or removed, its parent folder is
  // searched.
  fs::path folder = fs::is_directory(path, ec) ? path : path.parent_path();
  // A bare file name has no parent, and there is no folder to search.
  if (folder.empty()) return std::nullopt;
  const std::string needle = fmt::format("[{}]", video_id);
  std::optional<fs::path> best;
  uintmax_t best_size = 0;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // An error in the middle of the listing ends the search but keeps the best file found so far.
    if (ec) break;
    const std::string name = platform::path_to_utf8(it->path().filename());
    if (!contains(name, needle) || ends_with_any(name, {".part", ".ytdl", ".tmp"})) continue;
    // Asked before the file type is known, so `accept` may also be given a folder's path.
    if (accept && !accept(it->path())) continue;
    std::error_code size_ec;
    if (!it->is_regular_file(size_ec)) continue;
    const uintmax_t size = it->file_size(size_ec);
    // A file whose size cannot be read, for example because it has just vanished, is passed over.
    if (size_ec) continue;
    // Among files of equal size the one listed later wins, and the listing order is unspecified.
    if (!best || size >= best_size) {
      best = it->path();
      best_size = size;
    }
  }
  return best;
}

// The callbacks keep references to `streams` and `tools`, so both must outlive the returned
// services and their copies.
DownloadServices default_download_services(StreamResolver& streams, SettingsHolder& settings, ToolLocator& tools) {
  DownloadServices s;
  s.settings = &settings;
  // The path is read from the settings at each call, so a changed yt-dlp path counts from the next
  // download on.
  s.find_ytdlp = [port = s.settings, &tools] { return tools.find_ytdlp(port.current()->ytdlp_path); };
  s.find_ffmpeg = [&tools] { return tools.find_ffmpeg(); };
  s.resolve_streams = [&streams](const std::string& id) { return streams.resolve_for_download(id); };
  s.ios_hls_manifest = [port = s.settings](const std::string& id) {
    const auto settings = port.current();
    return ios_hls_manifest(id, ContentLocale{settings->language, settings->region});
  };
  return s;
}

Result<std::string> download_worker(const Download& entry, const std::atomic<bool>& cancel,
                                    const DownloadProgressCallback& progress, const DownloadServices& services) {
  // The id names the file and the watch address: only the id alphabet goes further.
  if (!is_valid_video_id(entry.video.id)) return Error::format("invalid video id \"{}\"", entry.video.id);
  // One snapshot serves the folder and the yt-dlp options; a settings change during the download
  // does not reach it.
  const std::shared_ptr<const DownloadSettings> settings = services.settings.current();
  KEL_TRY(fs::path folder, effective_download_dir(settings->download_dir));
  std::error_code ec;
  // A folder that exists already is no error.
  fs::create_directories(folder, ec);
  if (ec) return Error(ec.message());
  // An unset lookup counts as yt-dlp not found, which leads to the built-in download.
  const std::optional<fs::path> ytdlp = services.find_ytdlp ? services.find_ytdlp() : std::nullopt;
  if (ytdlp) return ytdlp_download(entry, *ytdlp, folder, *settings, cancel, progress, services);
  return builtin_download(entry, folder, cancel, progress, services);
}

}  // namespace kelvarin
