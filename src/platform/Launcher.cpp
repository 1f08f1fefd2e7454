// The text forms behind the link-scheme registration and the shortcut icons, shared by every OS.
#include "platform/Launcher.h"

#include "core/Text.h"
#include "core/Utf8.h"
#include "platform/Platform.h"

#include <fmt/format.h>

#include <cctype>
#include <vector>

namespace kelvarin::platform {

namespace {

// The views point into the caller's text, which must outlive them. A final newline adds no empty
// line: "a\n" gives one line, "a\n\n" gives "a" and an empty one.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t eol = text.find('\n');
    lines.push_back(text.substr(0, eol));
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
  }
  return lines;
}

bool is_group_header(std::string_view line) {
  line = trim_ascii(line);
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// The key of a "key=value" line, or nothing for comments, blank lines and headers.
std::optional<std::string_view> key_of(std::string_view line) {
  line = trim_ascii(line);
  if (line.empty() || line.front() == '#' || line.front() == '[') return std::nullopt;
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return trim_ascii(line.substr(0, eq));
}

}  // namespace

// Two layers of escaping in the reverse order of reading: a reader undoes the string escapes
// first, then the quoting. So `a$b` becomes `"a\$b"` in the first step and `"a\\$b"` in the
// second. A `%` alone doesn't cause quoting: `50%` comes out as `50%%`.
Result<std::string> desktop_exec_arg(std::string_view arg) {
  if (!is_valid_utf8(arg)) return Error("launcher: the path is not UTF-8 text");
  // Unsigned, because as signed chars the bytes of non-ASCII letters would be negative and be
  // refused as control characters.
  for (unsigned char c : arg)
    if (c < 0x20 || c == 0x7F) return Error("launcher: the path holds a control character");
  // An argument with a reserved character is quoted, and inside the quotes `"`, `` ` ``, `$` and `\`
  // take a backslash. Others stay bare, which simple readers of the line (xdg-mime) also understand.
  std::string quoted;
  // An empty argument needs its quotes, or it would vanish from the command line.
  if (arg.empty() || arg.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string_view::npos) {
    quoted = "\"";
    for (char c : arg) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
      quoted.push_back(c);
    }
    quoted.push_back('"');
  } else {
    quoted = arg;
  }
  // Then field codes (a literal % is %%), then the string escapes of every value (\ is \\).
  std::string out;
  for (char c : quoted) {
    if (c == '%') out.push_back('%');
    if (c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

Result<std::string> desktop_launcher_text(const fs::path& exe, std::string_view icon_name) {
  KEL_TRY(std::string exec, desktop_exec_arg(path_to_utf8(exe)));
  // The name goes into the text unescaped, so a line break in it could add keys of its own to the
  // launcher.
  for (char c : icon_name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
      return Error(fmt::format("launcher: not an icon name: {}", icon_name));
  // The `%u` is added after the escaping, so it stays a field code and isn't doubled.
  return fmt::format(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Kelvarin\n"
      "Exec={} %u\n"
      "Icon={}\n"
      "Terminal=false\n"
      "Categories=AudioVideo;Video;Network;\n"
      "MimeType=x-scheme-handler/kelvarin;\n"
      "StartupWMClass=kelvarin\n",
      exec, icon_name);
}

std::optional<std::string> desktop_entry_value(std::string_view text, std::string_view key) {
  bool in_entry = false;
  for (std::string_view line : lines_of(text)) {
    if (is_group_header(line)) {
      in_entry = trim_ascii(line) == "[Desktop Entry]";
      continue;
    }
    // Lines without a key give nullopt, which differs from every key, so past this line an `=` is
    // certain. The value is cut at the first one: `Exec=a --x=1` gives `a --x=1`.
    if (!in_entry || key_of(line) != key) continue;
    line = trim_ascii(line);
    return std::string(trim_ascii(line.substr(line.find('=') + 1)));
  }
  return std::nullopt;
}

std::string with_default_application(std::string_view mimeapps, std::string_view mime_type,
                                     std::string_view desktop_id) {
  const std::string entry = fmt::format("{}={}", mime_type, desktop_id);
  std::vector<std::string> out;
  bool in_defaults = false, seen_group = false, written = false;
  size_t group_end = 0;  // where a missing entry goes: after the group's last key line
  for (std::string_view line : lines_of(mimeapps)) {
    if (is_group_header(line)) {
      in_defaults = trim_ascii(line) == "[Default Applications]";
      if (in_defaults && !seen_group) {
        seen_group = true;
        // The header isn't in `out` yet, hence the +1: the index just behind it, which serves a
        // group without keys.
        group_end = out.size() + 1;
      }
      out.emplace_back(line);
      continue;
    }
    // The same key in another group is no default and is copied unchanged.
    if (in_defaults && key_of(line) == mime_type) {
      if (!written) out.push_back(entry);  // later duplicates of the key are dropped
      written = true;
      group_end = out.size();
      continue;
    }
    out.emplace_back(line);
    // Blank lines and comments don't move the mark, so a new entry lands before the blank line
    // that parts this group from the next. With a header, `a=b`, a blank line and `[X]`, the mark
    // goes from 1 to 2 and the entry is inserted ahead of the blank.
    if (in_defaults && key_of(line)) group_end = out.size();
  }
  if (!written) {
    if (seen_group) {
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(group_end), entry);
    } else {
      // Parts the new group from what precedes it by one blank line, unless the text is empty or
      // already ends in one.
      if (!out.empty() && !trim_ascii(out.back()).empty()) out.emplace_back();
      out.emplace_back("[Default Applications]");
      out.push_back(entry);
    }
  }
  std::string text;
  for (const auto& line : out) text.append(line).push_back('\n');
  return text;
}

std::string shortcut_icon_script(int icon_id) {
  // Doubled braces are fmt's escape for single ones. The minus before the number makes Windows
  // take it as a resource id, not a position: id 5 gives `,-5`.
  return fmt::format(
      "$exe = $env:{}\n"
      "$shell = New-Object -ComObject WScript.Shell\n"
      "$dirs = @([Environment]::GetFolderPath('Desktop'), [Environment]::GetFolderPath('Programs'), "
      "(Join-Path $env:APPDATA 'Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar'))\n"
      "foreach ($d in $dirs) {{\n"
      "  if (-not (Test-Path $d)) {{ continue }}\n"
      "  Get-ChildItem -Path $d -Filter *.lnk -Recurse -Depth 1 -ErrorAction SilentlyContinue | ForEach-Object {{\n"
      "    $l = $shell.CreateShortcut($_.FullName)\n"
      "    if ($l.TargetPath -ieq $exe) {{ $l.IconLocation = \"$exe,-{}\"; $l.Save() }}\n"
      "  }}\n"
      "}}",
      kShortcutExeVariable, icon_id);
}

}  // namespace kelvarin::platform
