// The user's folders on POSIX systems: the XDG base directories for configuration and data and the
// xdg-user-dirs file (user-dirs.dirs) for downloads, documents and pictures.
#include "platform/Platform.h"

#include <fmt/format.h>

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace kelvarin::platform {

namespace {

// A path from the environment counts only when absolute, as the XDG rules say.
std::optional<fs::path> absolute_env(const char* name) {
  const char* v = std::getenv(name);
  // An empty value fails here too, as its first character is the terminator, so it counts as
  // unset.
  if (v == nullptr || v[0] != '/') return std::nullopt;
  return fs::path(v);
}

// HOME wins over the account database, which is asked only when HOME is unset or not absolute.
Result<fs::path> home_dir() {
  if (auto home = absolute_env("HOME")) return *home;
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::string buf(16384, '\0');
  // getpwuid_r returns 0 even when the user has no entry, so found must be checked as well. pw_dir
  // points into buf; the returned path copies it before buf goes away.
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return fs::path(found->pw_dir);
  return Error("no home folder: HOME is not set");
}

fs::path config_home(const fs::path& home) {
  if (auto dir = absolute_env("XDG_CONFIG_HOME")) return *dir;
  return home / ".config";
}

// The size check keeps the root: "/data//" becomes "/data", while "/" stays "/".
fs::path strip_trailing_slashes(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return fs::path(p);
}

// The value of `key` in user-dirs.dirs: lines of KEY="$HOME/sub" or KEY="/absolute", with
// backslash escapes inside the quotes. The last assignment wins; malformed lines are skipped.
std::optional<fs::path> user_dir(const fs::path& config, std::string_view key, const fs::path& home) {
  // A file that is absent, unreadable or above 1 MiB counts as having no entry, and the caller
  // uses its fallback.
  auto text = read_file(config / "user-dirs.dirs", 1 << 20);
  if (!text.ok()) return std::nullopt;
  std::optional<fs::path> found;
  std::string_view rest = *text;
  while (!rest.empty()) {
    size_t eol = rest.find('\n');
    std::string_view line = rest.substr(0, eol);
    // rest moves on before the line is parsed, so every continue below goes to the next line. A
    // last line without a newline leaves rest empty and ends the loop.
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);

    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // Comment lines drop out here. A longer name that begins with key passes, but fails at the
    // test for '=' below.
    if (line.substr(0, key.size()) != key) continue;
    line.remove_prefix(key.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() != '=') continue;
    line.remove_prefix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() != '"') continue;
    line.remove_prefix(1);

    std::string value;
    bool relative_to_home = false;
    // The character after $HOME must end the name, so "$HOMEDIR/x" is not taken for the home
    // folder.
    if (line.substr(0, 5) == "$HOME" && (line.size() == 5 || line[5] == '/' || line[5] == '"')) {
      relative_to_home = true;
      line.remove_prefix(5);
    } else if (line.empty() || line.front() != '/') {
      continue;
    }
    bool closed = false;
    for (size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      if (c == '"') {
        closed = true;
        break;
      }
      // An escaped character is taken literally, so \" adds a quote instead of ending the value:
      // /a\"b" gives /a"b.
      if (c == '\\' && i + 1 < line.size()) c = line[++i];
      value.push_back(c);
    }
    // A line without its closing quote leaves found alone, so an earlier good assignment still
    // counts.
    if (!closed) continue;
    if (relative_to_home) {
      std::string base = home.string();
      // With home /home/u, "$HOME/Music/" gives /home/u/Music, and "$HOME" or "$HOME/" gives
      // /home/u itself.
      found = strip_trailing_slashes(value.empty() || value == "/" ? base : base + value);
    } else {
      found = strip_trailing_slashes(value);
    }
  }
  return found;
}

}  // namespace

// The home folder is resolved first, so without one every kind fails, even where an XDG variable
// alone would answer. The folder returned is neither created nor checked for existence.
Result<fs::path> known_folder(KnownFolder folder) {
  KEL_TRY(fs::path home, home_dir());
  fs::path config = config_home(home);
  auto from_user_dirs = [&](std::string_view key, const char* fallback) {
    if (auto dir = user_dir(config, key, home)) return *dir;
    return home / fallback;
  };
  switch (folder) {
    case KnownFolder::RoamingAppData: return config;
    case KnownFolder::LocalAppData:
      if (auto dir = absolute_env("XDG_DATA_HOME")) return *dir;
      return home / ".local" / "share";
    case KnownFolder::Downloads: return from_user_dirs("XDG_DOWNLOAD_DIR", "Downloads");
    case KnownFolder::Documents: return from_user_dirs("XDG_DOCUMENTS_DIR", "Documents");
    case KnownFolder::Pictures: return from_user_dirs("XDG_PICTURES_DIR", "Pictures");
  }
  // Reached only by a value outside the enumerators above.
  return Error("unknown folder kind");
}

}  // namespace kelvarin::platform
