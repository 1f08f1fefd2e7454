#pragma once

// The seven Explore categories, in the order of the sidebar, the routes and the Home page's chips:
// their English label (shown through tr), sidebar icon and the channel whose browse page lists them.

#include <array>
#include <string_view>

namespace kelvarin::ui {

struct ExploreCategory {
  std::string_view label;
  std::string_view icon;
  std::string_view channel_id;
};

inline constexpr std::array<ExploreCategory, 7> kExploreCategories = {{
    {"Music", "music", "UC-9-kyTW8ZkZNDHQJ6FgpwQ"},
    {"Gaming", "gamepad-2", "UCOpNcN46UbXVtpKMrmU4Abg"},
    {"News", "newspaper", "UCYfdidRxbB8Qhf0Nx7ioOYw"},
    {"Sports", "trophy", "UCEgdi0XIXXZ-qJOFPf4JSKw"},
    {"Live", "radio", "UC4R8DWoMoI7CAwX8_LjQHig"},
    {"Fashion & Beauty", "shirt", "UCrpQ4p1Ql_hG8rKXIKM1MOQ"},
    {"Learning", "lightbulb", "UCtFRv9O2AHqOZjjynzrv-xg"},
}};

}  // namespace kelvarin::ui
