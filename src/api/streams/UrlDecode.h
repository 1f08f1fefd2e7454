#pragma once
// Percent-decoding of an address or query component.
//
// Thread safety: pure.

#include <string>
#include <string_view>

namespace kelvarin {

// "+" becomes a space and "%XY" (two hexadecimal digits, either case) the byte XY; any other "%"
// stays literal. The bytes are then read as UTF-8, ill-formed sequences becoming U+FFFD.
std::string url_decode(std::string_view text);

}  // namespace kelvarin
