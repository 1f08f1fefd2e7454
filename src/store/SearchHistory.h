#pragma once
// The searches the user ran, matched on the process-wide store for the callers that are not handed
// a Store (store/Store.h records, removes and clears them). Any thread, the UI thread included.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// Stored searches beginning with `prefix`, most recent first, at most `limit`. ASCII letters match
// without case, "%" in the prefix is dropped and "_" matches any one character.
std::vector<std::string> match_search_history(std::string_view prefix, int64_t limit);

}  // namespace kelvarin
