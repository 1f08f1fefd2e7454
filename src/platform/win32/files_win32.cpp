// Files, folders, process identity and randomness on Windows.
#include "platform/PlatformDetail.h"
#include "platform/win32/WinUtil.h"

#include <bcrypt.h>
#include <fmt/format.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace kelvarin::platform {

namespace {

using win::win_error;

std::string name_of(const fs::path& p) { return path_to_utf8(p); }

// Seconds between 1601-01-01 (FILETIME's epoch) and 1970-01-01, in 100 ns ticks.
constexpr int64_t kUnixEpochTicks = 116444736000000000LL;
// FILETIME counts in steps of 100 ns, so one second is ten million ticks.
constexpr int64_t kTicksPerSecond = 10000000LL;

// Owns one Win32 handle and closes it when the scope ends. Copying is deleted because two owners
// would close the same handle twice.
class Handle {
 public:
  explicit Handle(HANDLE h) : m_h(h) {}
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return m_h; }
  bool valid() const { return m_h != INVALID_HANDLE_VALUE && m_h != nullptr; }
  // Lets a caller see a failed CloseHandle, which the destructor would drop. The member is reset,
  // so a later call closes nothing and returns TRUE.
  BOOL close() {
    BOOL ok = TRUE;
    if (valid()) ok = ::CloseHandle(m_h);
    m_h = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE m_h;
};

// Writes every byte in pieces WriteFile takes; false with the last error set when a write fails.
bool write_all(HANDLE h, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // WriteFile's length is a 32-bit DWORD, so a larger size would be cut off. In pieces of at
    // most 1 GiB, 2.5 GiB goes out as 1, 1 and 0.5 GiB.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(h, p, chunk, &written, nullptr)) return false;
    // A successful call that wrote nothing would repeat this loop for ever, so it is turned into
    // an error.
    if (written == 0) {
      ::SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    p += written;
    left -= written;
  }
  return true;
}

}  // namespace

// A result equal to the buffer size means the path was cut off, so the buffer doubles and the call
// is repeated: 260, 520, 1040 and so on up to 33280. An empty path means failure.
fs::path executable_path() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      return fs::path(buf);
    }
    if (buf.size() >= 32768) return {};
    buf.resize(buf.size() * 2);
  }
}

uint32_t current_pid() { return ::GetCurrentProcessId(); }

// Opening the process is not proof enough, because an exited process can still be opened while
// somebody holds a handle to it. The zero-length wait tells the two apart: the handle is signalled
// once the process has ended.
bool process_alive(uint32_t pid) {
  if (pid == 0) return false;
  HANDLE h = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (h == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;  // it exists but is not ours to open
  bool alive;
  DWORD r = ::WaitForSingleObject(h, 0);
  if (r == WAIT_TIMEOUT) {
    alive = true;
  } else if (r == WAIT_OBJECT_0) {
    alive = false;
  } else {
    DWORD code = 0;
    alive = ::GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
  }
  ::CloseHandle(h);
  return alive;
}

void allow_set_foreground(uint32_t pid) { ::AllowSetForegroundWindow(pid); }

// The parameters are ignored: a narrow argv may have lost characters to the code page, while the
// command line is UTF-16. Index 0 is the program's name and is skipped; a failed split gives an
// empty list.
std::vector<std::string> program_arguments(int, char**) {
  std::vector<std::string> args;
  int n = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &n);
  if (!wide) return args;
  for (int i = 1; i < n; ++i) args.push_back(win::to_utf8(wide[i]));
  ::LocalFree(wide);
  return args;
}

void set_environment_variable(const std::string& name, const std::string& value) {
  auto wide_name = win::to_wide(name);
  auto wide_value = win::to_wide(value);
  if (!wide_name || !wide_value) return;
  // Both the C runtime's copy (getenv) and the process block (children) get the value.
  ::_wputenv_s(wide_name->c_str(), wide_value->c_str());
  ::SetEnvironmentVariableW(wide_name->c_str(), wide_value->c_str());
}

