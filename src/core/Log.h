#pragma once
// The program's log: one line per record, with the category of the subsystem that wrote it
// ("store", "streams", "proxy", "player", "startup", "perf", "ui", ...) and a level. Every record
// goes to one sink: by default the error stream (the message and a line feed); the interface or a
// test installs its own with ScopedLogSink to show or collect them.
//
// Debug records are the diagnostic lines of stream resolution, the proxy and the player engine
// ("[streams] ...", "[proxy] ..."): they are formatted and delivered only while debug logging is on,
// which KELVARIN_PERF in the environment turns on for the process (read at the first question).
// Records of the other levels always reach the sink.
//
// Thread safety: every function may be called from any thread. The sink runs on the logging thread,
// one record at a time, and must not log itself.

#include <fmt/core.h>

#include <functional>
#include <string_view>
#include <utility>

namespace kelvarin {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogRecord {
  LogLevel level = LogLevel::Info;
  std::string_view category;
  std::string_view message;  // one line, without a line feed at its end
};

using LogSink = std::function<void(const LogRecord&)>;

// Whether records of this level reach the sink (Debug: while debug logging is on).
bool log_enabled(LogLevel level);

// Turns debug logging on or off, whatever KELVARIN_PERF says (tests; a settings switch).
void set_debug_logging(bool on);

// Hands the record to the sink when its level is enabled. One line feed at the end of the message
// is dropped (the sink ends the line).
void write_log(LogLevel level, std::string_view category, std::string_view message);

// The same with a message formatted by {fmt}; nothing is formatted when the level is not enabled.
template <typename... Args>
void write_log(LogLevel level, std::string_view category, fmt::format_string<Args...> format, Args&&... args) {
  if (!log_enabled(level)) return;
  write_log(level, category, std::string_view(fmt::format(format, std::forward<Args>(args)...)));
}

inline void log_debug(std::string_view category, std::string_view message) {
  write_log(LogLevel::Debug, category, message);
}
inline void log_info(std::string_view category, std::string_view message) {
  write_log(LogLevel::Info, category, message);
}
inline void log_warning(std::string_view category, std::string_view message) {
  write_log(LogLevel::Warning, category, message);
}
inline void log_error(std::string_view category, std::string_view message) {
  write_log(LogLevel::Error, category, message);
}

// The default sink: the message and a line feed on the error stream, flushed at once. A closed or
// full stream loses the line, nothing else.
void write_log_to_stderr(const LogRecord& record);

// Makes `sink` the log's sink while this object lives, then puts the previous one back.
class ScopedLogSink {
 public:
  explicit ScopedLogSink(LogSink sink);
  ~ScopedLogSink();
  ScopedLogSink(const ScopedLogSink&) = delete;
  ScopedLogSink& operator=(const ScopedLogSink&) = delete;

 private:
  LogSink m_previous;
};

}  // namespace kelvarin
