#pragma once
// The letter an avatar without an image shows: the first character of the name in upper case.
//
// Thread safety: pure function.

#include <string>
#include <string_view>

namespace kelvarin::ui {

// The name's first user-perceived character (a whole grapheme: an emoji with its skin tone, a letter
// with its accents) in upper case with the full mapping ("ß" gives "SS"). A leading "@" is skipped,
// as comment authors and channels go by handles such as "@someone"; "?" when nothing is left.
std::string avatar_initial(std::string_view name);

}  // namespace kelvarin::ui
