#pragma once
// One run of the external yt-dlp program that downloads one video into a folder: its command line,
// its progress lines turned into a fraction and a status text, and the path of the finished file or
// the error it reported.
//
// The program starts from an argument vector in a process group of its own (a job object on
// Windows), with PYTHONUTF8=1 so that it writes UTF-8 whatever the system's code page. Its output is
// read by the platform's reader thread and handed over line by line; a line that is not valid UTF-8
// is read with replacement characters and reading goes on. Cancelling ends the whole tree (yt-dlp
// and the FFmpeg it started).
//
// Thread safety: run_ytdlp blocks the calling (download) thread for the whole run and calls
// `progress` on it; runs share nothing. The other functions are pure.

#include "api/http/Download.h"
#include "core/Result.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin {

struct YtdlpDownload {
  std::filesystem::path program;  // as the yt-dlp lookup gives it: a full path or a bare name
  std::filesystem::path folder;
  std::string source;    // a watch page or an HLS playlist address
  std::string selector;  // the format selector
  bool sponsorblock = false;
  bool force_ipv4 = false;
  std::vector<std::string> extra_arguments;  // first on the command line
  // The file name without its extension, as given (its "%" are doubled in the template); none:
  // yt-dlp's own "%(title).150B [%(id)s]".
  std::optional<std::string> stem;
  std::optional<std::filesystem::path> ffmpeg;  // the FFmpeg lookup's answer; a bare name is not passed
  std::string proxy;                            // the proxy setting as it is stored
};

// Whether yt-dlp may be handed this address: a plain https address (core/Url.h), or an http one to
// a loopback host (the local stream proxy, a test's fake server).
bool accepted_ytdlp_source(std::string_view source);

struct YtdlpCommand {
  std::vector<std::string> args;                         // after the program
  std::vector<std::pair<std::string, std::string>> env;  // on top of the program's environment
};
// The command line of a run; fails for a source that is not accepted. The source comes last, after
// "--", so that nothing in it is read as an option.
Result<YtdlpCommand> ytdlp_download_command(const YtdlpDownload& run);

// yt-dlp's "[dl] percent|speed|eta" progress lines, read in order over one run: a fall of more than
// 20 points starts the next part (the audio after the video), which fills the last tenth.
class YtdlpProgress {
 public:
  struct Report {
    float fraction = 0;  // never above 0.99; the download is done when the worker says so
    std::string status;
  };
  // The report of one progress line (the text after "[dl]").
  Report line(std::string_view rest);

 private:
  unsigned m_phase = 0;
  float m_previous = 0;
};

// The message of a failed run from its error output: the last line holding "ERROR" (else the last
// line) without its "ERROR: " prefixes, the bot-check advice when YouTube asked to confirm the user
// is not a bot, or "yt-dlp failed" when there is no line at all. Bytes that are not UTF-8 are
// replaced.
std::string ytdlp_failure_message(std::string_view error_output);

// The text of a cancelled download, which the worker recognises together with the cancel flag.
inline constexpr std::string_view kCancelled = "cancelled";

struct YtdlpRunOptions {
  // How often the cancel flag is looked at while the program prints nothing.
  std::chrono::milliseconds poll{100};
  // How long a cancelled tree may take to go once it was ended.
  std::chrono::milliseconds stop_limit{10'000};
};

// Runs yt-dlp to its end. Returns the path of the file it printed last ("after_move:filepath"), or
// the folder when it printed none; fails with "cancelled" once `cancel` is set, with the message of
// its error output when it exits with another code than 0, or with the system's error when it
// cannot start. A yt-dlp older than "--progress-delta" (which refuses it) is run once more without it.
Result<std::string> run_ytdlp(const YtdlpDownload& run, const std::atomic<bool>& cancel,
                              const DownloadProgressCallback& progress, const YtdlpRunOptions& options = {});

}  // namespace kelvarin
