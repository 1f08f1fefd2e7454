#pragma once
// The program in the user's desktop: the kelvarin: link scheme and the icons of the user's shortcuts.
//
// Windows: the scheme is registered under HKCU\Software\Classes\kelvarin with the system's registry
// tool, and the shortcuts (.lnk files on the desktop, in the Start menu's programs and pinned to the
// taskbar, one folder level deep) are re-pointed at an icon resource of the executable by a
// PowerShell script. Both tools are started from the System32 folder by full path.
// Linux: a launcher, kelvarin.desktop under $XDG_DATA_HOME/applications, handles
// x-scheme-handler/kelvarin and is made its default in $XDG_CONFIG_HOME/mimeapps.list; its Icon= names
// the current icon, installed into the user's hicolor icon theme. Written in-process, no tools.
//
// Thread safety: the OS operations block (tools run, files are written) and are meant for one
// worker thread at a time; the text helpers are pure.

#include "core/Result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin::platform {

namespace fs = std::filesystem;

// The icon the shortcuts should show.
struct ShortcutIcon {
  int resource_id = 1;  // Windows: the executable's icon resource
  std::string name;     // Linux: the icon's name in the icon theme, e.g. "kelvarin-ff0033"
  std::string svg;      // Linux: its picture
};

// Registers kelvarin: for the current user so that opening such a link starts `exe` with the link
// as its first argument. Windows registers once and leaves an existing registration alone; Linux
// rewrites the launcher when it names another executable. Writes nothing when all is in place.
Status register_url_scheme(const fs::path& exe);

// Gives the user's shortcuts to `exe` the icon. Fails when the tool or a write failed.
Status update_shortcut_icons(const fs::path& exe, const ShortcutIcon& icon);

// ---------------------------------------------------------------------------------------------
// Text helpers, the same on every OS

// The launcher's text for `exe` and an icon name (letters, digits, "-", "_" and "." only).
Result<std::string> desktop_launcher_text(const fs::path& exe, std::string_view icon_name);

// One argument of a launcher's Exec= line: quoted when it holds a reserved character (a space, a
// quote, `$` and the like), with `"`, `` ` ``, `$` and `\` escaped inside the quotes; `%` doubled; and
// the string escapes of the file format applied on top (so a backslash in quotes is written as
// four). Fails for text that is not UTF-8 or holds control characters.
Result<std::string> desktop_exec_arg(std::string_view arg);

// The value of `key` in the [Desktop Entry] group of a launcher's text (string escapes not undone).
std::optional<std::string> desktop_entry_value(std::string_view text, std::string_view key);

// A mimeapps.list text with `desktop_id` as the default application for `mime_type` in its
// [Default Applications] group; every other line is kept as it was.
std::string with_default_application(std::string_view mimeapps, std::string_view mime_type,
                                     std::string_view desktop_id);

// The Windows shortcut script for an icon resource. It reads the executable's path from the
// environment variable kShortcutExeVariable, so no path is ever spliced into the script's text.
inline constexpr std::string_view kShortcutExeVariable = "KELVARIN_EXE";
std::string shortcut_icon_script(int icon_id);

}  // namespace kelvarin::platform
