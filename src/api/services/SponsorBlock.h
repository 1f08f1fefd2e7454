#pragma once
// The SponsorBlock client: a video's crowd-sourced segments (sponsor, intro, highlight ...), votes on a
// segment, the "segment viewed" ping and a user's contribution statistics, all on the server the user
// configured. Also the hash-prefix lookup key that DeArrow reuses.
//
// Segment lookups go by the first 4 hexadecimal digits of the id's SHA-256, so the server never learns
// which video is being watched; the answer covers every video sharing the prefix and only the asked
// one is kept.
//
// The private user id travels in the query of the vote and statistics requests, so their error texts
// name the request without its query.
//
// Threads: every request blocks and must run on a worker thread; none keeps shared state.

#include "core/Result.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// One segment of one video, as the server describes it.
struct SkipSegment {
  double start = 0;                   // seconds
  double end = 0;                     // seconds
  std::string category;               // "sponsor", "poi_highlight", ...; empty when the server gave none
  std::string action_type = "skip";   // "skip", "mute", "poi" or "full"
  std::string uuid;                   // the segment's id for votes and viewed pings; may be empty

  bool operator==(const SkipSegment&) const = default;
};

// A SponsorBlock user's statistics. The empty record (name empty, zeros, vip false) stands for a user
// the server does not know.
struct SponsorBlockUserInfo {
  std::string user_name;  // public name; empty when unset or when it is only the user id
  uint64_t segment_count = 0;
  uint64_t view_count = 0;  // skips of the user's segments by others
  double minutes_saved = 0;
  double reputation = 0;
  uint64_t warnings = 0;
  bool vip = false;

  bool operator==(const SponsorBlockUserInfo&) const = default;
};

// Lowercase hexadecimal of the first `count` bytes of a digest (all of it when it is shorter).
std::string hex_prefix(std::span<const uint8_t> digest, size_t count);

// The 4-character lookup key of a video id: the first 2 bytes of SHA-256 of its UTF-8 bytes in
// lowercase hexadecimal.
std::string hash_prefix(std::string_view video_id);

// The segments of a video in the given categories, ordered by start (segments with equal starts keep
// the server's order). No categories: an empty list without a request. A 404 and any answer that is
// not the expected array give an empty list; malformed entries are dropped one by one. Fails only on
// a transport failure (the HTTP layer's error). `server` may end in any number of "/".
Result<std::vector<SkipSegment>> fetch_skip_segments(std::string_view video_id, std::string_view server,
                                                     const std::vector<std::string>& categories);

// Votes on a segment: type 1 is up, 0 is down. A status above 399 fails with server_answered_error.
Status sponsorblock_vote(std::string_view server, std::string_view uuid, std::string_view user_id,
                         uint8_t vote_type);

// Tells the server a segment was skipped for the user. Never fails; the outcome is not looked at.
void sponsorblock_report_viewed(std::string_view server, std::string_view uuid);

// A user's statistics. 404 gives the empty record; another status above 399 fails with
// server_answered_error; a body that is not an object gives the empty record.
Result<SponsorBlockUserInfo> sponsorblock_user_info(std::string_view server, std::string_view user_id);

// "server answered {status}".
Error server_answered_error(uint16_t status);

}  // namespace kelvarin
