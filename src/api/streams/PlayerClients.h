#pragma once
// The InnerTube player requests, made as the Android VR, iOS and visionOS apps, and the web
// visitor id they send along. The iOS and visionOS answers point at an HLS master playlist, which
// hls_player_request reads into the set's formats.
//
// Threads: every request blocks on the network and runs on a worker thread; any number may run at
// once. The visitor caches have a lock each, held only to copy or store.

#include "api/innertube/InnerTube.h"
#include "api/streams/StreamSet.h"
#include "core/Clock.h"
#include "core/Result.h"
#include "model/JsonView.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

namespace kelvarin {

// An InnerTube client identity of the HLS path.
struct ClientIdentity {
  nlohmann::ordered_json client;      // clientName, clientVersion, deviceMake, deviceModel, osName, osVersion
  const char* label;                  // leads the identity's error texts ("iOS", "visionOS")
  const char* source;                 // StreamSet::source of its sets
  const char* client_name_number;     // X-YouTube-Client-Name
  const char* client_version;         // X-YouTube-Client-Version
  const char* user_agent;             // User-Agent header and the userAgent member
  bool fetch_visitor;                 // one request with a fresh visitor id (else the iOS retry scheme)
};

const ClientIdentity& ios_identity();
const ClientIdentity& visionos_identity();

// The web visitor id, fetched once and kept for six hours. Only a successful fetch is kept.
class VisitorDataCache {
 public:
  static constexpr std::chrono::seconds kFreshFor{21'600};
  explicit VisitorDataCache(const Clock& clock = system_clock()) : m_clock(clock) {}
  // The cached id while fresh, else a new one from the visitor-id endpoint; none when that fails.
  std::optional<std::string> get();

 private:
  const Clock& m_clock;
  std::mutex m_mutex;
  std::optional<std::pair<std::string, std::chrono::steady_clock::time_point>> m_entry;
};

// What the player clients keep between requests: the web visitor id, and the visitor data the iOS
// path last learned from an answer.
struct PlayerClientState {
  explicit PlayerClientState(const Clock& clock = system_clock()) : visitor_ids(clock) {}
  VisitorDataCache visitor_ids;
  std::mutex ios_mutex;
  std::string ios_visitor_data;
};

// The process-wide state (never destroyed).
PlayerClientState& player_client_state();

// The visitor id through the process-wide cache.
std::optional<std::string> fetch_visitor_data();

// One player request as an HLS identity, in the caller's language and region; the whole answer when
// its playability status is "OK", else "{label}: {reason}" (the status when there is no reason, "not
// playable" without either).
Result<JsonDocument> player_request(const ClientIdentity& identity, const std::string& video_id,
                                    const std::string& visitor_data, const ContentLocale& locale);

// The Android VR request: its answer parsed into a set with source "innertube". A playable answer
// without formats still gives a set. A refusal is the bare reason (or status, or "not playable").
Result<StreamSet> android_vr_player_request(const std::string& video_id, const ContentLocale& locale,
                                            PlayerClientState& state = player_client_state());

// The player request of an HLS identity, then its master playlist read into the formats (variants,
// and renditions when there are two or more); the set is marked is_hls. A playlist that cannot be
// fetched leaves the set without formats (still playable through its playlist address).
Result<StreamSet> hls_player_request(const std::string& video_id, const ClientIdentity& identity,
                                     const ContentLocale& locale, PlayerClientState& state = player_client_state());
Result<StreamSet> ios_player_request(const std::string& video_id, const ContentLocale& locale);
Result<StreamSet> visionos_player_request(const std::string& video_id, const ContentLocale& locale);

// The iOS client's master playlist address alone ("iOS: no HLS manifest" when it has none).
Result<std::string> ios_hls_manifest(const std::string& video_id, const ContentLocale& locale);

}  // namespace kelvarin
