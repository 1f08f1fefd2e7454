#pragma once
// The next pages of a server whose lists never end, for the pages' paging tests: every next page adds
// nothing (no entries at all, or only videos a content filter hides) and carries a fresh token, or
// hands back the very token it was asked with; or, for a list that legitimately goes on, each adds
// one new video. A page's fake server answers its next-page requests with these and counts them:
//
//   server.on("POST", "/youtubei/v1/search", [&](const FakeRequest& r) {
//     return FakeResponse{200, endless_page(mode, "onResponseReceivedCommands", token_of(r), n++)};
//   });
//   settings.blocked_keywords = {std::string(kHiddenKeyword)};   // for HiddenVideos

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>

namespace kelvarin::test {

enum class Endless {
  EmptyPages,    // no entries, a new token each time
  SameToken,     // a new video, but the token it was asked with
  HiddenVideos,  // three videos titled with kHiddenKeyword, a new token each time
  NewVideos,     // one new video, a new token each time: a list that goes on
};

inline constexpr std::string_view kHiddenKeyword = "endless-spoiler";

// Holds a fake server's answers while on (a minute at most, so a failed test still ends), and says
// how many wait: a page's request is known to be on its way while the test puts the page away.
class HeldAnswers {
 public:
  void hold(bool on) {
    std::lock_guard lock(m_mutex);
    m_on = on;
    m_changed.notify_all();
  }
  // In the handler.
  void wait() {
    std::unique_lock lock(m_mutex);
    ++m_waiting;
    m_changed.wait_for(lock, std::chrono::minutes(1), [&] { return !m_on; });
    --m_waiting;
  }
  int waiting() const {
    std::lock_guard lock(m_mutex);
    return m_waiting;
  }

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_on = false;
  int m_waiting = 0;
};

// A video id of the n-th page's i-th video: 11 characters of the id alphabet.
inline std::string endless_video_id(int n, int i) { return fmt::format("e{:08d}x{}", n, i % 10); }

// The token a next-page request asks with (its body's "continuation"), or "".
inline std::string continuation_of(std::string_view body) {
  const auto json = nlohmann::json::parse(body, nullptr, false);
  return json.is_object() ? json.value("continuation", "") : "";
}

// The answer to the n-th next page (from 0) asked with `token`: its entries (`renderer` objects) and
// the next token in an "appendContinuationItemsAction" under `member` ("onResponseReceivedCommands"
// for the search, "onResponseReceivedActions" for browse pages, "onResponseReceivedEndpoints" for
// comments).
inline std::string endless_page(Endless mode, std::string_view member, std::string_view token, int n,
                                std::string_view renderer = "videoRenderer") {
  nlohmann::json items = nlohmann::json::array();
  auto video = [&](int i, const std::string& title) {
    items.push_back({{std::string(renderer),
                      {{"videoId", endless_video_id(n, i)},
                       {"title", {{"runs", {{{"text", title}}}}}},
                       {"lengthText", {{"simpleText", "1:00"}}}}}});
  };
  switch (mode) {
    case Endless::EmptyPages: break;
    case Endless::SameToken:
    case Endless::NewVideos: video(0, fmt::format("Endless video {}", n)); break;
    case Endless::HiddenVideos:
      for (int i = 0; i < 3; ++i) video(i, fmt::format("An {} video {}.{}", kHiddenKeyword, n, i));
      break;
  }
  const std::string next = mode == Endless::SameToken ? std::string(token) : fmt::format("endless-{}", n + 1);
  items.push_back(
      {{"continuationItemRenderer", {{"continuationEndpoint", {{"continuationCommand", {{"token", next}}}}}}}});
  nlohmann::json answer;
  answer[std::string(member)] = {{{"appendContinuationItemsAction", {{"continuationItems", items}}}}};
  return answer.dump();
}

}  // namespace kelvarin::test
