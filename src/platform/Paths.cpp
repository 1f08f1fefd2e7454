// Paths as UTF-8 text, the same on every OS.
#include "platform/Platform.h"

#include "core/Text.h"
#include "core/Utf8.h"

namespace kelvarin::platform {

fs::path path_from_utf8(std::string_view text) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

#ifdef _WIN32

std::string path_to_utf8(const fs::path& path) {
  // Converted by hand: the library's conversion throws on an unpaired surrogate.
  const std::wstring& w = path.native();
  std::string out;
  out.reserve(w.size());
  for (size_t i = 0; i < w.size(); ++i) {
    uint32_t c = static_cast<uint16_t>(w[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint16_t>(w[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    append_utf8(out, static_cast<char32_t>(c));
  }
  return out;
}

#else

std::string path_to_utf8(const fs::path& path) { return utf8_lossy(path.native()); }

#endif

std::optional<fs::path> find_program_on_path(std::string_view name) {
  const std::optional<std::string> path = environment_variable("PATH");
  if (!path) return std::nullopt;
  const char separator = kWindows ? ';' : ':';
  fs::path file = path_from_utf8(name);
  if (kWindows && !file.has_extension()) file += ".exe";
  std::string_view rest = *path;
  for (;;) {
    const size_t cut = rest.find(separator);
    std::string_view dir = rest.substr(0, cut);
    if (kWindows && dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
    // Only absolute folders: an empty entry, "." or any other relative one names the current
    // folder, where whoever controls it could plant a program of that name.
    const fs::path folder = path_from_utf8(dir);
    if (!dir.empty() && folder.is_absolute()) {
      fs::path candidate = folder / file;
      if (is_executable_file(candidate)) return candidate;
    }
    if (cut == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(cut + 1);
  }
}

bool is_bare_program_name(const fs::path& program) {
  return !program.empty() && !program.has_parent_path() && !program.has_root_path();
}

}  // namespace kelvarin::platform
