#pragma once
// Which caption track goes with a wanted language: the language-code rules, the four-step track
// search, and the guess of a video's spoken language from its title and description for the
// caption language "original". Also the code stored when the user picks a track.
//
// Thread safety: pure; any thread.

#include "api/streams/StreamSet.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::player {

// A code longer than 4 characters loses a trailing "-orig".
std::string_view strip_orig(std::string_view code);

// Whether a track's code matches a wanted one (ASCII case ignored, "-orig" stripped from both):
// equal; the track's code extends the wanted code by "-..."; or both share the wanted code's part
// before its first "-". An empty wanted code, or exactly "-orig", matches nothing.
bool lang_codes_match(std::string_view track, std::string_view wanted);

// Manual exact, manual matching, automatic exact, automatic matching: the first hit in list order.
std::optional<size_t> find_caption_track(const std::vector<CaptionTrack>& tracks, std::string_view wanted);

// The track for the captions_lang setting; "original" (any case) guesses the spoken language.
std::optional<size_t> find_caption_for_language(const StreamSet& set, std::string_view captions_lang);

// The words of a title or description as the language guess reads them: at most 180 pieces split
// at white space, ASCII-lower-cased, links and handles dropped, each followed by one space.
std::string normalize_language_text(std::string_view text);

// How strongly a normalised text suggests the two-letter language code (0 for other codes).
int language_text_score(std::string_view text, std::string_view code);

// The language to remember for a picked track: "-orig" stripped, cut at its first "-".
std::string caption_language_to_store(std::string_view track_code);

}  // namespace kelvarin::player
