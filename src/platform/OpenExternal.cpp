// What may be opened with the system's default handler, checked the same way on every OS.
#include "platform/PlatformDetail.h"

#include <fmt/format.h>

namespace kelvarin::platform::detail {

namespace {

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

Result<ExternalTarget> check_external_target(std::string_view target) {
  auto refuse = [&](std::string_view why) { return Error(fmt::format("can't open \"{}\": {}", target, why)); };
  if (target.empty()) return refuse("nothing given");
  for (unsigned char c : target)
    if (c < 0x20 || c == 0x7f) return refuse("control character");

  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (!starts_with_nocase(target, scheme)) continue;
    auto rest = target.substr(scheme.size());
    if (rest.empty() || rest.front() == '/' || rest.find(' ') != std::string_view::npos)
      return refuse("not a valid link");
    ExternalTarget t;
    t.is_link = true;
    t.link = std::string(target);
    return t;
  }
  // Anything else with a scheme (file:, javascript:, ms-settings:, ...) is refused; so are relative
  // paths, which would depend on the current folder.
  fs::path p = path_from_utf8(target);
  if (!p.is_absolute()) return refuse("only web links and local files can be opened");
  std::error_code ec;
  if (!fs::exists(p, ec)) return refuse("no such file or folder");
  ExternalTarget t;
  t.path = p;
  return t;
}

}  // namespace kelvarin::platform::detail
