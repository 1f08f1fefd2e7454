// What may be opened with the system's default handler, checked the same way on every OS.
#include "platform/PlatformDetail.h"

#include "core/Url.h"

#include <fmt/format.h>

namespace kelvarin::platform::detail {

Result<ExternalTarget> check_external_target(std::string_view target) {
  auto refuse = [&](std::string_view why) { return Error(fmt::format("can't open \"{}\": {}", target, why)); };
  if (target.empty()) return refuse("nothing given");
  for (unsigned char c : target)
    if (c < 0x20 || c == 0x7f) return refuse("control character");

  if (size_t scheme = http_scheme_length(target)) {
    auto rest = target.substr(scheme);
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
