// Files, folders, process identity and randomness on POSIX systems.
#include "platform/Platform.h"

#include "core/Utf8.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kelvarin::platform {

namespace {

// The outer error names the action and path, the inner one carries the system's text. When the
// disk or quota is full, kDiskFull goes between them: "write /a/b.tmp", then kDiskFull, then the
// strerror text.
Error os_error(std::string_view what, const fs::path& path, int err) {
  Error cause(std::strerror(err));
  if (is_out_of_space(err)) cause = Error(std::string(kDiskFull), std::move(cause));
  return Error(fmt::format("{} {}", what, path.string()), std::move(cause));
}

// Writes every byte, retrying after signals; false with errno set when a write fails.
bool write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      // Interrupted before anything was written, so the same range is tried again.
      if (errno == EINTR) continue;
      return false;
    }
    // One write may take only part: with 10 bytes left and n = 4, the next turn offers the
    // remaining 6.
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

fs::path executable_path() {
  std::error_code ec;
  auto p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : p;
}

uint32_t current_pid() { return static_cast<uint32_t>(::getpid()); }

bool process_alive(uint32_t pid) {
  // To kill, pid 0 means the caller's own process group, which would make it look alive.
  if (pid == 0) return false;
  // Signal 0 delivers nothing; only existence and permission are checked.
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
  return errno == EPERM;  // it exists but belongs to someone else
}

void allow_set_foreground(uint32_t) {}

std::vector<std::string> program_arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

void set_environment_variable(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

std::optional<std::string> environment_variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  // A variable that is set but empty gives an empty string, not nullopt.
  return std::string(value);
}

bool is_executable_file(const fs::path& path) {
  std::error_code ec;
  // The file type matters because X_OK on a folder means it may be searched, not run.
  return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// The "x" makes the open fail if the name exists, so existing content is never truncated.
std::FILE* create_new_file(const fs::path& path) { return std::fopen(path.c_str(), "wbx"); }

std::FILE* open_file_for_reading(const fs::path& path) { return std::fopen(path.c_str(), "rb"); }

std::FILE* open_file_for_writing(const fs::path& path) { return std::fopen(path.c_str(), "wb"); }

int64_t seek_file(std::FILE* file, int64_t offset, int whence) {
  if (::fseeko(file, static_cast<off_t>(offset), whence) != 0) return -1;
  // fseeko reports only success, so the position comes from ftello: offset 0 with SEEK_END returns
  // the file's size.
  return static_cast<int64_t>(::ftello(file));
}

bool is_unicode_path(const fs::path& path) { return is_valid_utf8(path.native()); }

Result<int64_t> file_mtime_unix(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return os_error("stat", file, errno);
  return static_cast<int64_t>(st.st_mtime);
}

Status create_private_dir(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // An error is ignored if the folder is there after all.
  if (ec && !fs::is_directory(dir)) return os_error("create folder", dir, ec.value());
  // Sets the mode on a folder that already existed too; parents created on the way keep their
  // default modes.
  if (::chmod(dir.c_str(), 0700) != 0) return os_error("chmod", dir, errno);
  return {};
}

Status make_private_file(const fs::path& file) {
  if (::chmod(file.c_str(), 0600) != 0) return os_error("chmod", file, errno);
  return {};
}

bool is_private_file(const fs::path& file) {
  struct stat st {};
  // lstat looks at a link itself, so a link fails S_ISREG whatever it points to. Mode 0600 passes,
  // 0640 does not.
  return ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool others_may_write(const fs::path& dir) {
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The bytes go to a sibling file that is then renamed over the target, so a reader finds either
// the old content or the new. The result has mode 0600, whatever the old file had.
Status write_file_atomic(const fs::path& target, std::string_view bytes, FileFlush flush) {
  fs::path tmp = target;
  tmp += ".tmp";
  // O_NOFOLLOW: in a shared folder a link planted at the temporary name must not redirect the write.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return os_error("create", tmp, errno);
  ::fchmod(fd, 0600);  // an older leftover may have wider permissions
  auto fail = [&](std::string_view what) {
    // Saved first, because close and unlink may overwrite errno.
    int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return os_error(what, tmp, err);
  };
  if (!write_all(fd, bytes)) return fail("write");
  // Flushed before the rename, so the target's name is not given to content still waiting to reach
  // the disk.
  if (flush == FileFlush::ToDisk && ::fsync(fd) != 0) return fail("flush");
  // Close can report a late write error. The lambda is not used here because it would close the
  // descriptor a second time.
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return os_error("close", tmp, err);
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return os_error("replace", target, err);
  }
  return {};
}

// Writes straight to the final name, so the file is visible while incomplete. Clean-up removes
// only a file this call created, since O_EXCL has succeeded by then.
Status write_new_private_file(const fs::path& file, std::string_view bytes) {
  // O_EXCL also refuses a dangling link: nothing outside is ever opened through this name.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return os_error("create", file, errno);
  auto fail = [&](std::string_view what) {
    int err = errno;
    ::close(fd);
    ::unlink(file.c_str());
    return os_error(what, file, err);
  };
  if (!write_all(fd, bytes)) return fail("write");
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(file.c_str());
    return os_error("close", file, err);
  }
  return {};
}

bool is_out_of_space(int system_error) { return system_error == ENOSPC || system_error == EDQUOT; }

Result<std::string> read_file(const fs::path& file, size_t max_bytes) {
  // Not blocking: a named pipe would hold the opening until a writer came.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return os_error("open", file, errno);
  auto fail = [&](Error error) {
    ::close(fd);
    return error;
  };
  auto too_large = [&] { return fail(Error(fmt::format("read {}: larger than {} bytes", file.string(), max_bytes))); };
  struct stat st {};
  // The error is built from errno before the lambda closes the descriptor.
  if (::fstat(fd, &st) != 0) return fail(os_error("stat", file, errno));
  if (!S_ISREG(st.st_mode))
    return fail(Error(fmt::format("read {}", file.string()), Error(std::string(kNotARegularFile))));
  // Refuses early by the stated size; the loop checks again, as the file may grow or understate
  // its size.
  if (st.st_size > 0 && static_cast<uint64_t>(st.st_size) > max_bytes) return too_large();
  if (int flags = ::fcntl(fd, F_GETFL); flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::string out;
  // One allocation of the file's size; a file that says less than it holds grows in doubling steps
  // that never pass the limit.
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error("read", file, errno));
    }
    if (n == 0) break;
    const size_t got = static_cast<size_t>(n);
    // out.size() never exceeds max_bytes, so the subtraction cannot wrap. With a limit of 100 and
    // 90 held, 10 more bytes fit and 11 are refused.
    if (got > max_bytes - out.size()) return too_large();
    if (out.size() + got > out.capacity())
      out.reserve(std::min(max_bytes, std::max(2 * out.capacity(), out.size() + got)));
    out.append(buf, got);
  }
  ::close(fd);
  return out;
}

Status random_bytes(void* out, size_t n) {
  auto* p = static_cast<unsigned char*>(out);
  while (n > 0) {
    // A call may return fewer bytes than asked, so the loop continues until the buffer is full; n
    // = 0 succeeds without a call.
    ssize_t got = ::getrandom(p, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Error("random bytes", Error(std::strerror(errno)));
    }
    p += got;
    n -= static_cast<size_t>(got);
  }
  return {};
}

}  // namespace kelvarin::platform
