#pragma once
// The program's version, as the updater, the about section and the shortcut upkeep name it.

#include <string_view>

namespace kelvarin {

inline constexpr std::string_view kAppVersion = "0.7.3-alpha";

}  // namespace kelvarin
