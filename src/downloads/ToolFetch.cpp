#include "downloads/ToolFetch.h"

#include "api/http/Download.h"
#include "api/http/Http.h"
#include "core/Crypto.h"
#include "core/Endpoints.h"
#include "downloads/Release.h"
#include "downloads/ToolLocation.h"
#include "model/JsonView.h"
#include "platform/Platform.h"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

namespace kelvarin {

namespace fs = std::filesystem;

namespace {

#if defined(__aarch64__)
constexpr std::string_view kYtdlpLinux = "yt-dlp_linux_aarch64";
constexpr std::string_view kFfmpegLinux = "ffmpeg-master-latest-linuxarm64-gpl.tar.xz";
#else
constexpr std::string_view kYtdlpLinux = "yt-dlp_linux";
constexpr std::string_view kFfmpegLinux = "ffmpeg-master-latest-linux64-gpl.tar.xz";
#endif

// The second field goes into the API address after "releases/": "latest" asks for the newest
// release, "tags/latest" for the release whose tag is named "latest".
constexpr ToolAsset kYtdlp{"yt-dlp/yt-dlp", "latest", platform::kWindows ? "yt-dlp.exe" : kYtdlpLinux};
constexpr ToolAsset kFfmpeg{"yt-dlp/FFmpeg-Builds", "tags/latest",
                            platform::kWindows ? "ffmpeg-master-latest-win64-gpl-shared.zip" : kFfmpegLinux};

// The action and path form the message, and the system's own text goes along as a second Error.
Error fs_error(std::string_view what, const fs::path& path, const std::error_code& ec) {
  return Error(fmt::format("{} {}", what, platform::path_to_utf8(path)), Error(ec.message()));
}

Error not_in_release(const ToolAsset& asset) { return Error::format("{} is not in the latest release", asset.asset); }

// For cleaning up, where a failure must not hide the real result. A path that doesn't exist is no
// error either.
void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

// Removes what a fetch wrote to the data folder when the fetch ends, whatever its outcome: a failed
// fetch leaves no partial download behind to fill the disk.
class RemovedAtEnd {
 public:
  explicit RemovedAtEnd(fs::path path) : m_path(std::move(path)) {}
  ~RemovedAtEnd() { remove_quietly(m_path); }
  RemovedAtEnd(const RemovedAtEnd&) = delete;
  RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;

