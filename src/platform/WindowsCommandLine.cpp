// Windows command lines. A Windows program receives one string and its C runtime splits it into
// arguments; these functions build the string that splits back into exactly the given vector.
// Pure text work, so it lives outside win32/ and is tested on every OS.
#include "platform/Platform.h"

namespace kelvarin::platform {

std::string quote_windows_arg(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(arg);
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Backslashes before a quote are escapes: double them, then escape the quote itself.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  // Backslashes before the closing quote would escape it: double them.
  out.append(backslashes * 2, '\\');
  out.push_back('"');
  return out;
}

std::string windows_command_line(std::string_view program, const std::vector<std::string>& args) {
  // The first word is read up to the next quote with backslashes taken literally, and a Windows
  // path cannot hold a quote, so plain quotes around it always read back.
  std::string line = "\"";
  line.append(program);
  line.push_back('"');
  for (const auto& a : args) {
    line.push_back(' ');
    line += quote_windows_arg(a);
  }
  return line;
}

}  // namespace kelvarin::platform
