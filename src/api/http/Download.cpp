/*
 * Writes downloaded bytes to disk, reports progress, and turns arbitrary text into usable file
 * names. FileSink writes straight to its file, while DownloadFile fills a temporary neighbour that
 * commit renames to the target; without a successful commit the destructor removes the temporary.
 * The download functions hand a sink and a progress callback to the shared HTTP agent, and release
 * files pass through an extra sink that caps their size. None of them closes or commits the sink,
 * so the caller must do that after a successful download.
 */
#include "api/http/Download.h"

#include "api/http/Http.h"
#include "core/Text.h"
#include "platform/Platform.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace kelvarin {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// DownloadFile

namespace {

// A path as UTF-8 text for messages: on Windows string() would use the ANSI code page and throw on
// names it cannot represent (most titles in another script).
std::string path_text(const fs::path& path) {
  // In C++20 u8string holds char8_t, hence the cast to plain char.
  auto u8 = path.u8string();
  return std::string(reinterpret_cast<const char*>(u8.data()), u8.size());
}

// The error code is a parameter because later calls, such as the formatting here, may change
// errno. The system's message becomes the inner cause.
Error io_error(std::string_view what, const fs::path& path, int err) {
  return Error(fmt::format("{} {}", what, path_text(path)), Error(std::generic_category().message(err)));
}

}  // namespace

Result<std::unique_ptr<FileSink>> FileSink::create(const fs::path& file) {
  std::FILE* f = platform::open_file_for_writing(file);
  if (!f) return io_error("create", file, errno);
  return std::unique_ptr<FileSink>(new FileSink(file, f));
}

// A failure of this last flush goes unseen, so call close first when the result matters.
FileSink::~FileSink() {
  if (m_file) std::fclose(m_file);
}

Status FileSink::write(std::string_view bytes) {
  if (!m_file) return Error::format("write {}: the file is closed", path_text(m_path));
  // Success means only that the bytes reached the stdio buffer; a full disk may not show until
  // close.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size())
    return io_error("write", m_path, errno);
  return {};
}

// Closing twice is harmless: the second call finds no file and succeeds.
Status FileSink::close() {
  if (!m_file) return {};
  const bool flushed = std::fflush(m_file) == 0;
  int err = errno;
  // Runs even after a failed flush, since the handle must be released either way. The flush error
  // was saved first and takes precedence over a close error.
  const bool closed = std::fclose(m_file) == 0;
  if (!closed && flushed) err = errno;
  m_file = nullptr;
  if (!flushed || !closed) return io_error("write", m_path, err);
  return {};
}

DownloadFile::DownloadFile(fs::path target, fs::path temporary, std::FILE* file)
    : m_target(std::move(target)), m_temporary(std::move(temporary)), m_file(file) {}

// The temporary sits beside the target so that the final rename stays within one folder. With a
// token of "ab12", "clip.mp4" is written as "clip.mp4.ab12.part". The random part keeps parallel
// downloads of one target apart.
Result<std::unique_ptr<DownloadFile>> DownloadFile::create(const fs::path& target) {
  if (target.filename().empty()) return Error::format("no file name in {}", path_text(target));
  fs::path temporary = target;
  std::string suffix = platform::random_hex_token(4);
  temporary += ".";
  temporary += suffix;
  temporary += ".part";
  std::FILE* file = platform::create_new_file(temporary);
  if (!file) return io_error("create", temporary, errno);
  return std::unique_ptr<DownloadFile>(new DownloadFile(target, std::move(temporary), file));
}

DownloadFile::~DownloadFile() {
  if (!m_committed) discard();
}

// Closes before removing, because Windows normally refuses to delete an open file. Removal errors
// are ignored, so a second call, as from the destructor after a failed commit, does no harm.
void DownloadFile::discard() {
  if (m_file) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  std::error_code ec;
  fs::remove(m_temporary, ec);
}

Status DownloadFile::write(std::string_view bytes) {
  if (!m_file) return Error::format("write {}: the file is closed", path_text(m_temporary));
  if (bytes.empty()) return {};
  if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) return io_error("write", m_temporary, errno);
  return {};
}

// Repeating a successful commit succeeds again; after a failed one the temporary is gone and each
// further call reports a closed file. The file must be closed before the rename, and its flush and
// close checked, so that a truncated file never takes the target's name.
Status DownloadFile::commit() {
  if (m_committed) return {};
  if (!m_file) return Error::format("write {}: the file is closed", path_text(m_temporary));
  bool flushed = std::fflush(m_file) == 0;
  int err = errno;
  bool closed = std::fclose(m_file) == 0;
  if (!closed && flushed) err = errno;
  m_file = nullptr;
  if (!flushed || !closed) {
    discard();
    return io_error("write", m_temporary, err);
  }
  std::error_code ec;
  // An existing file at the target is replaced.
  fs::rename(m_temporary, m_target, ec);
  if (ec) {
    discard();
    return Error(fmt::format("move {} to {}", path_text(m_temporary), path_text(m_target)), Error(ec.message()));
  }
  m_committed = true;
  return {};
}

// ---------------------------------------------------------------------------------------------
// The download family

