#include "api/streams/PlayerClients.h"

#include "api/http/Http.h"
#include "api/streams/HlsPlaylist.h"
#include "api/streams/PlayerResponse.h"
#include "core/Endpoints.h"

namespace kelvarin {

namespace {

constexpr const char* kAndroidVrUserAgent =
    "com.google.android.apps.youtube.vr.oculus/1.65.10 (Linux; U; Android 12L; eureka-user Build/SQ3A.220605.009.A1) "
    "gzip";
constexpr const char* kIosUserAgent = "com.google.ios.youtube/20.10.4 (iPhone16,2; U; CPU iOS 18_3_2 like Mac OS X;)";
constexpr const char* kVisionOsUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 15_7_3) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/26.0 "
    "Safari/605.1.15";

nlohmann::ordered_json apple_client(const char* name, const char* version, const char* model, const char* os,
                                    const char* os_version) {
  nlohmann::ordered_json c;
  c["clientName"] = name;
  c["clientVersion"] = version;
  c["deviceMake"] = "Apple";
  c["deviceModel"] = model;
  c["osName"] = os;
  c["osVersion"] = os_version;
  return c;
}

std::string player_url() { return endpoints()->web_origin + "/youtubei/v1/player?prettyPrint=false"; }

// The refusal text of an answer that is not playable.
std::string refusal(JsonView answer) {
  if (auto reason = answer.at_pointer("/playabilityStatus/reason").string()) return std::string(*reason);
  if (auto status = answer.at_pointer("/playabilityStatus/status").string()) return std::string(*status);
  return "not playable";
}

bool playable(JsonView answer) { return answer.at_pointer("/playabilityStatus/status").string() == "OK"; }

Result<JsonDocument> post_player(nlohmann::ordered_json client, const std::string& video_id, HttpHeaders headers) {
  nlohmann::ordered_json body;
  body["videoId"] = video_id;
  body["contentCheckOk"] = true;
  body["racyCheckOk"] = true;
  body["context"]["client"] = std::move(client);
  return http_post_json(player_url(), std::move(body), headers);
}

}  // namespace

const ClientIdentity& ios_identity() {
  static const ClientIdentity* id = new ClientIdentity{
      apple_client("IOS", "20.10.4", "iPhone16,2", "iPhone", "18.3.2.22D82"), "iOS", kSourceIos, "5", "20.10.4",
      kIosUserAgent, false};
  return *id;
}

const ClientIdentity& visionos_identity() {
  static const ClientIdentity* id = new ClientIdentity{
      apple_client("VISIONOS", "1.02", "RealityDevice17,1", "visionOS", "26.5.23O471"), "visionOS", kSourceVisionos,
      "101", "1.02", kVisionOsUserAgent, true};
  return *id;
}

std::optional<std::string> VisitorDataCache::get() {
  {
    std::lock_guard lock(m_mutex);
    if (m_entry && m_clock.steady_now() - m_entry->second < kFreshFor) return m_entry->first;
  }
  nlohmann::ordered_json body;
  body["context"]["client"]["clientName"] = "WEB";
  body["context"]["client"]["clientVersion"] = "2.20251120.01.00";
  body["context"]["client"]["hl"] = "en";
  body["context"]["client"]["gl"] = "US";
  auto answer = http_post_json(endpoints()->web_origin + "/youtubei/v1/visitor_id?prettyPrint=false", std::move(body));
  if (!answer.ok()) return std::nullopt;
  auto visitor = answer->root().at_pointer("/responseContext/visitorData").string_copy();
  if (!visitor) return std::nullopt;
  std::lock_guard lock(m_mutex);
  m_entry.emplace(*visitor, m_clock.steady_now());
  return visitor;
}

PlayerClientState& player_client_state() {
  static PlayerClientState* state = new PlayerClientState();
  return *state;
}

std::optional<std::string> fetch_visitor_data() { return player_client_state().visitor_ids.get(); }

