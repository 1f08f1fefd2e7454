#pragma once
// The bound on what one line of outside text lays out: a title, a name, a count line. Text from
// answers can be of any length and shape (a megabyte of title, runs of joiners, thousands of
// combining marks on one letter), and a text element shapes the whole of its text however little of
// it shows. Such texts are cut to kShownLineLimit characters (Unicode scalar values, never inside
// one) with an ellipsis before they reach a view; longer texts (descriptions, comments) go through
// their previews. A character keeps at most kMarksPerCharacter combining marks in what a view
// shows: a letter under thousands of them draws a column of marks over whatever lies above it.
//
// Thread safety: pure functions.

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvarin::ui {

inline constexpr size_t kShownLineLimit = 300;

// The text as a view may lay it out: whole when it has at most `limit` characters, else its first
// `limit` characters, trailing white space removed, and "…"; marks capped as capped_marks does.
std::string bounded_line(std::string_view text, size_t limit = kShownLineLimit);

// The text with at most `per_character` combining marks after each character (the first ones; the
// rest left out). Accents, keycaps and the stacked vowels of Vietnamese or Hebrew stay whole.
inline constexpr size_t kMarksPerCharacter = 8;
std::string capped_marks(std::string_view text, size_t per_character = kMarksPerCharacter);

// bounded_line as a QString.
QString shown_line(std::string_view text, size_t limit = kShownLineLimit);

}  // namespace kelvarin::ui