std::optional<uint64_t> parse_content_length(std::string_view value) {
  // One leading plus sign is accepted, so "+42" gives 42, while "+" alone, a minus sign or a space
  // gives nothing.
  if (!value.empty() && value[0] == '+') value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  uint64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests for overflow before multiplying. 18446744073709551615, the largest 64-bit value, is
    // accepted; with a final 6 instead of 5 it is refused.
    if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

// Megabytes are decimal: 12345678 bytes read "12.3 MB".
std::string format_megabytes(uint64_t bytes) {
  return fmt::format("{:.1f} MB", static_cast<double>(bytes) / 1'000'000.0);
}

Status http_download_with_progress(std::string_view url, ByteSink& sink, const DownloadProgressCallback& progress,
                                   const std::atomic<bool>& cancel) {
  // Without a total the fraction stays 0 and only the megabyte text shows movement.
  auto on_chunk = [&](uint64_t received, std::optional<uint64_t> total) {
    float fraction = total ? static_cast<float>(received) / static_cast<float>(*total) : 0.0f;
    if (progress) progress(fraction, format_megabytes(received));
  };
  return http_shared_agent()->download(url, sink, on_chunk, &cancel);
}

namespace {

// A release file's sink: the bytes pass on until they would go past the size the release announced
// (or the fixed bound without one), then the write fails and nothing more is written. A server that
// never ends its body cannot fill the disk.
class ReleaseFileSink final : public ByteSink {
 public:
  ReleaseFileSink(ByteSink& inner, std::optional<uint64_t> release_size, uint64_t unsized_bound)
      : m_inner(inner), m_release_size(release_size), m_bound(release_size.value_or(unsized_bound)) {}

  Status write(std::string_view bytes) override {
    // m_written never exceeds m_bound, so the subtraction cannot wrap, whereas adding the sizes
    // could. A chunk that would cross the bound is refused whole: with 90 of 100 bytes written, 10
    // more pass but 11 do not.
    if (bytes.size() > m_bound - m_written) {
      if (m_release_size)
        return Error::format("the server sent more than the {} bytes the release announced", *m_release_size);
      return Error::format("the server sent more than {} MB for a release file of no announced size",
                           m_bound / 1'000'000);
    }
    KEL_TRY_STATUS(m_inner.write(bytes));
    // Counted only once the inner sink has accepted the bytes.
    m_written += bytes.size();
    return {};
  }

 private:
  ByteSink& m_inner;
  std::optional<uint64_t> m_release_size;
  uint64_t m_bound;
  uint64_t m_written = 0;
};

// Passes no cancel flag, so these downloads cannot be cancelled through this call, and allows
// redirects to https only.
Status download_release_file(std::string_view url, ByteSink& sink, std::optional<uint64_t> release_size,
                             const DownloadChunkObserver& on_chunk) {
  std::shared_ptr<HttpAgent> agent = http_shared_agent();
  ReleaseFileSink bounded(sink, release_size, agent->config().limits.max_unsized_release_bytes);
  return agent->download(url, bounded, on_chunk, nullptr, Redirects::HttpsOnly);
}

}  // namespace

Status http_download_update(std::string_view url, ByteSink& sink, uint64_t release_size,
                            SharedDownloadFraction& progress) {
  auto on_chunk = [&](uint64_t received, std::optional<uint64_t> total) {
    // The server's total is preferred over the announced size; the minimum of 1 keeps the divisor
    // from being zero.
    uint64_t size = std::max<uint64_t>(total.value_or(release_size), 1);
    float fraction = std::min(1.0f, static_cast<float>(received) / static_cast<float>(size));
    std::lock_guard lock(progress.mutex);
    progress.fraction = fraction;
  };
  // Zero stands for an unknown size here and becomes nullopt, which selects the configured bound;
  // passed on as 0 it would refuse the first byte.
  return download_release_file(url, sink, release_size == 0 ? std::nullopt : std::optional(release_size), on_chunk);
}

// Pass nullopt, not 0, for an unknown release size, because a 0 is taken as a bound of zero bytes.
Status http_download_tool(std::string_view url, ByteSink& sink, std::atomic<int32_t>* percent,
                          std::optional<uint64_t> release_size) {
  auto on_chunk = [&](uint64_t received, std::optional<uint64_t> total) {
    if (!percent) return;
    std::optional<uint64_t> size = total ? total : release_size;
    // With no usable size the percentage keeps its previous value.
    if (!size || *size == 0) return;
    // received * 100 cannot overflow for any real file; the division keeps it exact.
    uint64_t value = received >= *size ? 100 : received * 100 / *size;
    percent->store(static_cast<int32_t>(std::min<uint64_t>(value, 100)));
  };
  return download_release_file(url, sink, release_size, on_chunk);
}

// ---------------------------------------------------------------------------------------------
// sanitize_filename

namespace {

// Compares without regard to case or extension: "nul.txt" and "com1 .log" are reserved, "COM0" and
// "COM10" are not.
bool is_reserved_device_name(std::string_view name) {
  // Windows treats the device names as reserved before the first dot, ignoring trailing spaces.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string upper = ascii_upper(base);
  static constexpr std::array<std::string_view, 4> kNames = {"CON", "PRN", "AUX", "NUL"};
  if (std::find(kNames.begin(), kNames.end(), upper) != kNames.end()) return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
         upper[3] <= '9';
}

}  // namespace

// Replaces rather than removes, one underscore per bad character: "a/b: c?" becomes "a_b_ c_".
// Other UTF-8 bytes are copied unchanged, and empty text stays empty.
std::string sanitize_filename(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c) != nullptr) {
      out.push_back('_');
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      out.push_back('_');  // U+0080 to U+009F, two bytes in UTF-8
      // Skips the second byte, which would otherwise be copied alone and leave invalid UTF-8.
      ++i;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  // Windows drops trailing dots and spaces, which turns "." and ".." into other folders and makes
  // "name." and "name" the same file.
  for (size_t i = out.size(); i > 0 && (out[i - 1] == '.' || out[i - 1] == ' '); --i) out[i - 1] = '_';
  // Checked last, on the name as it will be used: "CON." has already become "CON_" and needs no
  // prefix, while "nul.txt" becomes "_nul.txt".
  if (is_reserved_device_name(out)) out.insert(out.begin(), '_');
  return out;
}

}  // namespace kelvarin
