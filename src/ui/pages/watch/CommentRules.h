#pragma once
// The comments' rules without a window: the header, the replies button, the nesting of replies by
// their "@" mentions, the timed list, and the live chat's merge and pace.
//
// Thread safety: pure functions.

#include "api/innertube/Comments.h"
#include "api/innertube/LiveChat.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::ui::watch {

// The count text as given when it says "comment" (any case), else "{0} Comments" with it, trimmed.
std::string comments_header(const std::optional<std::string>& page_count,
                            const std::optional<std::string>& details_count);
// "1 reply", "2 replies", "1.2K replies".
std::string replies_button_text(std::string_view reply_count_text);

// The box of a comment's attached picture for its width-over-height ratio: at most 240 px wide and
// 200 px high.
struct PictureBox {
  float width = 0, height = 0;
};
PictureBox attachment_box(float aspect_ratio);

// ---- reply threads ----

// For each reply, the earlier reply it answers (a leading "@" mention of that reply's author, other
// than the reply's own author), nested at most three deep; none for a direct reply.
std::vector<std::optional<size_t>> thread_replies_by_mention(const std::vector<Comment>& replies);
// The replies in [begin, end) without a parent, in order.
std::vector<size_t> reply_roots(const std::vector<std::optional<size_t>>& parents, size_t begin, size_t end);
// The replies in [begin, end) whose parent is `parent`, in order.
std::vector<size_t> reply_children(const std::vector<std::optional<size_t>>& parents, size_t parent, size_t begin,
                                   size_t end);

// ---- timed comments ----

struct TimedComment {
  double seconds = 0;
  size_t index = 0;  // in the loaded list
};
// The comments whose text holds a timestamp (the first one), sorted by time; equal times keep the
// list's order.
std::vector<TimedComment> collect_timed_comments(const std::vector<Comment>& comments);
// How many of the sorted entries playback has reached: time at most the position plus 0.5 s.
size_t timed_comments_until(const std::vector<TimedComment>& timed, double position);

inline constexpr size_t kTimedLoadLimit = 400;
// The line above the timed rows: what was searched, how many wait further on.
std::string timed_status(size_t total, size_t shown, size_t loaded, bool has_continuation);

// ---- live chat ----

inline constexpr size_t kChatKept = 250;
inline constexpr size_t kChatDedupWindow = 300;
// Appends the batch's messages that are not among the newest 300 kept ids (an empty id is always
// new), then keeps the newest 250.
void merge_chat_batch(std::vector<ChatMessage>& kept, const std::vector<ChatMessage>& batch);
// The wait before the next poll: the server's timeout within 1 to 10 seconds.
uint64_t chat_poll_delay_ms(uint64_t timeout_ms);
// Whether the list follows new messages: it was at most 40 px from its end (or could not scroll).
bool chat_follows_end(double max_distance, double distance);

}  // namespace kelvarin::ui::watch