 private:
  fs::path m_path;
};

// ---------------------------------------------------------------------------------------------
// Unpacking

struct ArchiveCloser {
  // Lets a unique_ptr free the reader on every way out of unpack_archive, early errors included.
  void operator()(struct archive* a) const { archive_read_free(a); }
};

// The archive file as libarchive reads it: opened by the platform layer (a name in any script opens
// on every system), read in blocks of 256 KiB, and seekable, so a zip is read through its central
// directory as libarchive's own file reader does.
struct ArchiveFile {
  std::FILE* file = nullptr;
  std::vector<char> block = std::vector<char>(256 * 1024);
};

la_ssize_t read_archive_block(struct archive* a, void* data, const void** block) {
  auto* in = static_cast<ArchiveFile*>(data);
  *block = in->block.data();
  const size_t n = std::fread(in->block.data(), 1, in->block.size(), in->file);
  if (n == 0 && std::ferror(in->file)) {
    archive_set_error(a, errno, "read failed");
    return -1;
  }
  return static_cast<la_ssize_t>(n);
}

la_int64_t seek_archive(struct archive* a, void* data, la_int64_t offset, int whence) {
  const int64_t at = platform::seek_file(static_cast<ArchiveFile*>(data)->file, offset, whence);
  if (at < 0) {
    archive_set_error(a, errno, "seek failed");
    return ARCHIVE_FATAL;
  }
  return at;
}

la_int64_t skip_archive(struct archive*, void* data, la_int64_t request) {
  std::FILE* file = static_cast<ArchiveFile*>(data)->file;
  const int64_t from = platform::seek_file(file, 0, SEEK_CUR);
  const int64_t to = from < 0 ? -1 : platform::seek_file(file, request, SEEK_CUR);
  return to < 0 ? 0 : to - from;  // 0: libarchive reads over what it skips instead
}

int close_archive(struct archive*, void* data) {
  auto* in = static_cast<ArchiveFile*>(data);
  std::fclose(in->file);
  delete in;
  return ARCHIVE_OK;
}

Error unsafe_member(std::string_view name) {
  return Error::format("the archive's member \"{}\" would leave its folder", name);
}

// The member name as parts of a path under the folder: none when it is absolute, names a drive,
// or has a ".." part. Either slash separates (a zip made on Windows uses "\"); "." and empty parts
// are dropped.
std::optional<std::vector<std::string_view>> safe_parts(std::string_view name) {
  // An empty name gives none, but a name such as "./" gives an empty list, which unpack_archive
  // takes as the folder itself.
  if (name.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
  // Any colon is refused, wherever it stands, so "C:x" fails although it has no slash.
  if (name.find(':') != std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> parts;
  // For "a\./b//c" the parts are "a", ".", "b", "" and "c", of which "a", "b" and "c" are kept.
  // The parts are views into the caller's text and must not outlive it.
  for (;;) {
    const size_t cut = name.find_first_of("/\\");
    const std::string_view part = name.substr(0, cut);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.push_back(part);
    if (cut == std::string_view::npos) return parts;
    name.remove_prefix(cut + 1);
  }
}

fs::path joined(const fs::path& folder, const std::vector<std::string_view>& parts) {
  fs::path out = folder;
  for (std::string_view part : parts) out /= platform::path_from_utf8(part);
  return out;
}

// Prefers the UTF-8 form and falls back to the raw bytes when libarchive can give no UTF-8. The
// result is null when the entry has neither.
const char* entry_text(const char* utf8, const char* raw) { return utf8 ? utf8 : raw; }

// Copies the data of the entry whose header was read last, so it must run before the next header
// is read. The file is created anew, filled in blocks of up to 256 KiB, closed, and only then made
// runnable.
Status write_member_data(struct archive* a, const fs::path& file, bool executable) {
  std::error_code ec;
  // Whatever stands there (a link from an earlier member) is replaced, never written through.
  if (fs::is_symlink(file, ec) || fs::is_regular_file(file, ec)) fs::remove(file, ec);
  std::FILE* out = platform::create_new_file(file);
  if (!out) return fs_error("create", file, std::error_code(errno, std::generic_category()));
  // Closes the file on the error returns below; the normal path takes it back with release() to
  // see the result of closing.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(out, &std::fclose);
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    const la_ssize_t n = archive_read_data(a, buffer.data(), buffer.size());
    if (n < 0) return Error(archive_error_string(a) ? archive_error_string(a) : "damaged archive");
    if (n == 0) break;
    if (std::fwrite(buffer.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n))
      return fs_error("write", file, std::error_code(errno, std::generic_category()));
  }
  // Buffered bytes may reach the disk only here, so a full disk can show up at the close even
  // though each fwrite succeeded.
  if (std::fclose(closer.release()) != 0)
    return fs_error("write", file, std::error_code(errno, std::generic_category()));
  if (executable && !platform::kWindows) {
    fs::permissions(file, fs::perms::owner_all, fs::perm_options::add, ec);
    if (ec) return fs_error("make runnable", file, ec);
  }
  return {};
}

}  // namespace

Status unpack_archive(const fs::path& archive_path, const fs::path& folder) {
  std::unique_ptr<struct archive, ArchiveCloser> a(archive_read_new());
  if (!a) return Error("out of memory");
  archive_read_support_filter_all(a.get());
  archive_read_support_format_zip(a.get());
  archive_read_support_format_tar(a.get());
  std::FILE* file = platform::open_file_for_reading(archive_path);
  if (!file) return fs_error("open", archive_path, std::error_code(errno, std::generic_category()));
  // From here the archive owns the file: it closes it, also when opening fails.
  archive_read_set_callback_data(a.get(), new ArchiveFile{file});
  archive_read_set_read_callback(a.get(), read_archive_block);
  archive_read_set_seek_callback(a.get(), seek_archive);
  archive_read_set_skip_callback(a.get(), skip_archive);
  archive_read_set_close_callback(a.get(), close_archive);
  auto archive_failure = [&] {
    const char* text = archive_error_string(a.get());
    return Error(text ? text : "damaged archive");
  };
  if (archive_read_open1(a.get()) != ARCHIVE_OK) return archive_failure();

  for (;;) {
    struct archive_entry* entry = nullptr;
    const int next = archive_read_next_header(a.get(), &entry);
    if (next == ARCHIVE_EOF) return {};
    if (next != ARCHIVE_OK && next != ARCHIVE_WARN) return archive_failure();

    const char* name_text = entry_text(archive_entry_pathname_utf8(entry), archive_entry_pathname(entry));
    const std::string name = name_text ? name_text : "";
    auto parts = safe_parts(name);
    if (!parts) return unsafe_member(name);
    if (parts->empty()) continue;  // the folder itself
    const fs::path target = joined(folder, *parts);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return fs_error("create", target.parent_path(), ec);

    if (const char* link = entry_text(archive_entry_hardlink_utf8(entry), archive_entry_hardlink(entry))) {
      // A hard link names another member of the archive.
      auto to = safe_parts(link);
      if (!to || to->empty()) return unsafe_member(name);
      fs::remove(target, ec);
      fs::create_hard_link(joined(folder, *to), target, ec);
      if (ec) return fs_error("link", target, ec);
      continue;
    }
    switch (archive_entry_filetype(entry)) {
      case AE_IFDIR:
        fs::create_directories(target, ec);
        if (ec) return fs_error("create", target, ec);
        break;
      case AE_IFREG: KEL_TRY_STATUS(write_member_data(a.get(), target, (archive_entry_perm(entry) & 0100) != 0)); break;
      case AE_IFLNK: {
        // Only links that point down from where they lie: no absolute target and no "..", so no
        // chain of links can reach above the folder.
        const char* to_text = entry_text(archive_entry_symlink_utf8(entry), archive_entry_symlink(entry));
        const std::string to = to_text ? to_text : "";
        auto to_parts = safe_parts(to);
        if (!to_parts || to_parts->empty()) return unsafe_member(name);
        if (platform::kWindows) break;  // the builds for Windows have none; making one needs rights
        fs::remove(target, ec);
        fs::create_symlink(platform::path_from_utf8(to), target, ec);
        if (ec) return fs_error("link", target, ec);
        break;
      }
      default: break;  // devices, pipes: nothing a program needs
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Fetching

const ToolAsset& ytdlp_tool_asset() { return kYtdlp; }
const ToolAsset& ffmpeg_tool_asset() { return kFfmpeg; }

// The cell is made on the first call, and later calls return the same one, so the worker and the
// interface share it.
std::atomic<int32_t>& ytdlp_fetch_progress() {
  static std::atomic<int32_t> cell{kToolIdle};
  return cell;
}

std::atomic<int32_t>& ffmpeg_fetch_progress() {
  static std::atomic<int32_t> cell{kToolIdle};
  return cell;
}

// The first asset with the right name decides: if its address or digest fails, the answer is an
// error and later assets are not tried.
Result<CheckedToolAsset> check_tool_asset(JsonView release, const ToolAsset& asset) {
  JsonView assets = release["assets"];
  if (!assets.is_array()) return not_in_release(asset);
  for (JsonView candidate : assets.elements()) {
    // A missing name compares unequal to the wanted one, so such an asset is skipped as well.
    if (!candidate.is_object() || candidate["name"].string() != asset.asset) continue;
    auto url = candidate["browser_download_url"].string();
    auto digest = sha256_digest_of(candidate["digest"]);
    if (!url || !lies_under(*url, release_download_prefix(asset.repo)) || !digest)
      return Error::format("GitHub gave no checksum for {}", asset.asset);
    return CheckedToolAsset{std::string(*url), std::move(*digest), candidate["size"].uint()};
  }
  return not_in_release(asset);
}

// The digest is computed from the finished file on disk, not from the stream, so the file must be
// closed before it is read back.
Status resolve_tool_asset(const ToolAsset& asset, const fs::path& destination, std::atomic<int32_t>* cell) {
  KEL_TRY(auto release,
          http_get_json(fmt::format("{}/repos/{}/releases/{}", endpoints()->github_api, asset.repo, asset.release)));
  KEL_TRY(auto checked, check_tool_asset(release.root(), asset));
  KEL_TRY(auto file, FileSink::create(destination));
  Status downloaded = http_download_tool(checked.url, *file, cell, checked.size);
  // Closed before either result is looked at, so a failed download closes its file too. The
  // download's error is reported first when both fail.
  Status closed = file->close();
  KEL_TRY_STATUS(std::move(downloaded));
  KEL_TRY_STATUS(std::move(closed));
  KEL_TRY(auto digest, sha256_file(destination));
  if (digest == checked.sha256) return {};
  std::error_code ec;
  fs::remove(destination, ec);
  return Error::format("the downloaded {} doesn't match its checksum", asset.asset);
}

Status fetch_ytdlp(ToolLocator& tools, const std::string& ytdlp_path) {
  const fs::path target = tools.installed_ytdlp_path();
  fs::path part = target;
  part += ".part";
  const RemovedAtEnd part_removed(part);
  KEL_TRY_STATUS(resolve_tool_asset(kYtdlp, part, &ytdlp_fetch_progress()));
  std::error_code ec;
  if (!platform::kWindows) {
    fs::permissions(part, fs::perms::owner_all, ec);
    if (ec) return fs_error("make runnable", part, ec);
  }
  // Over the old one in one step: a failure leaves it as it was.
  fs::rename(part, target, ec);
  if (ec) return fs_error("install", target, ec);
  tools.forget_ytdlp_location();
  if (!tools.find_ytdlp(ytdlp_path)) return Error("the downloaded yt-dlp does not run");
  return {};
}

Status fetch_ffmpeg(ToolLocator& tools) {
  const fs::path data = tools.places().data_dir;
  const fs::path install = tools.ffmpeg_install_dir();
  const fs::path work = data / "ffmpeg-download";
  const fs::path old = data / "ffmpeg-old";
  remove_quietly(work);
  const RemovedAtEnd work_removed(work);
  std::error_code ec;
  fs::create_directories(work, ec);
  if (ec) return fs_error("create", work, ec);

  const fs::path archive = work / platform::path_from_utf8(kFfmpeg.asset);
  KEL_TRY_STATUS(resolve_tool_asset(kFfmpeg, archive, &ffmpeg_fetch_progress()));
  ffmpeg_fetch_progress().store(kToolUnpacking);
  // Beside the archive, never over it.
  const fs::path unpacked = work / "unpacked";
  fs::create_directories(unpacked, ec);
  if (ec) return fs_error("create", unpacked, ec);
  KEL_TRY_STATUS(unpack_archive(archive, unpacked).context("could not unpack FFmpeg"));

  // The first top-level folder whose "bin" holds the program. Only a real folder counts: a link
  // named "bin" would be moved into place as a link to nothing.
  const std::string program = tool_file_name("ffmpeg");
  std::optional<fs::path> bin;
  for (fs::directory_iterator it(unpacked, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path candidate = it->path() / "bin";
    std::error_code status_ec;
    if (fs::symlink_status(candidate, status_ec).type() != fs::file_type::directory) continue;
    if (fs::is_regular_file(candidate / program, status_ec)) {
      bin = candidate;
      break;
    }
  }
  if (ec) return fs_error("list", unpacked, ec);
  if (!bin) return Error::format("{} not found in the archive", program);
  // The folder is moved whole, so the program that answers here is the one installed.
  if (!program_answers(*bin / program, "-version", tools.places().probe_limit))
    return Error("the downloaded FFmpeg does not run");

  // The player is not needed: the downloads only join and convert.
  for (fs::directory_iterator it(*bin, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = platform::path_to_utf8(it->path().filename());
    if (file.size() > 5 && file.starts_with("ffplay")) fs::remove_all(it->path(), ec);
  }
  if (ec) return fs_error("list", *bin, ec);

  // The new folder takes the old one's place; the old one goes only once the new one is there.
  remove_quietly(old);
  const bool had_one = fs::exists(install, ec);
  if (had_one) {
    fs::rename(install, old, ec);
    if (ec) return fs_error("replace", install, ec);
  }
  fs::rename(*bin, install, ec);
  if (ec) {
    Error failed = fs_error("install", install, ec);
    if (had_one) fs::rename(old, install, ec);
    return failed;
  }
  remove_quietly(old);
  return {};
}

}  // namespace kelvarin
