#pragma once
// Finding the two outside programs the program runs: yt-dlp (stream data and downloads) and FFmpeg
// (joining video and audio), and the small jobs the settings page runs about them.
//
// A lookup answers with the program to start: a full path, or a bare name ("yt-dlp", "ffmpeg", or
// the ytdlp_path setting's command) that spawn_process finds on PATH (absolute PATH folders only).
// Callers tell a bare name apart with platform::is_bare_program_name.
//
// yt-dlp, in this order, the first that answers "--version" with exit code 0:
//   1. the ytdlp_path setting as written, when not empty (a path or a command name);
//   2. "yt-dlp" ("yt-dlp.exe" on Windows) in the program's folder, when that file exists;
//   3. the same in the data folder (where the fetch installs it), when that file exists;
//   4. the bare name "yt-dlp".
// The answer (a nothing-found included) is kept for the ytdlp_path value it ran with, until the
// setting changes or forget_ytdlp_location() (the fetch calls it after installing).
//
// FFmpeg: the first existing file of "ffmpeg/ffmpeg" in the data folder (the fetch's), "ffmpeg"
// beside the program, "ffmpeg/ffmpeg" beside the program ("ffmpeg.exe" on Windows), looked at on
// every call; else the bare name "ffmpeg" when "ffmpeg -version" exits with 0, asked once per
// locator (once per process for the program's own).
//
// Every probe runs under a time limit (15 s; "-U" longer) and a program still running then is ended
// with everything it started and counts as failed. A first lookup starts up to four programs one
// after the other: call find_ytdlp() and find_ffmpeg() off the UI thread unless cached_ytdlp()
// has an answer. The interface shows "checking…" (ToolDetection) until a worker answers.
//
// Thread safety: any thread. The cache's lock is never held while a program runs; two lookups that
// miss at once both probe and the later answer stays. Concurrent first FFmpeg lookups wait for one
// probe.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelvarin {

// Where the tools are looked for, and how long a probe may take.
struct ToolPlaces {
  std::filesystem::path data_dir;
  // The running program's folder; none when it is unknown.
  std::optional<std::filesystem::path> program_dir;
  // "--version" and "-version".
  std::chrono::milliseconds probe_limit{15'000};
  // "-U": yt-dlp downloads its new release.
  std::chrono::milliseconds update_limit{600'000};
};

// The program's places over a data folder: the running executable's folder beside it.
ToolPlaces program_tool_places(std::filesystem::path data_dir);

// The file name of a tool on this system: "yt-dlp" gives "yt-dlp.exe" on Windows and "yt-dlp"
// elsewhere.
std::string tool_file_name(std::string_view tool);

// The first path that exists and is a file (not a folder); a path whose status cannot be read
// counts as missing.
std::optional<std::filesystem::path> first_existing_file(std::span<const std::filesystem::path> candidates);

// Whether the program starts with that one argument and exits with code 0 within the limit (its
// output is read and dropped).
bool program_answers(const std::filesystem::path& program, const std::string& argument,
                     std::chrono::milliseconds limit);

class ToolLocator {
 public:
  explicit ToolLocator(ToolPlaces places);
  ToolLocator(const ToolLocator&) = delete;
  ToolLocator& operator=(const ToolLocator&) = delete;

  const ToolPlaces& places() const { return m_places; }

  // yt-dlp for the given ytdlp_path setting.
  std::optional<std::filesystem::path> find_ytdlp(const std::string& ytdlp_path);
  // The kept answer for that ytdlp_path value without starting anything: none when nothing is
  // kept for it (the outer optional), else the answer (which may be "nothing found").
  std::optional<std::optional<std::filesystem::path>> cached_ytdlp(const std::string& ytdlp_path) const;
  void forget_ytdlp_location();

  std::optional<std::filesystem::path> find_ffmpeg();

  // Where the fetch installs each tool: data folder / "yt-dlp(.exe)" and data folder / "ffmpeg".
  std::filesystem::path installed_ytdlp_path() const;
  std::filesystem::path ffmpeg_install_dir() const;

 private:
  struct Lookup {
    std::string setting;
    std::optional<std::filesystem::path> result;
  };

  ToolPlaces m_places;
  mutable std::mutex m_mutex;
  std::optional<Lookup> m_ytdlp;
  std::once_flag m_ffmpeg_probe;
  bool m_ffmpeg_on_path = false;
};

// Worker jobs of the settings page (they block), over the locator the caller was handed (the
// root's, AppServices::tools()).
// The found yt-dlp's "--version" output, trimmed; none when none is found, it cannot be started or
// it does not end within the probe limit.
std::optional<std::string> read_ytdlp_version(ToolLocator& tools, const std::string& ytdlp_path);
// The last line of the found yt-dlp's "-U" output (empty when it prints nothing); the error's text
// when it cannot be started or does not end in time; none when no yt-dlp is found.
std::optional<std::string> run_ytdlp_update(ToolLocator& tools, const std::string& ytdlp_path);
// Whether the locator finds FFmpeg.
bool ffmpeg_presence_job(ToolLocator& tools);

// What one detection found.
struct ToolReport {
  std::optional<std::string> ytdlp_version;
  bool ffmpeg_present = false;

  bool operator==(const ToolReport&) const = default;
};
// read_ytdlp_version() and ffmpeg_presence_job() (blocks).
ToolReport detect_tools(ToolLocator& tools, const std::string& ytdlp_path);

// The tool rows' state as the settings show it: "checking…" until the first detection answers, then
// what the latest detection found. Detections are numbered; an answer of one that a later start
// superseded is dropped.
//
// Thread safety: one thread (the UI's); the detection itself runs on a worker.
class ToolDetection {
 public:
  enum class Presence { Checking, Absent, Present };

  // A detection starts; returns its number for finish().
  uint64_t begin() { return ++m_started; }
  // Stores detection `number`'s answer unless a later one was started; true when stored.
  bool finish(uint64_t number, const ToolReport& report);

  // Whether a started detection has not answered yet.
  bool running() const { return m_finished != m_started; }
  Presence ytdlp() const;
  Presence ffmpeg() const;
  // The version of the last stored answer.
  const std::optional<std::string>& ytdlp_version() const { return m_report.ytdlp_version; }

 private:
  uint64_t m_started = 0;
  uint64_t m_finished = 0;
  bool m_answered = false;
  ToolReport m_report;
};

}  // namespace kelvarin
