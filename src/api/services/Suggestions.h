#pragma once
// Completions for the text typed into the search box. YouTube's own suggestion service is asked
// first; when it gives nothing usable, a general suggestion service is asked instead.
//
// Threads: blocks on the network; run on a worker thread. No shared state; a newer call may finish
// before an older one.

#include "core/Result.h"
#include "model/JsonFwd.h"

#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The suggestions for `text` in the content language (hl) and region (gl) given, as the services
// give them (no limit, no trimming, duplicates kept). A failure of the first service only leads to
// the second; the second's failure is returned as the HTTP layer's error, and an answer of an
// unexpected shape gives an empty list.
Result<std::vector<std::string>> fetch_search_suggestions(std::string_view text, std::string_view hl,
                                                          std::string_view gl);

// For each element of an array: a text as it is, or the first element of a non-empty array when that
// is a text; other elements are skipped.
std::vector<std::string> collect_first_strings(JsonView array);

// The elements of an array that are texts, in order.
std::vector<std::string> collect_json_strings(JsonView array);

}  // namespace kelvarin
