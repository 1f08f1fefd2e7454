#pragma once
// Shared by the InnerTube tests: a fake web host on 127.0.0.1 with the hosts and settings pointed at
// it, loading of the recorded responses, and telling a recorded response's kind from its content.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "FakeServer.h"
#include "Fixtures.h"
#include "TempDir.h"
#include "api/innertube/InnerTube.h"
#include "core/Endpoints.h"
#include "model/JsonHelpers.h"
#include "model/JsonView.h"
#include "settings/SettingsHolder.h"

namespace kelvarin::test {

// A fake YouTube web host: every host of the endpoints configuration points at it, and the settings
// are the defaults (language "en", region "US").
class FakeYouTube : public ::testing::Test {
 protected:
  FakeYouTube() : m_hosts(endpoints_at(server.origin())), m_settings() {}

  // Answers POST /youtubei/v1/<endpoint> with a body.
  void answer(const std::string& endpoint, std::string body, int status = 200) {
    FakeResponse response;
    response.status = status;
    response.body = std::move(body);
    // What the platform sends; the fake host compresses only a bare "application/json", and
    // compressing megabytes of recordings for every request would only slow the tests down.
    response.content_type = "application/json; charset=UTF-8";
    server.on("POST", "/youtubei/v1/" + endpoint, response);
  }
  void answer_with_fixture(const std::string& endpoint, const std::string& fixture) {
    answer(endpoint, read_fixture(fixture));
  }
  std::vector<FakeRequest> posts_to(const std::string& endpoint) {
    return server.requests_to("/youtubei/v1/" + endpoint);
  }
  // The one request made to an endpoint (fails the test when there is not exactly one).
  FakeRequest only_post_to(const std::string& endpoint) {
    auto requests = posts_to(endpoint);
    EXPECT_EQ(requests.size(), 1u) << endpoint;
    return requests.empty() ? FakeRequest{} : requests.front();
  }

  FakeServer server;
  // The language and region the requests are made in.
  const ContentLocale locale{"en", "US"};

 private:
  ScopedEndpoints m_hosts;
  ScopedSettings m_settings;
};

// The compact body the web client sends: the caller's members, then the client context.
inline std::string with_context(const std::string& members, const std::string& hl = "en",
                                const std::string& gl = "US") {
  std::string context = R"("context":{"client":{"clientName":"WEB","clientVersion":"2.20251120.01.00","hl":")" + hl +
                        R"(","gl":")" + gl + R"("}})";
  if (members.empty()) return "{" + context + "}";
  return "{" + members + "," + context + "}";
}

// What a recorded InnerTube response is, told from its content.
enum class ResponseKind {
  Error,         // {"error": {...}}: an HTTP error body
  WatchNext,     // a watch page
  Comments,      // a comments page or replies page
  Channel,       // a channel page (any tab), or a terminated channel's alert page
  Playlist,      // a playlist page
  Search,        // search results or their next page
  BrowseList,    // any other list answer: feeds, continuations
  LiveChat,      // a chat poll
  ReelSequence,  // a Shorts sequence batch
  ReelStart,     // a seedless Shorts start
  Resolved,      // a link resolution
  AlertOnly,     // an HTTP 200 page that carries only alerts
  Other,         // player answers, TV pages and whatever else is not read here
};

inline const char* kind_name(ResponseKind kind) {
  switch (kind) {
    case ResponseKind::Error:
      return "error";
    case ResponseKind::WatchNext:
      return "watch-next";
    case ResponseKind::Comments:
      return "comments";
    case ResponseKind::Channel:
      return "channel";
    case ResponseKind::Playlist:
      return "playlist";
    case ResponseKind::Search:
      return "search";
    case ResponseKind::BrowseList:
      return "browse list";
    case ResponseKind::LiveChat:
      return "live chat";
    case ResponseKind::ReelSequence:
      return "reel sequence";
    case ResponseKind::ReelStart:
      return "reel start";
    case ResponseKind::Resolved:
      return "resolved url";
    case ResponseKind::AlertOnly:
      return "alert only";
    case ResponseKind::Other:
      return "other";
  }
  return "?";
}

