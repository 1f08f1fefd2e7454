#pragma once
// One poll of a live stream's chat: the new messages, the continuation of the next poll and how long
// to wait before it. The watch page starts from a continuation of the watch-next data (Top or All
// view) and polls again with each batch's continuation.
//
// Threads: fetch_live_chat blocks (worker threads only); read_live_chat_batch is pure.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/innertube/InnerTube.h"
#include "core/Result.h"
#include "model/JsonFwd.h"

namespace kelvarin {

// The author's highest role; ordered.
enum class ChatAuthorRole : uint8_t { None = 0, Member = 1, Moderator = 2, Owner = 3 };

struct ChatMessage {
  std::string id;
  std::string author;
  std::optional<std::string> author_photo;
  std::string message;                     // plain text; emoji as their id or, for custom ones, their first shortcut
  std::optional<std::string> paid_amount;  // paid messages only
  bool is_verified = false;
  ChatAuthorRole role = ChatAuthorRole::None;

  bool operator==(const ChatMessage&) const = default;
};

inline constexpr uint64_t kDefaultChatPollMs = 5000;

struct LiveChatBatch {
  std::vector<ChatMessage> messages;  // in the order of the answer's actions
  std::optional<std::string> continuation;
  uint64_t timeout_ms = kDefaultChatPollMs;
};

// Reads a get_live_chat answer; fails with kChatEnded when it has no chat continuation.
Result<LiveChatBatch> read_live_chat_batch(JsonView answer);

inline constexpr std::string_view kChatEnded = "chat has ended";
// Whether a poll failed because the chat is over (not because of the network or the server).
inline bool is_chat_ended(const Error& error) { return error.cause() == nullptr && error.message() == kChatEnded; }

// POST "live_chat/get_live_chat" {"continuation"} and read the answer. Worker thread only.
Result<LiveChatBatch> fetch_live_chat(const ContentLocale& locale, std::string_view continuation);

}  // namespace kelvarin