std::optional<std::string> environment_variable(const std::string& name) {
  auto wide_name = win::to_wide(name);
  if (!wide_name) return std::nullopt;
  const wchar_t* value = ::_wgetenv(wide_name->c_str());
  if (!value) return std::nullopt;
  try {
    auto u8 = fs::path(value).u8string();
    return std::string(u8.begin(), u8.end());
  } catch (...) {
    return std::nullopt;  // not valid Unicode
  }
}

bool is_executable_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::FILE* create_new_file(const fs::path& path) {
  // The "x" mode of fopen is unknown to the older C runtime (msvcrt), which then refuses the whole
  // call; an exclusive open of the descriptor works with every runtime.
  int fd = -1;
  if (_wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYNO, _S_IREAD | _S_IWRITE) != 0)
    return nullptr;
  std::FILE* file = _fdopen(fd, "wb");
  if (!file) {
    int err = errno;
    _close(fd);
    errno = err;
  }
  return file;
}

std::FILE* open_file_for_reading(const fs::path& path) { return _wfopen(path.c_str(), L"rb"); }

std::FILE* open_file_for_writing(const fs::path& path) { return _wfopen(path.c_str(), L"wb"); }

// Returns the new position, or -1 on failure, so offset 0 with SEEK_END gives the file's size. The
// 64-bit calls are needed because long has 32 bits on Windows and ends at 2 GiB.
int64_t seek_file(std::FILE* file, int64_t offset, int whence) {
  if (_fseeki64(file, offset, whence) != 0) return -1;
  return _ftelli64(file);
}

// A high surrogate must be followed at once by a low one, and a low one may not stand alone. D83D
// DE00 passes; D83D at the end, or DE00 first, fails.
bool is_unicode_path(const fs::path& path) {
  const std::wstring& w = path.native();
  for (size_t i = 0; i < w.size(); ++i) {
    const auto c = static_cast<uint16_t>(w[i]);
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= w.size() || static_cast<uint16_t>(w[i + 1]) < 0xDC00 || static_cast<uint16_t>(w[i + 1]) > 0xDFFF) {
        return false;
      }
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

Result<int64_t> file_mtime_unix(const fs::path& file) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return win_error("stat " + name_of(file));
  int64_t ticks =
      (static_cast<int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  // Plain division rounds towards zero, so negative values need their own branch: 15,000,000 ticks
  // give 1, and -15,000,000 give -(24,999,999 / 10,000,000) = -2.
  int64_t since = ticks - kUnixEpochTicks;
  // Whole seconds, rounded down also before 1970.
  return since >= 0 ? since / kTicksPerSecond : -((-since + kTicksPerSecond - 1) / kTicksPerSecond);
}

Status create_private_dir(const fs::path& dir) {
  // The per-user profile's permissions already keep other users out.
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec && !fs::is_directory(dir)) return Error("create folder " + name_of(dir), Error(ec.message()));
  if (!fs::is_directory(dir)) return Error("create folder " + name_of(dir), Error("a file is in the way"));
  return {};
}

