#pragma once
// Operating-system services behind one interface: folders, files, randomness, processes, secrets.
// One implementation per OS lives in platform/posix and platform/win32; CMake picks one.
//
// Thread safety: every function may be called from any thread unless its comment says otherwise.
// Paths are std::filesystem::path; texts crossing this interface are UTF-8.

#include "core/Result.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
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

// RoamingAppData is $XDG_CONFIG_HOME on Linux, LocalAppData $XDG_DATA_HOME.
enum class KnownFolder { RoamingAppData, LocalAppData, Downloads, Documents, Pictures };

// The current user's folder of the given kind. Windows: the known-folder API. Linux: the XDG base
// directories and user-dirs.dirs, falling back to $HOME/.config, $HOME/.local/share, $HOME/Downloads
// and so on.
Result<fs::path> known_folder(KnownFolder folder);

// The running program's own file.
fs::path executable_path();

// This process's id.
uint32_t current_pid();

// Whether a process with this id is running now.
bool process_alive(uint32_t pid);

// The process's command-line arguments after the program's own path, as UTF-8 (Windows: from the
// wide command line; POSIX: argv as given, which may hold bytes that are not UTF-8).
std::vector<std::string> program_arguments(int argc, char** argv);

// Sets an environment variable for this process and what it starts from now on.
void set_environment_variable(const std::string& name, const std::string& value);

// An environment variable's value as UTF-8 (Windows: read from the wide environment); none when it
// is unset or, on Windows, not valid Unicode.
std::optional<std::string> environment_variable(const std::string& name);

// Whether the path names a regular file this user may run (Windows: any regular file).
bool is_executable_file(const fs::path& path);

// The first file called `name` that can be run, in the order of the folders in PATH; none without
// PATH or a match. On Windows a name without an extension is looked for as "<name>.exe" and quoted
// PATH entries are read without their quotes. Only absolute folders are searched: empty entries,
// "." and other relative ones (the current folder) are passed over on every system. spawn_process
// finds bare program names with it.
std::optional<fs::path> find_program_on_path(std::string_view name);

// Whether the program is a bare name ("yt-dlp") rather than a path: no folder and no root in it.
bool is_bare_program_name(const fs::path& program);

// Creates the file and opens it for binary writing; null (errno EEXIST) when it exists already, so
// nothing already there is ever overwritten.
std::FILE* create_new_file(const fs::path& path);

// Opens the file for binary reading; null (errno set) when it cannot be opened. Windows opens it by
// its UTF-16 name, so a name in any script opens.
std::FILE* open_file_for_reading(const fs::path& path);

// Creates the file, or empties it when it exists, and opens it for binary writing; null (errno set)
// when it cannot be opened.
std::FILE* open_file_for_writing(const fs::path& path);

// Moves the file's position with a 64-bit offset (whence: SEEK_SET, SEEK_CUR or SEEK_END; std::fseek
// takes a long, 32 bits on Windows) and returns the new position; -1 (errno set) when it cannot.
int64_t seek_file(std::FILE* file, int64_t offset, int whence);

// Whether the path's own text is valid Unicode (UTF-16 on Windows, UTF-8 elsewhere), so it converts
// to UTF-8 and back without loss.
bool is_unicode_path(const fs::path& path);

// Whether this build runs on Windows: for the few choices of the layers above that differ by system
// (which browsers to look for, how a child learns its pipes, where TLS finds its certificates).
#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

// Lets that process bring one of its windows to the front, as the next thing we hand it asks it
// to (Windows keeps the foreground for the process the user works in; elsewhere nothing to do).
void allow_set_foreground(uint32_t pid);

// The file's modification time in whole seconds since 1970.
Result<int64_t> file_mtime_unix(const fs::path& file);

// Creates the folder with its missing parents; the folder itself is readable only by its owner
// (0700 on POSIX; on Windows the per-user profile's permissions stand).
Status create_private_dir(const fs::path& dir);

// Restricts an existing file to its owner (0600 on POSIX; nothing on Windows).
Status make_private_file(const fs::path& file);

// Whether the path is a regular file (not a link) of this user that nobody else may read or write
// (owner and mode 0600 or stricter on POSIX; any regular file on Windows, where the per-user
// profile's permissions stand).
bool is_private_file(const fs::path& file);

