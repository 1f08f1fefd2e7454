#pragma once
// Counts and durations as the platform shows them, read and written.
//
// Thread safety: pure functions; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// The number at the start of a count display text ("1.2M views", "1 234 567 vues", "1,2 Mio.
// Aufrufe", "12.345 Aufrufe"), white space ignored. A K, M or B right after the number (any case)
// scales it, and so do the short-count words of the other content languages standing after it as a
// word of their own ("тыс", "тис", "мың", "min"; "млн", "mln", "Mn", "Mio"; "млрд", "mlrd", "Mrd",
// "Md", "Mr") and the East Asian "万", "萬", "億", "亿" (and Korean "천", "만", "억"). A "," or "." followed by exactly three digits groups thousands; followed by one, two
// or more than three digits it is the decimal point ("1,2 M" is 1,200,000). Rounded half away from
// zero, saturating at the largest count. Absent when the text does not begin with a number or the
// separators make no sense ("1.2.3").
std::optional<uint64_t> parse_count_text(std::string_view text);

// Seconds of a clock text: "1:02:03" is 3,723, "12:34" is 754, "45" is 45. Parts may carry white
// space around them and a single leading "+"; anything else (an empty part, a sign, a letter, an
// overflow) gives absent.
std::optional<uint64_t> parse_duration_text(std::string_view text);

// The short count of cards and pages: 999, 1K, 1.5K, 12.3K, 123K, 1000K, 1M, 2.5B.
std::string format_compact_count_kmb(uint64_t count);

// `value` with one decimal below 100 (".0" dropped) and none from 100 on, then `suffix`.
std::string format_scaled_count(double value, std::string_view suffix);

}  // namespace kelvarin
