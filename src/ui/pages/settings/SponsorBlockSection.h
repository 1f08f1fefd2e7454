#pragma once
// The SponsorBlock & DeArrow section, on three cards: the user's statistics (while a private ID is
// stored), the SponsorBlock settings with the private ID and one action dropdown per category, and
// the DeArrow and Return YouTube Dislike switches. Every row shows whether SponsorBlock is on or off.
//
// Thread safety: pure functions of their input.

#include "ui/pages/settings/SettingsSections.h"
#include "ui/pages/settings/SponsorBlockStats.h"

namespace kelvarin::ui::prefs {

std::vector<Row> sponsorblock_rows(const SectionInput& in);

// The statistics card as it shows `stats`.
StatsCard stats_card(const SbStats& stats, std::function<void()> refresh);

}  // namespace kelvarin::ui::prefs