// Tests the kind of file, not its permissions: it must exist and be neither a folder nor a reparse
// point such as a symbolic link.
bool is_private_file(const fs::path& file) {
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

bool others_may_write(const fs::path&) { return false; }

Status make_private_file(const fs::path& file) {
  if (::GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return win_error("protect " + name_of(file));
  return {};
}

// The bytes go to a file beside the target, which then replaces it by a rename, so a failed write
// leaves the target's old content in place. The same folder normally means the same volume, which
// a rename needs.
Status write_file_atomic(const fs::path& target, std::string_view bytes, FileFlush flush) {
  fs::path tmp = target;
  tmp += L".tmp";
  Handle h(::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) return win_error("create " + name_of(tmp));
  // The error code is taken first because closing and deleting may overwrite it. The handle must
  // be closed before the delete, since it was opened without sharing.
  auto fail = [&](std::string what) {
    DWORD err = ::GetLastError();
    h.close();
    ::DeleteFileW(tmp.c_str());
    return win_error(std::move(what), err);
  };
  if (!write_all(h.get(), bytes)) return fail("write " + name_of(tmp));
  const bool to_disk = flush == FileFlush::ToDisk;
  // The data must reach the disk before the rename does; otherwise a power cut could leave the
  // target's name on incomplete content.
  if (to_disk && !::FlushFileBuffers(h.get())) return fail("flush " + name_of(tmp));
  if (!h.close()) return fail("close " + name_of(tmp));
  const DWORD move_flags = MOVEFILE_REPLACE_EXISTING | (to_disk ? MOVEFILE_WRITE_THROUGH : 0);
  if (!::MoveFileExW(tmp.c_str(), target.c_str(), move_flags)) {
    DWORD err = ::GetLastError();
    ::DeleteFileW(tmp.c_str());
    return win_error("replace " + name_of(target), err);
  }
  return {};
}

Status write_new_private_file(const fs::path& file, std::string_view bytes) {
  // CREATE_NEW fails on an existing file; the file inherits the per-user profile's permissions.
  Handle h(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) return win_error("create " + name_of(file));
  // Reached only after this call created the file, so the delete cannot hit one that was there
  // before.
  auto fail = [&](std::string what) {
    DWORD err = ::GetLastError();
    h.close();
    ::DeleteFileW(file.c_str());
    return win_error(std::move(what), err);
  };
  if (!write_all(h.get(), bytes)) return fail("write " + name_of(file));
  if (!h.close()) return fail("close " + name_of(file));
  return {};
}

bool is_out_of_space(int system_error) {
  return system_error == ERROR_DISK_FULL || system_error == ERROR_HANDLE_DISK_FULL;
}

Result<std::string> read_file(const fs::path& file, size_t max_bytes) {
  Handle h(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) return win_error("open " + name_of(file));
  // A named pipe or a device is refused before anything is read from it.
  if (::GetFileType(h.get()) != FILE_TYPE_DISK)
    return Error("read " + name_of(file), Error(std::string(kNotARegularFile)));
  auto too_large = [&] { return Error(fmt::format("read {}: larger than {} bytes", name_of(file), max_bytes)); };
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(h.get(), &size)) size.QuadPart = 0;
  if (size.QuadPart > 0 && static_cast<uint64_t>(size.QuadPart) > max_bytes) return too_large();
  std::string out;
  // One allocation of the file's size; a file that says less than it holds grows in doubling steps
  // that never pass the limit.
  if (size.QuadPart > 0) out.reserve(static_cast<size_t>(size.QuadPart));
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h.get(), buf, sizeof buf, &n, nullptr)) return win_error("read " + name_of(file));
    if (n == 0) break;
    // The text never holds more than max_bytes, so the subtraction cannot wrap. With a limit of
    // 100,000 and 65,536 bytes held, a read of 34,464 is accepted and 34,465 refused.
    if (n > max_bytes - out.size()) return too_large();
    if (out.size() + n > out.capacity()) out.reserve(std::min(max_bytes, std::max(2 * out.capacity(), out.size() + n)));
    out.append(buf, n);
  }
  return out;
}

// The length BCryptGenRandom takes has 32 bits, hence the pieces. After a failure, earlier pieces
// may already be filled in, so the buffer must not be used.
Status random_bytes(void* out, size_t n) {
  auto* p = static_cast<unsigned char*>(out);
  while (n > 0) {
    ULONG chunk = static_cast<ULONG>(std::min<size_t>(n, 1u << 30));
    NTSTATUS st = ::BCryptGenRandom(nullptr, p, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (st < 0)
      return Error("random bytes", Error(fmt::format("BCryptGenRandom failed ({:#x})", static_cast<uint32_t>(st))));
    p += chunk;
    n -= chunk;
  }
  return {};
}

}  // namespace kelvarin::platform