// Whether users other than the owner may create or remove files in the folder (its group or
// others write bit on POSIX; false on Windows, where the per-user profile's permissions stand).
bool others_may_write(const fs::path& dir);

// Whether an atomic write waits for its bytes to reach the disk before it replaces the target.
enum class FileFlush {
  ToDisk,  // the new content outlasts a crash of the machine once the call returns
  None,    // for a file that matters only while this run lasts, which a crash of the machine ends anyway:
           // readers still see the old content or the new, never a part, but nothing waits for the disk
};

// Writes the whole file through "<target>.tmp" beside it: write, flush to disk (unless `flush` says
// otherwise), then rename over the target. The new file is private to the owner. On failure the old
// target is left untouched and the temporary file removed.
Status write_file_atomic(const fs::path& target, std::string_view bytes, FileFlush flush = FileFlush::ToDisk);

// Creates a new file, readable only by its owner (0600 on POSIX), and writes the bytes. Fails without
// touching anything when a file or link of that name exists already; a failed write removes the
// partly written file.
Status write_new_private_file(const fs::path& file, std::string_view bytes);

// The cause a failed file operation carries under its own message when the disk (or the user's
// quota) is full: "write <path>: the disk is full: <the system's text>". Error::says finds it.
inline constexpr std::string_view kDiskFull = "the disk is full";

// Whether a system error code (errno on POSIX, GetLastError() on Windows) says that the disk or the
// user's quota is full.
bool is_out_of_space(int system_error);

// The cause read_file gives for a folder, a device, a named pipe or a socket.
inline constexpr std::string_view kNotARegularFile = "not a regular file";

// Reads a whole regular file. Anything else is refused without waiting (a named pipe is never
// waited on) and without a byte read, as is a file whose size is larger than max_bytes; a file
// that says less than it holds is read on in pieces and refused once it holds more.
Result<std::string> read_file(const fs::path& file, size_t max_bytes = size_t(1) << 30);

// A path as UTF-8 text, for messages, stored texts and libraries that take UTF-8 names (SQLite).
// Never fails: ill-formed bytes (POSIX) or unpaired surrogates (Windows) become U+FFFD.
std::string path_to_utf8(const fs::path& path);

