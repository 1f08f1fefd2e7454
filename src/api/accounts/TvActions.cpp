/*
 * Builds the request bodies for the account's actions and posts them through tv_innertube_post,
 * which adds the client context and the token. Rating, following and history removal count as done
 * when the post succeeds. Playlist edits and chat messages also have their answer judged, since a
 * refusal can arrive inside an answer that the HTTP layer accepted. History removal depends on a
 * token that the feed code remembered earlier.
 */
#include "api/accounts/TvActions.h"

#include "api/accounts/AccountsContext.h"
#include "api/accounts/TvClient.h"
#include "api/accounts/TvFeeds.h"
#include "core/Crypto.h"
#include "core/Url.h"
#include "model/JsonHelpers.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

namespace kelvarin::auth {

namespace {

constexpr size_t kRemoveChunk = 50;

Status post_ignoring_answer(std::string_view endpoint, nlohmann::ordered_json body) {
  KEL_TRY(auto answer, tv_innertube_post(endpoint, std::move(body)));
  (void)answer;
  return {};
}

}  // namespace

Status judge_edit_playlist(JsonView answer) {
  // A status that is absent or not a string passes as success; only a string with another value is
  // an error.
  if (auto status = answer["status"].string(); status && *status != "STATUS_SUCCEEDED")
    return Error::format("edit_playlist: {}", *status);
  return {};
}

Status judge_live_chat_answer(JsonView answer) {
  // The restriction notice is looked for first and the general error message second. The reason
  // comes from the refusal's "message" member if there is one, else from the refusal itself, and a
  // fixed sentence stands in when both ways give no text.
  JsonView refusal = json_find_key(answer, "liveChatRestrictedParticipationRenderer");
  if (!refusal) refusal = json_find_key(answer, "errorMessage");
  if (!refusal) return {};
  JsonView message = refusal["message"];
  std::string reason = message ? text_of(message) : text_of(refusal);
  if (reason.empty()) return Error("YouTube did not accept the message");
  return Error(std::move(reason));
}

Status tv_rate_video(std::string_view video_id, std::string_view action) {
  nlohmann::ordered_json body;
  body["target"]["videoId"] = video_id;
  return post_ignoring_answer(fmt::format("like/{}", action), std::move(body));
}

Status tv_set_subscription(std::string_view channel_id, bool follow) {
  nlohmann::ordered_json body;
  body["channelIds"] = nlohmann::ordered_json::array({channel_id});
  return post_ignoring_answer(follow ? "subscription/subscribe" : "subscription/unsubscribe", std::move(body));
}

Status tv_add_to_playlist(std::string_view playlist_id, std::string_view video_id) {
  nlohmann::ordered_json action;
  action["action"] = "ACTION_ADD_VIDEO";
  action["addedVideoId"] = video_id;
  nlohmann::ordered_json body;
  body["playlistId"] = playlist_id;
  body["actions"] = nlohmann::ordered_json::array({std::move(action)});
  KEL_TRY(auto answer, tv_innertube_post("browse/edit_playlist", std::move(body)));
  return judge_edit_playlist(answer.root());
}

PlaylistRemoval tv_remove_from_playlist(std::string_view playlist_id, const std::vector<std::string>& video_ids) {
  PlaylistRemoval out;
  // For 120 ids the chunks are 0 to 49, 50 to 99 and 100 to 119. If the second fails, `removed`
  // holds the first 50 ids and the last 20 are not sent. An empty list sends nothing and counts as
  // ok.
  for (size_t start = 0; start < video_ids.size(); start += kRemoveChunk) {
    const size_t end = std::min(video_ids.size(), start + kRemoveChunk);
    nlohmann::ordered_json actions = nlohmann::ordered_json::array();
    for (size_t i = start; i < end; ++i) {
      nlohmann::ordered_json action;
      action["action"] = "ACTION_REMOVE_VIDEO_BY_VIDEO_ID";
      action["removedVideoId"] = video_ids[i];
      actions.push_back(std::move(action));
    }
    nlohmann::ordered_json body;
    body["playlistId"] = playlist_id;
    body["actions"] = std::move(actions);
    auto answer = tv_innertube_post("browse/edit_playlist", std::move(body));
    // A failed request and an answer that refuses the edit become one Status, so both end the loop
    // in the same way.
    Status judged = answer ? judge_edit_playlist(answer->root()) : Status(answer.error());
    if (!judged) {
      out.error = judged.error();
      return out;
    }
    // Appended only after the chunk was accepted, which lets the caller treat `removed` as what
    // the account really took.
    out.removed.insert(out.removed.end(), video_ids.begin() + static_cast<ptrdiff_t>(start),
                       video_ids.begin() + static_cast<ptrdiff_t>(end));
  }
  return out;
}

Status remove_from_watch_history(std::string_view video_id) {
  auto token = history_feedback_token(video_id);
  if (!token) return Error("reload your history and try again");
  nlohmann::ordered_json body;
  body["feedbackTokens"] = nlohmann::ordered_json::array({*token});
  KEL_TRY_STATUS(post_ignoring_answer("feedback", std::move(body)));
  // Forgotten only after the post went through, so a failed removal can be tried again with the
  // same token.
  forget_history_feedback_token(video_id);
  return {};
}

// Writes one length-delimited field: the tag byte, the length as a varint, then the bytes. The
// length goes out in groups of seven bits, lowest first, with the high bit set while more follow:
// 300 becomes 0xAC 0x02. The loop tests at its end so that an empty field still gets its zero
// length byte. The tag is the field number times 8 plus 2 and must fit one byte without the high
// bit, which limits it to field numbers up to 15.
void put_proto_bytes(std::string& out, uint8_t tag, std::string_view bytes) {
  out.push_back(static_cast<char>(tag));
  uint64_t n = bytes.size();
  do {
    uint8_t group = n & 0x7f;
    n >>= 7;
    out.push_back(static_cast<char>(n ? (group | 0x80) : group));
  } while (n);
  out.append(bytes);
}

// Nested from the inside out, because each length must be known before its field is written. For
// ids of 24 and 11 characters the inner message takes 26 + 13 = 39 bytes, field 5 around it 41,
// field 1 around that 43, and the four closing bytes make 47.
std::string live_chat_params_bytes(std::string_view channel_id, std::string_view video_id) {
  std::string ids;
  put_proto_bytes(ids, 0x0a, channel_id);
  put_proto_bytes(ids, 0x12, video_id);
  std::string field5;
  put_proto_bytes(field5, 0x2a, ids);
  std::string out;
  put_proto_bytes(out, 0x0a, field5);
  // Two varint fields, number 2 with the value 1 and number 3 with the value 4. The explicit
  // length states the byte count instead of relying on a terminator.
  out.append("\x10\x01\x18\x04", 4);
  return out;
}

std::string live_chat_params(std::string_view channel_id, std::string_view video_id) {
  return base64_encode(url_encode(base64_encode(live_chat_params_bytes(channel_id, video_id))));
}

Status send_live_chat_message(std::string_view channel_id, std::string_view video_id, std::string_view text) {
  auto since_epoch = accounts_clock().wall_now().time_since_epoch();
  int64_t nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  nlohmann::ordered_json segment;
  segment["text"] = text;
  nlohmann::ordered_json body;
  body["params"] = live_chat_params(channel_id, video_id);
  // The id comes from the wall clock in nanoseconds, so messages sent at different moments get
  // different ids; a clock set before 1970 gives "st0" instead of a negative number.
  body["clientMessageId"] = fmt::format("st{}", nanos < 0 ? 0 : nanos);
  body["richMessage"]["textSegments"] = nlohmann::ordered_json::array({std::move(segment)});
  KEL_TRY(auto answer, tv_innertube_post("live_chat/send_message", std::move(body)));
  return judge_live_chat_answer(answer.root());
}

// The worker bodies take their strings by value, so the views passed on stay valid while the
// worker runs, even after the caller's own strings are gone.
Status job_tv_rate_video(std::string video_id, std::string action) { return tv_rate_video(video_id, action); }
Status job_tv_set_subscription(std::string channel_id, bool follow) { return tv_set_subscription(channel_id, follow); }
Status job_tv_add_to_playlist(std::string playlist_id, std::string video_id) {
  return tv_add_to_playlist(playlist_id, video_id);
}
PlaylistRemoval job_tv_remove_from_playlist(std::string playlist_id, std::vector<std::string> video_ids) {
  return tv_remove_from_playlist(playlist_id, video_ids);
}
Status job_remove_from_watch_history(std::string video_id) { return remove_from_watch_history(video_id); }
Status job_send_live_chat(std::string channel_id, std::string video_id, std::string text) {
  return send_live_chat_message(channel_id, video_id, text);
}

}  // namespace kelvarin::auth
