#pragma once
// Fetching yt-dlp and FFmpeg from their projects' GitHub releases into the data folder, where the
// lookups of downloads/ToolLocation.h find them. The interface starts a fetch on a worker and shows
// the progress cells while it runs; these functions are the blocking fetch itself.
//
// Each system takes its own builds: on Windows "yt-dlp.exe" and the win64 FFmpeg zip, elsewhere the
// Linux yt-dlp program and the linux64 FFmpeg archive (the static build, whose programs run from any
// folder). Every file is checked against the SHA-256 digest that the same release answer gives for
// it before it is used: an asset without a digest, or with a download address outside its
// repository's release files, is not fetched at all. Downloads follow redirects only to https.
//
// Nothing half-done is ever used: yt-dlp is downloaded beside itself ("<name>.part") and renamed
// over the old one once checked; FFmpeg is unpacked in the work folder "ffmpeg-download" (in
// process, refusing absolute paths, ".." members and links that leave the folder), its build's
// "bin" folder (a real folder, never a link) must hold an ffmpeg that answers "-version", and then
// takes the place of the "ffmpeg" folder by renames, the old one kept until the new one is in place.
// A failed fetch leaves the previous tool as it was.
//
// Nothing of a fetch stays on the disk but the installed tool: the ".part" file and the work folder
// go when the fetch ends, however it ended, and a download takes no more bytes than the release
// announced for the file (Download.h), so a server that never ends its body cannot fill the disk.
//
// The error messages are English texts that the interface shows inside its own translated
// sentence ("yt-dlp download failed: {0}").
//
// Thread safety: the fetches block; run them on a worker. The two tools may be fetched at the same
// time, each tool once at a time. The progress cells may be read from any thread.

#include "core/Result.h"
#include "model/JsonFwd.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

class ToolLocator;

// What to fetch: the asset named `asset` of the release at "/repos/{repo}/releases/{release}".
struct ToolAsset {
  std::string_view repo;
  std::string_view release;
  std::string_view asset;
};
// This system's builds.
const ToolAsset& ytdlp_tool_asset();
const ToolAsset& ffmpeg_tool_asset();

// A fetch's progress: kToolIdle while none runs (the interface sets it at the start and the end of
// a fetch), 0 to 100 percent while the file downloads, kToolUnpacking while FFmpeg is unpacked.
inline constexpr int32_t kToolIdle = -1;
inline constexpr int32_t kToolUnpacking = 1000;
std::atomic<int32_t>& ytdlp_fetch_progress();
std::atomic<int32_t>& ffmpeg_fetch_progress();

// The asset as a release answer gives it, once checked: its address and digest.
struct CheckedToolAsset {
  std::string url;
  std::string sha256;  // 64 lower-case hex digits
  std::optional<uint64_t> size;

  bool operator==(const CheckedToolAsset&) const = default;
};
// The first asset of that name in the answer's "assets"; "{asset} is not in the latest release"
// when there is none, "GitHub gave no checksum for {asset}" when its address is not one of the
// repository's release files or it has no SHA-256 digest.
Result<CheckedToolAsset> check_tool_asset(JsonView release, const ToolAsset& asset);

// Asks the release, checks the asset, downloads it into `destination` (created or truncated) with
// its percent in `cell`, and checks the file's digest ("the downloaded {asset} doesn't match its
// checksum"; the file is deleted then).
Status resolve_tool_asset(const ToolAsset& asset, const std::filesystem::path& destination, std::atomic<int32_t>* cell);

// Installs yt-dlp in the data folder and makes sure it runs ("the downloaded yt-dlp does not run"),
// found as the caller's ytdlp_path setting finds it.
Status fetch_ytdlp(ToolLocator& tools, const std::string& ytdlp_path);
// Installs FFmpeg's programs (all but ffplay) as the data folder's "ffmpeg" folder once the build's
// ffmpeg answers "-version" ("the downloaded FFmpeg does not run").
Status fetch_ffmpeg(ToolLocator& tools);

// Unpacks a zip or tar archive (any compression) into the folder, which must exist. An absolute
// member, one with a ".." part or a drive, a link pointing anywhere but down from where it lies, or
// a hard link to such a name fails the whole unpacking ("the archive's member \"{}\" would leave its
// folder"); what was written before stays.
Status unpack_archive(const std::filesystem::path& archive, const std::filesystem::path& folder);

}  // namespace kelvarin
