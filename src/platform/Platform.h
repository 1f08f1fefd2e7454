#pragma once
// Operating-system services behind one interface: folders, files, randomness, processes, secrets.
// One implementation per OS lives in platform/posix and platform/win32; CMake picks one.
//
// Thread safety: every function may be called from any thread unless its comment says otherwise.
// Paths are std::filesystem::path; texts crossing this interface are UTF-8.

#include "core/Result.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::platform {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Folders and files

enum class KnownFolder { RoamingAppData, Downloads, Documents, Pictures };

// The current user's folder of the given kind. Windows: the known-folder API. Linux: the XDG base
// directories and user-dirs.dirs, falling back to $HOME/.config, $HOME/Downloads and so on.
Result<fs::path> known_folder(KnownFolder folder);

// The running program's own file.
fs::path executable_path();

// This process's id.
uint32_t current_pid();

// Whether a process with this id is running now.
bool process_alive(uint32_t pid);

// The file's modification time in whole seconds since 1970.
Result<int64_t> file_mtime_unix(const fs::path& file);

// Creates the folder with its missing parents; the folder itself is readable only by its owner
// (0700 on POSIX; on Windows the per-user profile's permissions stand).
Status create_private_dir(const fs::path& dir);

// Restricts an existing file to its owner (0600 on POSIX; nothing on Windows).
Status make_private_file(const fs::path& file);

// Writes the whole file through "<target>.tmp" beside it: write, flush to disk, then rename over the
// target. The new file is private to the owner. On failure the old target is left untouched and the
// temporary file removed.
Status write_file_atomic(const fs::path& target, std::string_view bytes);

// Reads a whole file; fails when it is larger than max_bytes.
Result<std::string> read_file(const fs::path& file, size_t max_bytes = size_t(1) << 30);

// ---------------------------------------------------------------------------------------------
// Randomness

// Fills the buffer from the system's cryptographically strong generator.
Status random_bytes(void* out, size_t n);

// n strong random bytes as 2n lowercase hexadecimal digits. Aborts the process if the system
// generator cannot deliver: a weak token must never be handed out.
std::string random_hex_token(size_t n);

// ---------------------------------------------------------------------------------------------
// Processes: always an argument vector, never a shell.

// A pipe end that the child inherits besides its standard streams. On POSIX the child sees the
// i-th extra pipe at file descriptor 3 + i. Direction is seen from the child.
enum class ChildPipe { Read, Write };

struct SpawnOptions {
  fs::path program;                      // a path, or a bare name looked up in PATH
  std::vector<std::string> args;         // the arguments after the program name, passed unchanged
  std::optional<fs::path> working_dir;
  std::vector<std::pair<std::string, std::string>> env;  // set in the child on top of ours
  bool capture_stdout = true;            // otherwise the child's stdout goes to the null device
  bool capture_stderr = true;
  std::vector<ChildPipe> extra_pipes;    // e.g. {Read, Write} for a DevTools pipe on fds 3 and 4
};

class Process {
 public:
  virtual ~Process() = default;  // kills the process tree if it still runs

  virtual uint32_t pid() const = 0;

  // The parent's end of the i-th extra pipe, as a native descriptor/handle value.
  virtual intptr_t extra_pipe(size_t i) const = 0;

  // Waits for the exit; returns the exit code, or nothing when the time limit passed first.
  // A negative code means the process was ended by a signal.
  virtual std::optional<int> wait_for(std::chrono::milliseconds limit) = 0;

  // Ends the process and every process it started.
  virtual void kill_tree() = 0;
};

// Starts the program. When a callback is given, each chunk of the child's stdout or stderr is
// handed to it from a reader thread as it arrives (both streams are read at the same time, so a
// chatty child never blocks on a full pipe).
using OutputCallback = std::function<void(std::string_view chunk)>;
Result<std::unique_ptr<Process>> spawn_process(const SpawnOptions& options,
                                               OutputCallback on_stdout = {},
                                               OutputCallback on_stderr = {});

struct ProcessOutput {
  int exit_code = 0;
  std::string out;
  std::string err;
};

// Runs the program to its end, collecting both streams. After the time limit the process tree is
// killed and the call fails with "timed out after {} s".
Result<ProcessOutput> run_process(const SpawnOptions& options, std::chrono::milliseconds limit);

// Quotes one argument for a Windows command line by the MSVCRT rules (pure; testable anywhere).
std::string quote_windows_arg(std::string_view arg);
// The whole command line: the program, then each argument, quoted and joined by spaces.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

// ---------------------------------------------------------------------------------------------
// Opening with the system's default handler

// Opens an http(s) link in the browser or an existing local file or folder with its default program.
// Anything else is refused.
Status open_external(std::string_view link_or_path);

// ---------------------------------------------------------------------------------------------
// Secrets at rest

// Wraps a secret for storage. Windows: DPAPI for the current user. Linux: no system keystore is
// assumed; the value relies on the owner-only data folder and database files and says so by its
// prefix. The stored form is text and names its method by a prefix.
class DataProtector {
 public:
  static Result<std::string> protect(std::string_view secret);
  // Returns the secret of a stored form made by protect(). Fails for anything else.
  static Result<std::string> unprotect(std::string_view stored);
  // Whether the text is a stored form made by protect() (by its prefix).
  static bool is_protected(std::string_view stored);
};

}  // namespace kelvarin::platform
