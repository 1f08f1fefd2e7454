/*
 * Runs yt-dlp for one video and turns its output into progress reports and a final path or error.
 * The platform's callbacks fill a mutex-guarded buffer while the calling thread takes whole lines
 * from it, so progress is reported on the caller's thread with no lock held. Lines marked "[dl]"
 * become progress, and the last non-blank line that doesn't start with "[" becomes the path. The
 * error output is read only after the exit, for the message and to decide on a second run without
 * one option.
 */
#include "downloads/YtdlpRunner.h"

#include "api/http/ProxyConfig.h"
#include "core/Text.h"
#include "core/Url.h"
#include "core/Utf8.h"
#include "i18n/I18n.h"
#include "platform/Platform.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace kelvarin {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBotCheck =
    "YouTube asked for a bot check. Turn on \"Use IPv4 only\" in Settings \xE2\x86\x92 Network, or update yt-dlp.";

// The error output kept of one run: its last part, which holds the error lines.
constexpr size_t kErrorOutputLimit = 1 << 20;

bool is_loopback_host(std::string_view host) {
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host.starts_with("127.");
}

// Every "%" doubled, so that yt-dlp's output template takes the text literally.
std::string literal_in_template(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// Only the literal parts are doubled; yt-dlp fills in the %(...)s fields. On Linux the folder "/v"
// with the stem "50%" gives "/v/50%%.%(ext)s".
std::string output_template(const YtdlpDownload& run) {
  std::string folder = literal_in_template(platform::path_to_utf8(run.folder));
  const char separator = platform::kWindows ? '\\' : '/';
  // An empty folder gets no separator, which would turn a relative name into one at the root. "/"
  // is accepted on Windows as well, so a folder ending in it gets no second separator.
  if (!folder.empty() && folder.back() != separator && folder.back() != '/') folder += separator;
  if (run.stem) return folder + literal_in_template(*run.stem) + ".%(ext)s";
  return folder + "%(title).150B [%(id)s].%(ext)s";
}

// The lines of a text ("\n" ends a line, a "\r" before it goes).
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

// The caller trims the text first, since from_chars takes no leading white space. from_chars also
// reads "inf" and "nan", hence the finite test; anything unreadable counts as 0.
float read_percent(std::string_view text) {
  while (text.ends_with('%')) text.remove_suffix(1);
  float value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return 0;
  return value;
}

// What the reader thread hands to the run: whole output lines, and the error output.
struct Output {
  std::mutex mutex;
  std::condition_variable arrived;
  std::string partial;
  std::deque<std::string> lines;
  std::string errors;

  // Chunks may end anywhere, even inside a UTF-8 character, so the bytes after the last line end
  // stay in `partial` and decoding waits for the whole line. The erase comes after the loop
  // because `start` and the line views point into `partial`.
  void out(std::string_view chunk) {
    {
      std::lock_guard lock(mutex);
      partial.append(chunk);
      size_t start = 0;
      for (size_t nl; (nl = partial.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string_view line(partial.data() + start, nl - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(utf8_lossy(line));
      }
      partial.erase(0, start);
    }
    arrived.notify_one();
  }
  void err(std::string_view chunk) {
    std::lock_guard lock(mutex);
    errors.append(chunk);
    // Cutting at twice the limit back to the limit means the text is moved once per mebibyte or
    // so, not for every chunk.
    if (errors.size() > 2 * kErrorOutputLimit) errors.erase(0, errors.size() - kErrorOutputLimit);
  }
};

}  // namespace

bool accepted_ytdlp_source(std::string_view source) {
  if (!is_plain_http_url(source)) return false;
  const size_t scheme = http_scheme_length(source);
  if (scheme == 8) return true;
  std::string_view rest = source.substr(scheme);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return false;
  std::string_view host = authority;
  // An IPv6 host holds colons itself, so it is cut after its bracket: "[::1]:8080" gives "[::1]".
  // Without a closing bracket, npos + 1 wraps to 0 and the host is empty, which is refused.
  if (host.starts_with('[')) host = host.substr(0, host.find(']') + 1);
  else host = host.substr(0, host.find(':'));
  return is_loopback_host(ascii_lower(host));
}

Result<YtdlpCommand> ytdlp_download_command(const YtdlpDownload& run) {
  if (!accepted_ytdlp_source(run.source)) return Error("not a download address yt-dlp may be given");
  YtdlpCommand cmd;
  auto& a = cmd.args;
  // The extra arguments come first, so for an option that takes a single value the one set below
  // wins.
  a = run.extra_arguments;
  ChildProcessProxy proxy = child_process_proxy(run.proxy);
  if (proxy.argument) {
    a.emplace_back("--proxy");
    a.push_back(*proxy.argument);
  }
  cmd.env = std::move(proxy.environment);
  if (run.ffmpeg && !platform::is_bare_program_name(*run.ffmpeg)) {
    a.emplace_back("--ffmpeg-location");
    a.push_back(platform::path_to_utf8(*run.ffmpeg));
  }
  if (run.force_ipv4) a.emplace_back("--force-ipv4");
  // "--print" makes yt-dlp quiet, so "--progress" is needed to keep the progress lines coming, and
  // "--newline" ends each with a line feed, which the line splitting relies on. The "[dl]" mark
  // and the two bars of the template must match what run_once and YtdlpProgress::line read.
  for (const char* arg :
       {"--newline", "--no-warnings", "--no-playlist", "--progress", "--progress-delta", "0.4", "--progress-template",
        "download:[dl] %(progress._percent_str)s|%(progress._speed_str)s|%(progress._eta_str)s", "-N", "8",
        "--http-chunk-size", "10M", "-f"})
    a.emplace_back(arg);
  a.push_back(run.selector);
  a.emplace_back("-o");
  a.push_back(output_template(run));
  a.emplace_back("--print");
  a.emplace_back("after_move:filepath");
  // Marking writes chapters into the file, which takes FFmpeg, so the option is left out when none
  // was found.
  if (run.sponsorblock && run.ffmpeg) {
    a.emplace_back("--sponsorblock-mark");
    a.emplace_back("all");
  }
  a.emplace_back("--");
  a.push_back(run.source);
  cmd.env.emplace_back("PYTHONUTF8", "1");
  return cmd;
}

YtdlpProgress::Report YtdlpProgress::line(std::string_view rest) {
  std::string_view pieces[3];
  rest = trim_ascii(rest);
  for (size_t i = 0; i < 3; ++i) {
    size_t bar = rest.find('|');
    pieces[i] = trim_ascii(rest.substr(0, bar));
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  const float percent = read_percent(pieces[0]);
  // The margin of 20 lets small falls pass as the same part: 100 then 0 starts the next one, 50
  // then 45 does not.
  if (m_previous > percent + 20) ++m_phase;
  m_previous = percent;
  // The video's 50% gives 0.45 and the audio's 50% gives 0.95. A video at 100% stops at 0.9, so
  // the bar doesn't fall when the audio starts.
  const float fraction = m_phase == 0 ? percent / 100 * 0.9f : percent / 100 * 0.1f + 0.9f;
  Report report;
  report.fraction = std::clamp(fraction, 0.0f, 0.99f);
  if (percent >= 100) report.status = std::string(tr("Finishing\xE2\x80\xA6"));
  else
    report.status = tr_fmt("{0}{1}%, {2}, {3} left", m_phase == 0 ? std::string_view() : tr("Audio, "),
                           fmt::format("{:.0f}", percent), pieces[1], pieces[2]);
  return report;
}

std::string ytdlp_failure_message(std::string_view error_output) {
  const std::string text = utf8_lossy(error_output);
  // Both are views into `text`, which must outlive them; the result is copied out on return.
  std::string_view picked, last;
  for (std::string_view line : split_lines(text)) {
    if (trim_ascii(line).empty()) continue;
    last = line;
    if (line.find("ERROR") != std::string_view::npos) picked = line;
  }
  if (picked.empty()) picked = last;
  // Two fragments are matched, so the kind of apostrophe in "you're" makes no difference.
  if (picked.find("confirm you") != std::string_view::npos && picked.find("bot") != std::string_view::npos)
    return std::string(kBotCheck);
  while (picked.starts_with("ERROR: ")) picked.remove_prefix(7);
  picked = trim_ascii(picked);
  return picked.empty() ? std::string("yt-dlp failed") : std::string(picked);
}

namespace {

struct RunOutcome {
  Result<std::string> result = Error("yt-dlp failed");
  bool refused_progress_delta = false;  // an older yt-dlp than the option
};

RunOutcome run_once(const YtdlpDownload& run, const YtdlpCommand& cmd, const std::atomic<bool>& cancel,
                    const DownloadProgressCallback& progress, const YtdlpRunOptions& options) {
  platform::SpawnOptions spawn;
  spawn.program = run.program;
  spawn.args = cmd.args;
  spawn.env = cmd.env;
  // Shared with both callbacks, so the buffer lives as long as any of them, even past this
  // function's return.
  auto output = std::make_shared<Output>();
  auto started = platform::spawn_process(
      spawn, [output](std::string_view c) { output->out(c); }, [output](std::string_view c) { output->err(c); });
  if (!started.ok()) return {std::move(started).error()};
  std::unique_ptr<platform::Process> process = std::move(started).value();
  progress(0, std::string(tr("Getting video info\xE2\x80\xA6")));

  YtdlpProgress reader;
  std::string result;
  auto handle = [&](const std::string& line) {
    if (line.size() >= 4 && line.starts_with("[dl]")) {
      auto report = reader.line(std::string_view(line).substr(4));
      progress(report.fraction, report.status);
    } else if (!line.starts_with('[')) {
      std::string_view path = trim_ascii(line);
      if (!path.empty()) result = path;
    }
  };
  // The wait is bounded by stop_limit and its answer dropped: the run counts as cancelled whether
  // or not the tree has gone by then.
  auto stop = [&]() -> RunOutcome {
    process->kill_tree();
    (void)process->wait_for(options.stop_limit);
    return {Error(std::string(kCancelled))};
  };

  std::optional<int> code;
  while (!code) {
    std::deque<std::string> lines;
    {
      std::unique_lock lock(output->mutex);
      // Waking without lines is normal: the poll interval bounds how long a cancel or an exit goes
      // unnoticed. Swapping the queue out keeps the lock short and lets the reader go on while the
      // lines are handled.
      output->arrived.wait_for(lock, options.poll, [&] { return !output->lines.empty(); });
      lines.swap(output->lines);
    }
    // Once the code is known every line has arrived; the last may lack its line end.
    if (lines.empty()) code = process->wait_for(std::chrono::milliseconds(0));
    // Lines may have come in between the swap above and the exit, so the queue is taken once more
    // before the loop ends.
    if (code) {
      std::lock_guard lock(output->mutex);
      lines.swap(output->lines);
      if (!output->partial.empty()) lines.push_back(utf8_lossy(std::exchange(output->partial, {})));
    }
    for (const std::string& line : lines) {
      if (cancel.load()) return stop();
      handle(line);
    }
    // A cancel that arrives after the exit, with no lines left to handle, doesn't discard a
    // finished download.
    if (!code && cancel.load()) return stop();
  }
  if (*code != 0) {
    std::lock_guard lock(output->mutex);
    return {Error(ytdlp_failure_message(output->errors)),
            output->errors.find("no such option: --progress-delta") != std::string::npos};
  }
  return {result.empty() ? platform::path_to_utf8(run.folder) : result};
}

}  // namespace

Result<std::string> run_ytdlp(const YtdlpDownload& run, const std::atomic<bool>& cancel,
                              const DownloadProgressCallback& progress, const YtdlpRunOptions& options) {
  KEL_TRY(YtdlpCommand cmd, ytdlp_download_command(run));
  RunOutcome outcome = run_once(run, cmd, cancel, progress, options);
  // Only the refused option earns a second run, and not once the download was cancelled.
  if (!outcome.refused_progress_delta || cancel.load()) return std::move(outcome.result);
  // Older releases (Debian's, say) lack "--progress-delta": they run without it and print every
  // progress step.
  auto delta = std::find(cmd.args.begin(), cmd.args.end(), "--progress-delta");
  if (delta == cmd.args.end() || delta + 1 == cmd.args.end()) return std::move(outcome.result);
  // The value goes with its option; a "0.4" left behind would be read as an address to download.
  // The second run's outcome is final.
  cmd.args.erase(delta, delta + 2);
  return std::move(run_once(run, cmd, cancel, progress, options).result);
}

}  // namespace kelvarin
