#pragma once
// The age texts the platform shows ("3 days ago", "vor 2 Stunden", "il y a 5 jours", "3日前",
// "2 həftə əvvəl") turned into Unix times, whatever the content language.
//
// Thread safety: pure apart from reading the clock; any thread.

#include "core/Clock.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvarin {

// The time `text` says the item was published: the clock's current Unix second minus the age.
// Absent for texts that are counts ("1.2M views"), carry no ASCII number, have a decimal number
// ("1.5 years ago"), or whose unit word is not known; also when the age does not fit 64 bits.
std::optional<int64_t> parse_relative_published(std::string_view text, const Clock& clock = system_clock());

}  // namespace kelvarin
