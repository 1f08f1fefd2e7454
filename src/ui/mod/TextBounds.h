#pragma once
// The bound on what one line of outside text lays out: a title, a name, a count line. Text from
// answers can be of any length and shape (a megabyte of title, runs of joiners, thousands of
// combining marks on one letter), and a text element shapes the whole of its text however little of
// it shows. Such texts are cut to kShownLineLimit characters (Unicode scalar values, never inside
// one) with an ellipsis before they reach a view; longer texts (descriptions, comments) go through
// their previews.
//
// Thread safety: pure functions.

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvarin::ui {

inline constexpr size_t kShownLineLimit = 300;

// The text as a view may lay it out: whole when it has at most `limit` characters, else its first
// `limit` characters, trailing white space removed, and "…".
std::string bounded_line(std::string_view text, size_t limit = kShownLineLimit);

// bounded_line as a QString.
QString shown_line(std::string_view text, size_t limit = kShownLineLimit);

}  // namespace kelvarin::ui
