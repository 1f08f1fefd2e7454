/*
 * Looks for the yt-dlp and FFmpeg programs by trying candidate paths in order, and runs them to
 * read a version or to update. Both kinds of run go through one helper that passes a single
 * argument under a time limit. A yt-dlp answer is stored under a mutex together with the setting
 * it was found for, while FFmpeg's files are looked up afresh and only its PATH probe is
 * remembered. The detection part numbers its requests, so a late answer can't replace a newer one.
 */
#include "downloads/ToolLocation.h"

#include "core/Text.h"
#include "core/Utf8.h"
#include "platform/Platform.h"
#include "store/DataDir.h"

#include <system_error>
#include <utility>
#include <vector>

namespace kelvarin {

namespace fs = std::filesystem;

namespace {

Result<platform::ProcessOutput> run_tool(const fs::path& program, const std::string& argument,
                                         std::chrono::milliseconds limit) {
  platform::SpawnOptions options;
  options.program = program;
  options.args = {argument};
  return platform::run_process(options, limit);
}

// The last line of the text without its line ending; empty for an empty text.
std::string last_line(std::string_view text) {
  // "\n" goes before "\r" so that a Windows ending is removed whole: "a\nb\r\n" becomes "a\nb",
  // and the cut after the last "\n" leaves "b".
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (text.ends_with('\r')) text.remove_suffix(1);
  const size_t cut = text.rfind('\n');
  if (cut != std::string_view::npos) text.remove_prefix(cut + 1);
  return std::string(text);
}

}  // namespace

ToolPlaces program_tool_places(fs::path data_dir) {
  ToolPlaces places;
  places.data_dir = std::move(data_dir);
  const fs::path exe = platform::executable_path();
  // Without a parent folder program_dir stays unset, and both lookups then skip the places beside
  // the program.
  if (exe.has_parent_path()) places.program_dir = exe.parent_path();
  return places;
}

std::string tool_file_name(std::string_view tool) { return std::string(tool) + (platform::kWindows ? ".exe" : ""); }

std::optional<fs::path> first_existing_file(std::span<const fs::path> candidates) {
  for (const fs::path& candidate : candidates) {
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

bool program_answers(const fs::path& program, const std::string& argument, std::chrono::milliseconds limit) {
  auto ran = run_tool(program, argument, limit);
  // A run that ended normally may still carry a failing exit code, so both are checked, the result
  // first because exit_code exists only on success.
  return ran.ok() && ran->exit_code == 0;
}

ToolLocator::ToolLocator(ToolPlaces places) : m_places(std::move(places)) {}

std::optional<fs::path> ToolLocator::find_ytdlp(const std::string& ytdlp_path) {
  // A kept "nothing found" returns here too, as an empty path, so a missing yt-dlp isn't probed
  // again on each call.
  if (auto kept = cached_ytdlp(ytdlp_path)) return *kept;

  std::vector<fs::path> candidates;
  // Added without a file check, since the setting may be a command name that is no file in the
  // current folder.
  if (!ytdlp_path.empty()) candidates.push_back(platform::path_from_utf8(ytdlp_path));
  const std::string file = tool_file_name("yt-dlp");
  for (const std::optional<fs::path>& dir : {m_places.program_dir, std::optional<fs::path>(m_places.data_dir)}) {
    if (!dir) continue;
    const fs::path candidate = *dir / file;
    if (first_existing_file(std::span(&candidate, 1))) candidates.push_back(candidate);
  }
  candidates.emplace_back("yt-dlp");

  std::optional<fs::path> result;
  for (const fs::path& candidate : candidates) {
    if (program_answers(candidate, "--version", m_places.probe_limit)) {
      result = candidate;
      break;
    }
  }
  // Locked only after the probes, so other threads can read the cache while programs run.
  std::lock_guard lock(m_mutex);
  m_ytdlp = Lookup{ytdlp_path, result};
  return result;
}

std::optional<std::optional<fs::path>> ToolLocator::cached_ytdlp(const std::string& ytdlp_path) const {
  std::lock_guard lock(m_mutex);
  if (m_ytdlp && m_ytdlp->setting == ytdlp_path) return m_ytdlp->result;
  return std::nullopt;
}

// After an install this must come before the next find_ytdlp(), which could otherwise return the
// answer kept from before it.
void ToolLocator::forget_ytdlp_location() {
  std::lock_guard lock(m_mutex);
  m_ytdlp.reset();
}

std::optional<fs::path> ToolLocator::find_ffmpeg() {
  const std::string file = tool_file_name("ffmpeg");
  std::vector<fs::path> candidates{ffmpeg_install_dir() / file};
  if (m_places.program_dir) {
    candidates.push_back(*m_places.program_dir / file);
    candidates.push_back(*m_places.program_dir / "ffmpeg" / file);
  }
  // Existence is enough here; the file isn't run.
  if (auto found = first_existing_file(candidates)) return found;
  // call_once also makes the flag written by one thread visible to the others that read it below.
  std::call_once(m_ffmpeg_probe,
                 [&] { m_ffmpeg_on_path = program_answers("ffmpeg", "-version", m_places.probe_limit); });
  if (m_ffmpeg_on_path) return fs::path("ffmpeg");
  return std::nullopt;
}

fs::path ToolLocator::installed_ytdlp_path() const { return m_places.data_dir / tool_file_name("yt-dlp"); }

fs::path ToolLocator::ffmpeg_install_dir() const { return m_places.data_dir / "ffmpeg"; }

std::optional<std::string> read_ytdlp_version(ToolLocator& locator, const std::string& ytdlp_path) {
  auto program = locator.find_ytdlp(ytdlp_path);
  if (!program) return std::nullopt;
  auto ran = run_tool(*program, "--version", locator.places().probe_limit);
  if (!ran.ok()) return std::nullopt;
  return std::string(trim_unicode(utf8_lossy(ran->out)));
}

std::optional<std::string> run_ytdlp_update(ToolLocator& locator, const std::string& ytdlp_path) {
  auto program = locator.find_ytdlp(ytdlp_path);
  if (!program) return std::nullopt;
  auto ran = run_tool(*program, "-U", locator.places().update_limit);
  // Only a failed run gives the error text; a non-zero exit code still yields the output's last
  // line.
  if (!ran.ok()) return ran.error().to_string();
  return last_line(utf8_lossy(ran->out));
}

bool ffmpeg_presence_job(ToolLocator& tools) { return tools.find_ffmpeg().has_value(); }

ToolReport detect_tools(ToolLocator& tools, const std::string& ytdlp_path) {
  return {read_ytdlp_version(tools, ytdlp_path), ffmpeg_presence_job(tools)};
}

bool ToolDetection::finish(uint64_t number, const ToolReport& report) {
  // After two begin() calls, finish(1) is dropped, finish(2) is stored and a second finish(2) is
  // refused.
  if (number != m_started || number == m_finished) return false;
  m_finished = number;
  m_answered = true;
  m_report = report;
  return true;
}

ToolDetection::Presence ToolDetection::ytdlp() const {
  // m_answered stays set once true, so a repeated detection shows the previous result while it
  // runs.
  if (!m_answered) return Presence::Checking;
  return m_report.ytdlp_version ? Presence::Present : Presence::Absent;
}

ToolDetection::Presence ToolDetection::ffmpeg() const {
  if (!m_answered) return Presence::Checking;
  return m_report.ffmpeg_present ? Presence::Present : Presence::Absent;
}

}  // namespace kelvarin
