#include "platform/Platform.h"

#include "WindowsArgs.h"

#include <gtest/gtest.h>

namespace kelvarin::platform {
namespace {

using test::msvcrt_split_args;

TEST(WindowsCommandLine, QuotesByTheMsvcrtRules) {
  struct Case {
    std::string arg, quoted;
  } cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"with space", "\"with space\""},
      {"tab\there", "\"tab\there\""},
      {"new\nline", "\"new\nline\""},
      {"v\vtab", "\"v\vtab\""},
      {"--leading-dash", "--leading-dash"},
      {"a\"b", "\"a\\\"b\""},
      {"\"", "\"\\\"\""},
      {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},  // a trailing backslash doubles before the quote
      {"C:\\dir\\file", "C:\\dir\\file"},                    // backslashes alone are literal
      {"a\\\\b c", "\"a\\\\b c\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},  // backslash then quote: 2n+1 backslashes
      {"\\\\\"", "\"\\\\\\\\\\\"\""},
      {"ünïcødé 日本", "\"ünïcødé 日本\""},
      {"--remote-debugging-io-pipes=812,816", "--remote-debugging-io-pipes=812,816"},
      {"%PATH% ^& |", "\"%PATH% ^& |\""},  // no shell reads it, so nothing else needs escaping
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(quote_windows_arg(c.arg), c.quoted);
    EXPECT_EQ(msvcrt_split_args(c.quoted), std::vector<std::string>{c.arg});
  }
}

TEST(WindowsCommandLine, WholeLineSplitsBackIntoTheVector) {
  const std::vector<std::string> args = {"-f",   "bv*+ba/b", "",   "a b", "\\\\server\\share\\",
                                         "\"\"", "x\\",      "--", "-o",  "C:\\Users\\Zoë\\Videos\\%(title)s.%(ext)s"};
  std::string line = windows_command_line("C:\\Program Files\\yt-dlp\\yt-dlp.exe", args);
  EXPECT_EQ(line.rfind("\"C:\\Program Files\\yt-dlp\\yt-dlp.exe\" -f ", 0), 0u) << line;
  auto rest = line.substr(line.find("\" ") + 2);
  EXPECT_EQ(msvcrt_split_args(rest), args);
  EXPECT_EQ(windows_command_line("prog", {}), "\"prog\"");
}

}  // namespace
}  // namespace kelvarin::platform
