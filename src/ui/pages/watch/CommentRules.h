#pragma once
// The comments' rules without a window: the header, the replies button, the open reply threads
// with their requests, the nesting of replies by their "@" mentions, the timed list, and the live
// chat's merge and pace. The watch page and the Shorts page share them.
//
// Thread safety: pure functions; a ReplyThreads belongs to one page (its UI thread).

#include "api/innertube/Comments.h"
#include "api/innertube/LiveChat.h"
#include "core/Result.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::ui::watch {

// The count text as given when it says "comment" (any case), else "{0} Comments" with it, trimmed.
std::string comments_header(const std::optional<std::string>& page_count,
                            const std::optional<std::string>& details_count);
// The count text for a place that names the comments itself (the Shorts panel's "Comments"
// heading): without its own word for them ("5,145 Comments" and "1 comment" give "5,145" and "1");
// a text without such a word as given, trimmed.
std::string comments_count_number(std::string_view count_text);
// "1 reply", "2 replies", "1.2K replies".
std::string replies_button_text(std::string_view reply_count_text);

// The box of a comment's attached picture for its width-over-height ratio: at most 240 px wide and
// 200 px high.
struct PictureBox {
  float width = 0, height = 0;
};
PictureBox attachment_box(float aspect_ratio);

// ---- reply threads ----

// One open reply thread: its first page on the way, its replies (with the next page's token), or
// the failure's text.
struct RepliesState {
  enum class Status { Loading, Loaded, Failed } status = Status::Loading;
  std::vector<Comment> replies;
  std::optional<std::string> continuation;
  std::string error;
  uint64_t request = 0;  // the request whose answer this entry waits for (0: none in flight)
};

// The open reply threads of one comments list, keyed by comment id. Each thread has at most one
// request at a time, and only that request's answer is applied: a second click while one runs asks
// for nothing, and the answer for a thread closed meanwhile (closed and opened again, too) is
// dropped, so no reply is shown twice.
class ReplyThreads {
 public:
  const std::map<std::string, RepliesState>& entries() const { return m_entries; }
  bool is_open(const std::string& comment_id) const { return m_entries.contains(comment_id); }
  // Closes a thread; false when it was not open.
  bool close(const std::string& comment_id) { return m_entries.erase(comment_id) > 0; }
  void clear() { m_entries.clear(); }
  // The thread's next request: its first page (the thread opens, waiting), or the page after its
  // loaded replies ("Show more replies", which waits in place of the token). The request's number,
  // or 0 while one already runs for the thread.
  uint64_t begin(const std::string& comment_id);
  // A request's answer: a failure replaces the thread's replies with its text, a page is added to
  // the loaded replies. False (nothing changes) when the request is not the thread's running one.
  bool apply(const std::string& comment_id, uint64_t request, Result<CommentsPage> answer);

 private:
  std::map<std::string, RepliesState> m_entries;
  uint64_t m_requests = 0;
};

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
