// The program in a freedesktop.org desktop: a launcher that handles kelvarin: links, made the
// scheme's default application, and its icon in the user's icon theme. Plain files, no tools.
#include "platform/Launcher.h"
#include "platform/Platform.h"

namespace kelvarin::platform {

namespace {

constexpr std::string_view kLauncherName = "kelvarin.desktop";
constexpr std::string_view kSchemeType = "x-scheme-handler/kelvarin";
constexpr std::string_view kDefaultIcon = "kelvarin";

// Writes the file only when its content differs, creating its folder.
Status write_if_changed(const fs::path& file, std::string_view text) {
  if (auto old = read_file(file, 1 << 20); old && *old == text) return {};
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return Error("create " + path_to_utf8(file.parent_path()) + ": " + ec.message());
  return write_file_atomic(file, text);
}

Result<fs::path> launcher_path() {
  KEL_TRY(fs::path data, known_folder(KnownFolder::LocalAppData));
  return data / "applications" / kLauncherName;
}

Status write_launcher(const fs::path& exe, std::string_view icon_name) {
  KEL_TRY(fs::path launcher, launcher_path());
  KEL_TRY(std::string text, desktop_launcher_text(exe, icon_name));
  return write_if_changed(launcher, text);
}

}  // namespace

Status register_url_scheme(const fs::path& exe) {
  KEL_TRY(fs::path launcher, launcher_path());
  // The icon is the shortcut upkeep's; registration keeps whatever it set.
  std::string icon(kDefaultIcon);
  if (auto old = read_file(launcher, 1 << 20))
    if (auto named = desktop_entry_value(*old, "Icon"); named && !named->empty()) icon = *named;
  if (auto st = write_launcher(exe, icon); !st) {
    if (icon == kDefaultIcon) return st;
    KEL_TRY_STATUS(write_launcher(exe, kDefaultIcon));  // an unusable icon name in the old file
  }
  KEL_TRY(fs::path config, known_folder(KnownFolder::RoamingAppData));
  const fs::path mimeapps = config / "mimeapps.list";
  auto old = read_file(mimeapps, 1 << 20);
  return write_if_changed(mimeapps, with_default_application(old ? *old : "", kSchemeType, kLauncherName));
}

Status update_shortcut_icons(const fs::path& exe, const ShortcutIcon& icon) {
  KEL_TRY(fs::path data, known_folder(KnownFolder::LocalAppData));
  // Check the name before it becomes part of a path.
  KEL_TRY(std::string text, desktop_launcher_text(exe, icon.name));
  if (icon.name.empty() || icon.name.front() == '.') return Error("launcher: not an icon name: " + icon.name);
  KEL_TRY_STATUS(write_if_changed(data / "icons" / "hicolor" / "scalable" / "apps" / (icon.name + ".svg"), icon.svg));
  KEL_TRY(fs::path launcher, launcher_path());
  return write_if_changed(launcher, text);
}

}  // namespace kelvarin::platform
