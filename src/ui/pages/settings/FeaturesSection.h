#pragma once
// The Premium features section: what the program provides itself in place of YouTube Premium, one
// switch each, under an introduction (left out while a search is typed).
//
// Thread safety: a pure function of its input.

#include "ui/pages/settings/SettingsSections.h"

namespace kelvarin::ui::prefs {

std::vector<Row> features_rows(const SectionInput& in);

}  // namespace kelvarin::ui::prefs
