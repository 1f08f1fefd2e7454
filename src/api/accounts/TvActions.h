#pragma once
// Actions on the device account through the TV client: rating, following, playlist edits, history
// removal and live-chat messages. The pages do the local part first; these only reach the account.
//
// Threads: every action blocks (worker threads only); actions may overlap.

#include "core/Result.h"
#include "model/JsonFwd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::auth {

// action: "like", "dislike" or "removelike".
Status tv_rate_video(std::string_view video_id, std::string_view action);
Status tv_set_subscription(std::string_view channel_id, bool follow);
Status tv_add_to_playlist(std::string_view playlist_id, std::string_view video_id);
// What a removal from a playlist did: the ids of the chunks the account took, in order, and the
// error of the chunk that failed (none when every chunk went through).
struct PlaylistRemoval {
  std::vector<std::string> removed;
  std::optional<Error> error;

  bool ok() const { return !error; }
};
// In chunks of at most 50 ids; the first failing chunk ends it (earlier chunks stay applied and are
// listed as removed).
PlaylistRemoval tv_remove_from_playlist(std::string_view playlist_id, const std::vector<std::string>& video_ids);
// Needs the video's token from a history page of this run: "reload your history and try again".
Status remove_from_watch_history(std::string_view video_id);
Status send_live_chat_message(std::string_view channel_id, std::string_view video_id, std::string_view text);

// An edit_playlist answer judged: "edit_playlist: <status>" unless the status is missing or
// "STATUS_SUCCEEDED".
Status judge_edit_playlist(JsonView answer);
// A send_message answer judged: the refusal's reason, or "YouTube did not accept the message".
Status judge_live_chat_answer(JsonView answer);

// Protocol-buffers helpers of the chat parameters.
void put_proto_bytes(std::string& out, uint8_t tag, std::string_view bytes);
// The 47-byte message for a 24-character channel id and an 11-character video id, before encoding.
std::string live_chat_params_bytes(std::string_view channel_id, std::string_view video_id);
// base64(url_encode(base64(bytes))).
std::string live_chat_params(std::string_view channel_id, std::string_view video_id);

// Worker bodies.
Status job_tv_rate_video(std::string video_id, std::string action);
Status job_tv_set_subscription(std::string channel_id, bool follow);
Status job_tv_add_to_playlist(std::string playlist_id, std::string video_id);
PlaylistRemoval job_tv_remove_from_playlist(std::string playlist_id, std::vector<std::string> video_ids);
Status job_remove_from_watch_history(std::string video_id);
Status job_send_live_chat(std::string channel_id, std::string video_id, std::string text);

}  // namespace kelvarin::auth
