#pragma once
// Downloads with progress: the body of a GET copied into a caller's sink in chunks of 256 KiB, with
// progress reported after every chunk. Used for the built-in downloads of the download list, the
// updater's installer and the yt-dlp and FFmpeg tools.
//
// Downloads have no overall deadline (a large file may take hours): connecting is limited by the
// connect time-out and a transfer that receives nothing for the stall time-out (30 s) fails.
//
// A downloaded file is written to a temporary name beside its target and moved into place only when
// complete (DownloadFile), so a failed or cancelled download never leaves a truncated target.
//
// Threads: every download blocks and runs on the caller's worker thread; the progress callback runs on
// that thread too. The shared progress values and the cancel flag may be read or set from any thread.

#include "core/Result.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// Where a download's bytes go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all the bytes or fails.
  virtual Status write(std::string_view bytes) = 0;
};

// A sink that collects the bytes in memory (tests, small files).
class StringSink final : public ByteSink {
 public:
  Status write(std::string_view bytes) override {
    m_bytes.append(bytes);
    return {};
  }
  const std::string& bytes() const { return m_bytes; }

 private:
  std::string m_bytes;
};

// A file created for a download's bytes, or emptied when it exists. close() flushes and closes it
// and reports what went wrong; dropped unclosed, it is closed without a report.
class FileSink final : public ByteSink {
 public:
  static Result<std::unique_ptr<FileSink>> create(const std::filesystem::path& file);
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  Status write(std::string_view bytes) override;
  Status close();

 private:
  FileSink(std::filesystem::path path, std::FILE* file) : m_path(std::move(path)), m_file(file) {}
  std::filesystem::path m_path;
  std::FILE* m_file;
};

// A file written beside its target under a temporary name ("<target>.<random>.part") and moved onto
// the target by commit(). Dropped without commit(), it removes the temporary file and leaves the
// target as it was.
class DownloadFile final : public ByteSink {
 public:
  // Creates the temporary file in the target's folder (which must exist).
  static Result<std::unique_ptr<DownloadFile>> create(const std::filesystem::path& target);
  ~DownloadFile() override;
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;

  Status write(std::string_view bytes) override;
  // Flushes and closes the file, then replaces the target with it. After a failure the temporary file
  // is removed and the target left as it was.
  Status commit();

  const std::filesystem::path& target() const { return m_target; }
  const std::filesystem::path& temporary_path() const { return m_temporary; }

 private:
  DownloadFile(std::filesystem::path target, std::filesystem::path temporary, std::FILE* file);
  void discard();

  std::filesystem::path m_target;
  std::filesystem::path m_temporary;
  std::FILE* m_file = nullptr;
  bool m_committed = false;
};

// Progress of the download list's downloads: the fraction of the announced size (0 when the response
// announced none; not clamped) and the received size as "12.3 MB" (decimal megabytes).
using DownloadProgressCallback = std::function<void(float fraction, const std::string& text)>;

// The updater's progress record: its own lock guards the fraction, taken only to store or read it.
struct SharedDownloadFraction {
  std::mutex mutex;
  float fraction = 0.0f;

  float load() {
    std::lock_guard lock(mutex);
    return fraction;
  }
};

// The download list's download. Fails with "cancelled" once `cancel` is set (looked at after every
// chunk and while waiting for data), with "HTTP {}" for a status of 400 or above (nothing written), or
// with the client's or the sink's error as it stands.
Status http_download_with_progress(std::string_view url, ByteSink& sink, const DownloadProgressCallback& progress,
                                   const std::atomic<bool>& cancel);

// The two release downloads (the installer, the tools) take no more than the release announced for
// the file: a body that goes on past `release_size` (past HttpLimits::max_unsized_release_bytes when
// the release gives no size) fails with "the server sent more than the {} bytes the release
// announced" ("... more than {} MB for a release file of no announced size"), and the chunk that
// would pass it is not written. Redirects are followed only to https addresses (a release file
// moves to its storage host).

// The installer download: the fraction of the response's length, else of `release_size` (0: none),
// at most 1.
Status http_download_update(std::string_view url, ByteSink& sink, uint64_t release_size,
                            SharedDownloadFraction& progress);

// The tool download: when `percent` is given and a total is known (the response's length, else
// `release_size`) and not 0, stores min(received * 100 / total, 100) after every chunk.
Status http_download_tool(std::string_view url, ByteSink& sink, std::atomic<int32_t>* percent,
                          std::optional<uint64_t> release_size = std::nullopt);

// A "content-length" value: digits only with an optional leading "+", fitting 64 bits. Anything else
// (a sign alone, a minus sign, spaces, an exponent, an overflow) gives nothing.
std::optional<uint64_t> parse_content_length(std::string_view value);

// The received size as the progress text: bytes / 1,000,000 with one decimal and " MB".
std::string format_megabytes(uint64_t bytes);

// A text (a video title) made safe as a Windows file name: the characters \ / : * ? " < > |, control
// characters and U+007F to U+009F become "_"; trailing dots and spaces become "_"; "." and ".." and the
// reserved device names (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, also with an extension, in any
// case) get a "_" in front. Everything else is kept. Never fails.
std::string sanitize_filename(std::string_view text);

}  // namespace kelvarin