// A path from UTF-8 text, the same on every OS (a plain std::string would be read in the ANSI code
// page on Windows).
fs::path path_from_utf8(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Randomness

// Fills the buffer from the system's cryptographically strong generator.
Status random_bytes(void* out, size_t n);

// n strong random bytes as 2n lowercase hexadecimal digits. Aborts the process if the system
// generator cannot deliver: a weak token must never be handed out.
std::string random_hex_token(size_t n);

// ---------------------------------------------------------------------------------------------
// Processes: always an argument vector, never a shell.

// One end of a pipe, owned: closed when it goes away. On POSIX the value is a file descriptor, on
// Windows a HANDLE. Reads and writes block; one thread at a time per end.
class PipeEnd {
 public:
  PipeEnd() = default;
  explicit PipeEnd(intptr_t native) : m_native(native) {}
  ~PipeEnd() { close(); }
  PipeEnd(PipeEnd&& other) noexcept : m_native(other.m_native) { other.m_native = kNone; }
  PipeEnd& operator=(PipeEnd&& other) noexcept;
  PipeEnd(const PipeEnd&) = delete;
  PipeEnd& operator=(const PipeEnd&) = delete;

  static constexpr intptr_t kNone = -1;
  bool valid() const { return m_native != kNone; }
  intptr_t native() const { return m_native; }

  // Reads what is there, up to n bytes, waiting for at least one; 0 at the end of the stream
  // (the other side closed its end).
  Result<size_t> read(void* buf, size_t n);
  // Writes every byte, retrying short and interrupted writes. A closed reader is an error (never
  // a signal that ends this process).
  Status write_all(std::string_view bytes);
  void close();

 private:
  intptr_t m_native = kNone;
};

// A pipe end that the child inherits besides its standard streams. On POSIX the child sees the
// i-th extra pipe at file descriptor 3 + i; on Windows under the same handle value as the parent's
// inheritable copy. Direction is seen from the child: Read means the child reads what we write.
enum class ChildPipe { Read, Write };

struct SpawnOptions {
  fs::path program;               // a path, or a bare name found by find_program_on_path
  std::vector<std::string> args;  // the arguments after the program name, passed unchanged
  std::optional<fs::path> working_dir;
  std::vector<std::pair<std::string, std::string>> env;  // set in the child on top of ours
  bool capture_stdout = true;                            // otherwise the child's stdout goes to the null device
  bool capture_stderr = true;
  bool inherit_stdin = false;          // otherwise the child's stdin is the null device
  std::vector<ChildPipe> extra_pipes;  // e.g. {Read, Write} for a DevTools pipe on fds 3 and 4
  // Called on the spawning thread once the extra pipes exist, just before the start, with the
  // values by which the child will know its ends (POSIX 3, 4, ...; Windows the handle values), so
  // that arguments can name them (e.g. Chrome's --remote-debugging-io-pipes=<read>,<write>).
  std::function<void(std::vector<std::string>& args, const std::vector<intptr_t>& child_ends)> add_pipe_args;
  // The process runs on after its Process object is gone (nothing is killed). Meant for handing
  // something to another program, e.g. a link to the browser; output is not captured.
  bool detached = false;
};

// A started program. Not copyable; its methods may be called from any one thread at a time, except
// that kill_tree() may be called from any thread while another waits.
class Process {
 public:
  // Kills the process tree if it still runs (unless spawned detached), then waits for it.
  virtual ~Process() = default;

  virtual uint32_t pid() const = 0;

  // Takes our end of the i-th extra pipe (in SpawnOptions::extra_pipes order); an invalid end when
  // there is none or it was taken already.
  virtual PipeEnd take_extra_pipe(size_t i) = 0;

  // Waits for the end: the process has exited and its captured streams are closed (a program it
  // started may keep them open; that counts as still running). Returns the exit code, or nothing
  // when the time limit passed first (0 polls without waiting). A negative code means the process
  // was ended by that signal. Every output callback has returned once a code is returned.
  virtual std::optional<int> wait_for(std::chrono::milliseconds limit) = 0;

  // Waits without a time limit.
  int wait() {
    for (;;)
      if (auto code = wait_for(std::chrono::hours(24))) return *code;
  }

  // Ends the process and every process it started (POSIX: its process group; Windows: its job).
  virtual void kill_tree() = 0;
};

// Starts the program. When a callback is given, each chunk of the child's stdout or stderr is
// handed to it from a reader thread as it arrives (both streams are read at the same time, so a
// chatty child never blocks on a full pipe); chunks cut lines anywhere. A captured stream without
// a callback is read and dropped. Callbacks must not call back into this Process.
using OutputCallback = std::function<void(std::string_view chunk)>;
Result<std::unique_ptr<Process>> spawn_process(const SpawnOptions& options, OutputCallback on_stdout = {},
                                               OutputCallback on_stderr = {});

struct ProcessOutput {
  int exit_code = 0;
  std::string out;
  std::string err;
};

// Runs the program to its end, collecting both streams. After the time limit the process tree is
// killed and the call fails with "timed out after {} s".
Result<ProcessOutput> run_process(const SpawnOptions& options, std::chrono::milliseconds limit);

// Quotes one argument for a Windows command line by the MSVCRT rules (pure; testable anywhere):
// the child's C runtime (or CommandLineToArgvW) reads it back as exactly this argument.
std::string quote_windows_arg(std::string_view arg);
// The whole command line: the program (always in quotes, taken literally as Windows does for the
// first word), then each argument, quoted and joined by spaces.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

// ---------------------------------------------------------------------------------------------
// Libraries loaded while the program runs

// A shared library opened at run time (the player library is never linked). Not copyable; the
// library is unloaded when the object goes, unless keep_loaded() was called.
class RuntimeLibrary {
 public:
  // Opens a library by a bare file name ("libmpv.so.2", "libmpv-2.dll") or by an absolute path.
  // A bare name is found only in the system's trusted places: on Linux the dynamic linker's own
  // search (LD_LIBRARY_PATH, its cache, the system folders; never the current folder), on Windows
  // the program's folder and System32 (never the current folder or PATH). A relative path with a
  // folder in it is refused. The failure's text is the system's: dlerror() on Linux,
  // "LoadLibraryExW failed" on Windows ("..., but system did not report the error" without an
  // error code). Windows shows no error dialog while it tries. Any thread.
  static Result<std::unique_ptr<RuntimeLibrary>> open(const fs::path& name);

  ~RuntimeLibrary();
  RuntimeLibrary(const RuntimeLibrary&) = delete;
  RuntimeLibrary& operator=(const RuntimeLibrary&) = delete;

  // The address of an exported function or object. The failure's text is dlerror() on Linux,
  // "GetProcAddress failed" (or "..., but system did not report the error") on Windows.
  Result<void*> symbol(const char* name) const;

  // Leaves the library loaded for the rest of the process, also after this object is gone.
  void keep_loaded() { m_keep = true; }

 private:
  explicit RuntimeLibrary(void* handle) : m_handle(handle) {}
  void* m_handle;
  bool m_keep = false;
};

// Whether a bare library name or an absolute path may be handed to RuntimeLibrary::open.
bool is_loadable_library_name(const fs::path& name);

// What a playing engine asks of the system's power management, from the thread that plays.
enum class KeepAwake { Nothing, System, SystemAndDisplay };

// Tells the system that the calling thread needs it awake (and its display on), or no longer does.
// The request ends with the thread. Windows: the thread's execution state. Linux: one inhibition
// for the process while any thread asks, on the session bus: the desktop portal's Inhibit (suspend,
// and idle for the display), else org.freedesktop.ScreenSaver's; made and ended on a thread of its
// own, so this never waits for the bus. Where neither answers, a warning says so once (again only
// after one has answered since).
void set_thread_keep_awake(KeepAwake what);

// The request the calling thread made last (KeepAwake::Nothing before any).
KeepAwake thread_keep_awake();

// ---------------------------------------------------------------------------------------------
// Opening with the system's default handler

// Opens an http(s) link in the browser or an existing local file or folder with its default program.
// Anything else is refused.
Status open_external(std::string_view link_or_path);

// Opens the file manager on the file's folder with the file selected. Only an existing regular file
// is shown; anything else is refused. Linux: the file manager's org.freedesktop.FileManager1
// ShowItems call on the session bus with the file's URI, falling back to opening the folder with
// its default program. Windows: SHOpenFolderAndSelectItems. No shell and no command line is built
// from the path. May block for a few seconds (the bus may start the file manager): call it from a
// worker thread.
Status show_in_file_manager(const fs::path& file);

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

// Sets the allocator up for a long-running program of many threads, for the life of the process.
// Call once, first thing in main(), before any other thread starts. Linux (glibc):
// - Freed blocks of 256 KiB and more go straight back to the system: a fixed mmap threshold;
//   otherwise the allocator raises its threshold to the largest block freed so far (the engine and
//   its decoders free blocks of many megabytes), after which large buffers of short-lived
//   connections and files are carved from the heaps and stay resident as free space, so memory
//   grows with every video played. The threshold sits below a decoded thumbnail (480 × 360 × 4
//   bytes): thumbnails decoded on the image workers and released on the interface thread when the
//   cache lets them go would otherwise leave tens of MiB of free space spread over the workers'
//   heaps.
// - At most two heaps (arenas) for all threads: glibc gives a thread that allocates while the others'
//   heaps are busy a heap of its own, up to eight per core, and each keeps the free space its
//   thread's blocks left. With the engine's, the image workers', the connections' and the jobs'
//   threads, the program's memory grew with every page visited by what those heaps kept.
// Windows: nothing to do; its heap already hands blocks this large to the system on free, and its
// threads share the process's heap.
void set_up_allocator();

// Hands the allocator's free memory back to the system: the free pages inside every heap, not only
// those at a heap's end (which the allocator returns on its own). Worth it after the program let
// much go at once (a page and its images released, the window minimised). Takes milliseconds on a
// heap of hundreds of MiB and holds each heap's lock in turn: call it on a worker, never while a
// frame waits. Linux (glibc): malloc_trim. Windows: the C runtime's heap and the process's heaps
// compacted.
void release_free_memory();

// Names the calling thread where the system supports it (shown by debuggers and the system's
// process tools). Linux keeps the first 15 bytes.
void set_current_thread_name(const char* name);

}  // namespace kelvarin::platform
