#pragma once
// The Content filters section: the switches that hide kinds of videos and parts of pages, the
// blocked keywords (added in the page's keyword input, removed by clicking their chip) and the
// channels blocked from menus elsewhere, each with "Unblock". The chips and the channel list are
// drawn whatever a search matches; the rows above them take part in it.
//
// Thread safety: pure functions of their input; the edits run inside a settings update.

#include "ui/pages/settings/SettingsSections.h"

#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::ui::prefs {

std::vector<Row> filters_rows(const SectionInput& in);

// The keyword input's name among the page's inputs, and its width.
inline constexpr std::string_view kKeywordInput = "keyword";

// What the keyword list becomes when `typed` is added: trimmed, appended unless an equal entry (byte
// for byte) is there; an empty or blank text adds nothing (false).
bool add_keyword(std::vector<std::string>& keywords, std::string_view typed);

}  // namespace kelvarin::ui::prefs
