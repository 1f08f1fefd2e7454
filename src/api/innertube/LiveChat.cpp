/*
 * Polls a live stream's chat once and turns the JSON answer into messages plus what the next poll
 * needs. The fetch posts the continuation and hands the answer to the reader, which walks the
 * actions in order, keeps those that add a text or paid message, then takes the next continuation
 * and delay. Nothing is remembered between polls, so the caller carries the continuation forward.
 */
#include "api/innertube/LiveChat.h"

#include <nlohmann/json.hpp>

#include "api/innertube/InnerTube.h"
#include "api/innertube/ReadHelpers.h"
#include "model/JsonHelpers.h"

namespace kelvarin {

using namespace innertube_detail;

namespace {

// The role only rises, so the order of the badges does not matter: OWNER followed by MODERATOR
// stays Owner, and a custom thumbnail gives Member only while no role is set. Verification is a
// separate flag.
void read_badges(JsonView badges, ChatMessage& message) {
  for (JsonView badge : badges.elements()) {
    JsonView renderer = badge["liveChatAuthorBadgeRenderer"];
    if (!renderer) renderer = badge;
    if (auto icon = renderer.at_pointer("/icon/iconType").string()) {
      if (*icon == "OWNER") {
        message.role = ChatAuthorRole::Owner;
      } else if (*icon == "MODERATOR") {
        if (message.role != ChatAuthorRole::Owner) message.role = ChatAuthorRole::Moderator;
      } else if (*icon == "VERIFIED") {
        message.is_verified = true;
      }
    } else if (renderer["customThumbnail"]) {
      if (message.role == ChatAuthorRole::None) message.role = ChatAuthorRole::Member;
    }
  }
}

// Runs are joined without separators, and a run with neither text nor an emoji object adds
// nothing. A value without a runs array is left to text_of.
std::string read_message_text(JsonView value) {
  if (!value) return {};
  JsonView runs = value["runs"];
  if (!runs.is_array()) return text_of(value);
  std::string text;
  for (JsonView run : runs.elements()) {
    if (auto part = run["text"].string()) {
      text += *part;
      continue;
    }
    JsonView emoji = run["emoji"];
    if (!emoji.is_object()) continue;
    if (emoji["isCustomEmoji"].boolean() == std::optional<bool>(true)) {
      text += emoji.at_pointer("/shortcuts/0").string().value_or("");
    } else {
      text += emoji["emojiId"].string().value_or("");
    }
  }
  return text;
}

std::optional<ChatMessage> read_item(JsonView item) {
  if (!item.is_object()) return std::nullopt;
  ChatMessage message;
  JsonView renderer = item["liveChatTextMessageRenderer"];
  if (!renderer) {
    renderer = item["liveChatPaidMessageRenderer"];
    // Any other kind of chat item is skipped without failing the batch.
    if (!renderer) return std::nullopt;
    message.paid_amount = renderer.is_object() ? non_empty_text(renderer["purchaseAmountText"]) : std::nullopt;
  }
  read_badges(renderer["authorBadges"], message);
  message.id = renderer["id"].string_copy().value_or("");
  message.author = text_of(renderer["authorName"]);
  if (JsonView photo = renderer["authorPhoto"]) message.author_photo = best_thumbnail_url(photo);
  message.message = read_message_text(renderer["message"]);
  return message;
}

}  // namespace

Result<LiveChatBatch> read_live_chat_batch(JsonView answer) {
  JsonView chat = answer.at_pointer("/continuationContents/liveChatContinuation");
  // is_chat_ended compares this exact text and expects no cause, so a reworded or wrapped error
  // would no longer read as the end of the chat.
  if (!chat) return Error(std::string(kChatEnded));

  LiveChatBatch batch;
  for (JsonView action : chat["actions"].elements()) {
    if (auto message = read_item(action.at_pointer("/addChatItemAction/item"))) {
      batch.messages.push_back(std::move(*message));
    }
  }

  // The next poll: the first member of the first continuation, whatever its kind (timed,
  // invalidation or reload).
  JsonView next = chat.at_pointer("/continuations/0");
  // The size test guards the dereference of begin(). With no entry here the messages are still
  // returned, with no continuation and the default wait of 5000 ms.
  if (next.is_object() && next.size() > 0) {
    JsonView data = (*next.members().begin()).value;
    batch.continuation = data["continuation"].string_copy();
    batch.timeout_ms = data["timeoutMs"].uint().value_or(kDefaultChatPollMs);
  }
  return batch;
}

Result<LiveChatBatch> fetch_live_chat(const ContentLocale& locale, std::string_view continuation) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["continuation"] = continuation;
  KEL_TRY(JsonDocument answer, innertube_post(locale, "live_chat/get_live_chat", std::move(body)));
  return read_live_chat_batch(answer.root());
}

}  // namespace kelvarin
