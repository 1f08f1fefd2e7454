#pragma once
// The About section: the program's name and version, whether the video engine and yt-dlp are
// there, the update check's state with the one action that fits it, the switch for the check at
// start-up, and the releases page.
//
// Thread safety: pure functions of their input.

#include "downloads/Release.h"
#include "ui/pages/settings/SettingsSections.h"

#include <string>

namespace kelvarin::ui::prefs {

std::vector<Row> about_rows(const SectionInput& in);

// The Updates row's description for a state of the update check.
std::string update_status_text(const UpdateState& state);

}  // namespace kelvarin::ui::prefs
