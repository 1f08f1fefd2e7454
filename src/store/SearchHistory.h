#pragma once
// The searches the user ran, on the process-wide store. Recording obeys the search-history
// setting; matching, removing and clearing do not. Any thread, the UI thread included. A failed
// write is logged once and returned.

#include "core/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// Stored searches beginning with `prefix`, most recent first, at most `limit`. ASCII letters match
// without case, "%" in the prefix is dropped and "_" matches any one character.
std::vector<std::string> match_search_history(std::string_view prefix, int64_t limit);
// Records a search (trimmed of Unicode white space) with the current time; a search made only of
// white space is not recorded.
Status add_search_history(std::string_view query);
// Records a search with the given time unless it is stored already; true when it was added.
Result<bool> add_search_history_if_absent(std::string_view query, int64_t at);
// Removes the search equal to `query` exactly.
Status remove_search_history(std::string_view query);
Status clear_search_history();

}  // namespace kelvarin
