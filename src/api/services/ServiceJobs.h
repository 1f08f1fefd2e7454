#pragma once
// The job bodies through which pages, cards and the player run the community-service requests
// (SponsorBlock, DeArrow, Return YouTube Dislike, search suggestions) off the UI thread. Each job owns
// its inputs (passed by value), makes its one call and returns one result for the worker helper to
// hand back. Where a failure must not disturb the caller (suggestions, skip segments, the watch
// page's vote counts) it becomes an empty result; elsewhere the call's error is passed on unchanged.
//
// Threads: every job blocks and runs on its own worker thread, except sponsorblock_viewed_job, which
// starts its own detached thread and returns at once.

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/services/DeArrow.h"
#include "api/services/Dislikes.h"
#include "api/services/SponsorBlock.h"
#include "core/Result.h"
#include "settings/SettingsValues.h"

namespace kelvarin {

struct Settings;

// The search box's completions of the typed text in this language and region; an empty list when
// the services fail.
std::vector<std::string> suggestions_job(std::string text, std::string language, std::string region);

// The same in a snapshot's language and region. A template, so that only its callers read the
// record's fields (settings/Settings.h).
template <std::same_as<Settings> Record>
std::vector<std::string> suggestions_job(std::string text, const Record& settings) {
  return suggestions_job(std::move(text), settings.language, settings.region);
}

// A card's DeArrow lookup: the video's branding, or none (nothing known, or the lookup failed). Goes
// through the process-wide branding cache.
std::optional<Branding> branding_job(std::string video_id);

// Like, dislike and view counts: the Shorts page shows the error, the watch page goes on without them.
Result<DislikeVotes> dislike_votes_job(std::string video_id);
std::optional<DislikeVotes> dislike_votes_optional_job(std::string video_id);

// The player's skip segments in the categories whose action is not "off", from `server`. An empty
// list when every category is off (no request) or the call fails, so playback goes on without
// skipping.
std::vector<SkipSegment> skip_segments_job(std::string video_id, std::string server, const SbActionMap& actions);

// A vote on a segment (1 up, 0 down), and a user's statistics; errors as the calls give them.
Status sponsorblock_vote_job(std::string server, std::string uuid, std::string user_id, uint8_t vote_type);
Result<SponsorBlockUserInfo> sponsorblock_user_job(std::string server, std::string user_id);

// Tells the server, on a detached thread nobody waits for, that a segment was skipped. Returns at once;
// when no thread can be started the ping is dropped.
void sponsorblock_viewed_job(std::string server, std::string uuid);

}  // namespace kelvarin
