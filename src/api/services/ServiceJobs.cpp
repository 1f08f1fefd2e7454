#include "api/services/ServiceJobs.h"

#include <utility>

#include "api/services/Suggestions.h"
#include "core/Worker.h"

namespace kelvarin {

std::vector<std::string> suggestions_job(std::string text, std::string language, std::string region) {
  auto suggestions = fetch_search_suggestions(text, language, region);
  if (!suggestions.ok()) return {};
  return std::move(*suggestions);
}

std::optional<Branding> branding_job(std::string video_id) { return fetch_branding(video_id).branding; }

Result<DislikeVotes> dislike_votes_job(std::string video_id) { return fetch_votes(video_id); }

// Makes the same request as dislike_votes_job but drops the error, so the caller cannot tell why
// the counts are absent.
std::optional<DislikeVotes> dislike_votes_optional_job(std::string video_id) {
  auto votes = fetch_votes(video_id);
  if (!votes.ok()) return std::nullopt;
  return *votes;
}

std::vector<SkipSegment> skip_segments_job(std::string video_id, std::string server, const SbActionMap& actions) {
  std::vector<std::string> categories;
  for (const auto& [category, action] : actions) {
    if (action != "off") categories.push_back(category);
  }
  auto segments = fetch_skip_segments(video_id, server, categories);
  if (!segments.ok()) return {};
  return std::move(*segments);
}

Status sponsorblock_vote_job(std::string server, std::string uuid, std::string user_id, uint8_t vote_type) {
  return sponsorblock_vote(server, uuid, user_id, vote_type);
}

Result<SponsorBlockUserInfo> sponsorblock_user_job(std::string server, std::string user_id) {
  return sponsorblock_user_info(server, user_id);
}

void sponsorblock_viewed_job(std::string server, std::string uuid) {
  // When no thread can be had the ping is dropped: it is only a courtesy to the segment's author.
  (void)thread_worker().try_run(
      [server = std::move(server), uuid = std::move(uuid)] { sponsorblock_report_viewed(server, uuid); });
}

}  // namespace kelvarin
