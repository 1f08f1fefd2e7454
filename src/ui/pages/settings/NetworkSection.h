#pragma once
// The Backend & network section: which playback client gets the streams (picking one empties the
// resolved-stream cache), where yt-dlp is (with the version the page's detection found), IPv4 only,
// the proxy, and "Update yt-dlp", which runs yt-dlp's own updater off the interface thread.
//
// Thread safety: a pure function of its input.

#include "ui/pages/settings/SettingsSections.h"

#include <string>
#include <string_view>

namespace kelvarin::ui::prefs {

std::vector<Row> network_rows(const SectionInput& in);

// The path row's description: the detected version, or how to get yt-dlp.
std::string ytdlp_path_description(const std::optional<std::string>& version);
// The toast after "Update yt-dlp": the updater's last line as it is, or "yt-dlp not found".
std::string ytdlp_update_toast(const std::optional<std::string>& outcome);

}  // namespace kelvarin::ui::prefs