inline ResponseKind classify(JsonView root) {
  if (root["error"]) return ResponseKind::Error;
  if (root.at_pointer("/contents/twoColumnWatchNextResults")) return ResponseKind::WatchNext;
  if (root.at_pointer("/continuationContents/liveChatContinuation")) return ResponseKind::LiveChat;
  if (root["entries"].is_array()) return ResponseKind::ReelSequence;
  if (root["sequenceContinuation"].is_string()) return ResponseKind::ReelStart;
  if (root["endpoint"] && !root["contents"]) return ResponseKind::Resolved;
  if (root["playabilityStatus"] || root["playerResponse"]) return ResponseKind::Other;
  if (root.at_pointer("/contents/tvBrowseRenderer") ||
      root.at_pointer("/continuationContents/sectionListContinuation") ||
      root.at_pointer("/continuationContents/tvSurfaceContentContinuation")) {
    return ResponseKind::Other;
  }
  if (root.at_pointer("/frameworkUpdates/entityBatchUpdate/mutations") && json_find_key(root, "commentEntityPayload")) {
    return ResponseKind::Comments;
  }
  if (json_find_key(root["continuationContents"], "commentThreadRenderer")) return ResponseKind::Comments;
  if (root.at_pointer("/metadata/channelMetadataRenderer") || root.at_pointer("/header/c4TabbedHeaderRenderer")) {
    return ResponseKind::Channel;
  }
  if (root.at_pointer("/metadata/playlistMetadataRenderer")) return ResponseKind::Playlist;
  if (root.at_pointer("/contents/twoColumnSearchResultsRenderer") || root["onResponseReceivedCommands"]) {
    return ResponseKind::Search;
  }
  if (root["alerts"] && !root["contents"] && !root["onResponseReceivedActions"]) return ResponseKind::AlertOnly;
  if (root["contents"] || root["onResponseReceivedActions"]) return ResponseKind::BrowseList;
  return ResponseKind::Other;
}

struct Recorded {
  std::filesystem::path path;
  std::string relative;  // below the fixtures root
  ResponseKind kind;
};

// Every recorded JSON response below innertube/ (request bodies left out), with its kind.
inline std::vector<Recorded> recorded_responses() {
  std::vector<Recorded> out;
  std::vector<std::filesystem::path> folders;
  for (const auto& entry : std::filesystem::directory_iterator(fixtures_root() / "innertube")) {
    if (entry.is_directory()) folders.push_back(entry.path());
  }
  std::sort(folders.begin(), folders.end());
  for (const auto& folder : folders) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      auto name = entry.path().filename().string();
      if (entry.is_regular_file() && name.ends_with(".json") && !name.ends_with(".request.json")) {
        files.push_back(entry.path());
      }
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      auto doc = JsonDocument::parse(read_text(file));
      if (!doc.ok()) {
        ADD_FAILURE() << file << ": " << doc.error().to_string();
        continue;
      }
      out.push_back({file, std::filesystem::relative(file, fixtures_root()).string(), classify(doc->root())});
    }
  }
  return out;
}

// The recorded responses of some kinds; fails the test when there is none.
inline std::vector<Recorded> recorded_of(std::initializer_list<ResponseKind> kinds) {
  std::vector<Recorded> out;
  for (auto& r : recorded_responses()) {
    if (std::find(kinds.begin(), kinds.end(), r.kind) != kinds.end()) out.push_back(r);
  }
  EXPECT_FALSE(out.empty()) << "no recorded response of kind " << kind_name(*kinds.begin());
  return out;
}

inline JsonDocument load_json(const std::filesystem::path& file) {
  auto doc = JsonDocument::parse(read_text(file));
  if (!doc.ok()) ADD_FAILURE() << file << ": " << doc.error().to_string();
  return doc.ok() ? std::move(doc).value() : JsonDocument::parse("null").value();
}

// A document from inline JSON text: a test's own small answer.
inline JsonDocument json(std::string_view text) {
  auto doc = JsonDocument::parse(text);
  if (!doc.ok()) ADD_FAILURE() << "bad test JSON: " << doc.error().to_string() << "\n" << text;
  return doc.ok() ? std::move(doc).value() : JsonDocument::parse("null").value();
}

inline bool is_video_id(std::string_view id) {
  if (id.size() != 11) return false;
  return std::all_of(id.begin(), id.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; });
}

}  // namespace kelvarin::test