Result<JsonDocument> player_request(const ClientIdentity& identity, const std::string& video_id,
                                    const std::string& visitor_data, const ContentLocale& locale) {
  nlohmann::ordered_json client = identity.client;
  client["userAgent"] = identity.user_agent;
  client["hl"] = locale.hl;
  client["gl"] = locale.gl;
  if (!visitor_data.empty()) client["visitorData"] = visitor_data;
  HttpHeaders headers = {{"User-Agent", identity.user_agent},
                         {"X-YouTube-Client-Name", identity.client_name_number},
                         {"X-YouTube-Client-Version", identity.client_version},
                         {"Origin", endpoints()->web_origin}};
  if (!visitor_data.empty()) headers.emplace_back("X-Goog-Visitor-Id", visitor_data);
  KEL_TRY(JsonDocument answer, post_player(std::move(client), video_id, std::move(headers)));
  if (!playable(answer.root())) return Error::format("{}: {}", identity.label, refusal(answer.root()));
  return answer;
}

Result<StreamSet> android_vr_player_request(const std::string& video_id, const ContentLocale& locale,
                                            PlayerClientState& state) {
  std::string visitor = state.visitor_ids.get().value_or("");
  nlohmann::ordered_json client;
  client["clientName"] = "ANDROID_VR";
  client["clientVersion"] = "1.65.10";
  client["deviceMake"] = "Oculus";
  client["deviceModel"] = "Quest 3";
  client["androidSdkVersion"] = 32;
  client["osName"] = "Android";
  client["osVersion"] = "12L";
  client["hl"] = locale.hl;
  client["gl"] = locale.gl;
  client["visitorData"] = visitor;
  HttpHeaders headers = {{"User-Agent", kAndroidVrUserAgent},
                         {"X-YouTube-Client-Name", "28"},
                         {"X-YouTube-Client-Version", "1.65.10"},
                         {"X-Goog-Visitor-Id", visitor}};
  KEL_TRY(JsonDocument answer, post_player(std::move(client), video_id, std::move(headers)));
  if (!playable(answer.root())) return Error(refusal(answer.root()));
  StreamSet set = parse_player_response(answer.root());
  set.source = kSourceInnertube;
  return set;
}

Result<StreamSet> hls_player_request(const std::string& video_id, const ClientIdentity& identity,
                                     const ContentLocale& locale, PlayerClientState& state) {
  std::optional<JsonDocument> answer;
  if (identity.fetch_visitor) {
    KEL_TRY(JsonDocument doc, player_request(identity, video_id, state.visitor_ids.get().value_or(""), locale));
    answer = std::move(doc);
  } else {
    // Alternate the visitor data learned from an earlier answer with none at all; a cached text that
    // fails twice is dropped.
    for (int attempt = 0; attempt < 5; ++attempt) {
      std::string cached;
      {
        std::lock_guard lock(state.ios_mutex);
        cached = state.ios_visitor_data;
      }
      bool send_cached = (attempt % 2 == 0) && !cached.empty();
      std::string visitor = send_cached ? cached : std::string();
      KEL_TRY(JsonDocument doc, player_request(identity, video_id, visitor, locale));
      if (doc.root().at_pointer("/streamingData/hlsManifestUrl").present()) {
        if (!send_cached)
          if (auto learned = doc.root().at_pointer("/responseContext/visitorData").string_copy()) {
            std::lock_guard lock(state.ios_mutex);
            state.ios_visitor_data = *learned;
          }
        answer = std::move(doc);
        break;
      }
      if (send_cached && (attempt == 2 || attempt == 4)) {
        std::lock_guard lock(state.ios_mutex);
        state.ios_visitor_data.clear();
      }
      answer = std::move(doc);
    }
  }

  StreamSet set = parse_player_response(answer->root());
  if (!set.hls_manifest_url) return Error::format("{}: no HLS manifest", identity.label);
  set.audio_formats.clear();
  set.muxed_formats.clear();
  HlsMasterReading reading;
  if (auto playlist = http_get_text(*set.hls_manifest_url); playlist.ok()) reading = read_hls_master(*playlist);
  apply_hls_master(set, std::move(reading), identity.source);
  return set;
}

Result<StreamSet> ios_player_request(const std::string& video_id, const ContentLocale& locale) {
  return hls_player_request(video_id, ios_identity(), locale);
}

Result<StreamSet> visionos_player_request(const std::string& video_id, const ContentLocale& locale) {
  return hls_player_request(video_id, visionos_identity(), locale);
}

Result<std::string> ios_hls_manifest(const std::string& video_id, const ContentLocale& locale) {
  KEL_TRY(StreamSet set, ios_player_request(video_id, locale));
  if (!set.hls_manifest_url) return Error("iOS: no HLS manifest");
  return *set.hls_manifest_url;
}

}  // namespace kelvarin
