#pragma once
// Splitting text into views of itself.

#include <string_view>
#include <vector>

namespace kelvarin {

// The pieces of `text` between any of the `separators` characters, empty pieces included: "a,,b" with ","
// gives "a", "", "b", and an empty text gives one empty piece. The views point into `text`.
inline std::vector<std::string_view> split_any(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    size_t at = text.find_first_of(separators, start);
    if (at == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace kelvarin
