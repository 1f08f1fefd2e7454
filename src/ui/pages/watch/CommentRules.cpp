/*
 * Holds the decisions behind the comments and live chat views: label texts, the life of reply
 * threads, nesting by mentions, timed comments, and the merging and pacing of chat. ReplyThreads
 * is the only part that keeps state; a request number from begin has to come back through apply
 * for an answer to count. Nesting runs in two steps: thread_replies_by_mention gives each reply a
 * parent index, then reply_roots and reply_children read that array. Timed comments are likewise
 * collected in sorted order first, which timed_comments_until depends on.
 */
#include "ui/pages/watch/CommentRules.h"

#include "core/Text.h"
#include "core/Utf8.h"
#include "i18n/I18n.h"
#include "model/Unicode.h"
#include "ui/kit/ErrorText.h"
#include "ui/kit/Linkify.h"

#include <algorithm>
#include <unordered_set>

namespace kelvarin::ui::watch {

std::string comments_header(const std::optional<std::string>& page_count,
                            const std::optional<std::string>& details_count) {
  // A page count that is present wins even if it is empty. With neither count the number is blank,
  // and the trim below removes the space left in front of the word.
  std::string c = page_count ? *page_count : details_count ? *details_count : std::string();
  if (unicode_lower(c).find("comment") != std::string::npos) return c;
  return std::string(trim_unicode(tr_fmt("{0} Comments", c)));
}

std::string comments_count_number(std::string_view count_text) {
  std::string text(count_text);
  // The position found in the lowered copy is used on the original text, which works because ASCII
  // lowering keeps every byte in place. For "5,145 Comments" the word is at 6 and the space at 5,
  // so 5 to 14 is erased and "5,145" remains.
  const size_t at = ascii_lower(text).find("comment");
  if (at != std::string::npos) {
    const size_t space_before = text.rfind(' ', at);
    const size_t start = space_before == std::string::npos ? 0 : space_before;
    const size_t end = std::min(text.find(' ', at), text.size());
    text.erase(start, end - start);
  }
  return std::string(trim_unicode(text));
}

std::string replies_button_text(std::string_view reply_count_text) {
  return std::string(reply_count_text) + (reply_count_text == "1" ? " reply" : " replies");
}

PictureBox attachment_box(float aspect_ratio) {
  float a = aspect_ratio > 0 ? aspect_ratio : 1.0f;
  // The height is limited first and the width follows from it, so the ratio holds. Ratio 2 gives
  // 240 by 120, ratio 1 gives 200 by 200, and ratio 0.5 gives 100 by 200.
  float h = std::min(240.0f / a, 200.0f);
  return {a * h, h};
}

// A new id creates an entry in the Loading state. For a loaded thread the status and replies stay
// and only the token goes, so a caller must copy the token before calling this. A failed thread
// goes back to Loading.
uint64_t ReplyThreads::begin(const std::string& comment_id) {
  RepliesState& entry = m_entries[comment_id];
  if (entry.request) return 0;
  if (entry.status == RepliesState::Status::Loaded) entry.continuation.reset();
  else entry.status = RepliesState::Status::Loading;
  // One counter serves all threads and is not set back by close or clear, so a late answer cannot
  // match a newer request. Counting before use keeps 0 free to mean "none".
  entry.request = ++m_requests;
  return entry.request;
}

bool ReplyThreads::apply(const std::string& comment_id, uint64_t request, Result<CommentsPage> answer) {
  auto it = m_entries.find(comment_id);
  // An idle entry also holds 0, so a request of 0 is refused explicitly. If request 1's thread is
  // closed and reopened as request 2, answer 1 finds 2 here and is dropped.
  if (it == m_entries.end() || !request || it->second.request != request) return false;
  RepliesState& entry = it->second;
  entry.request = 0;
  if (!answer) {
    entry.status = RepliesState::Status::Failed;
    entry.error = friendly_error_text(answer.error().to_string());
    entry.replies.clear();
    entry.continuation.reset();
  } else if (entry.status == RepliesState::Status::Loaded) {
    for (auto& c : answer->comments) entry.replies.push_back(std::move(c));
    entry.continuation = std::move(answer->continuation);
  } else {
    entry.status = RepliesState::Status::Loaded;
    entry.replies = std::move(answer->comments);
    entry.continuation = std::move(answer->continuation);
  }
  return true;
}

namespace {

// The mentioned name of a reply: after the leading "@" up to white space, closing punctuation
// trimmed; empty when the text does not start with a mention.
std::string mention_of(std::string_view text) {
  text = trim_unicode(text);
  if (!text.starts_with('@')) return {};
  text.remove_prefix(1);
  size_t pos = 0, end = text.size();
  while (pos < text.size()) {
    size_t at = pos;
    // next_code_point moves `pos` past the character, so `at` keeps the byte where the white space
    // begins. "@Ann, hi" is cut to "Ann," here and ends up as "ann".
    if (is_unicode_space(next_code_point(text, pos))) {
      end = at;
      break;
    }
  }
  std::string_view name = text.substr(0, end);
  while (!name.empty() && std::string_view("!,.:?").find(name.back()) != std::string_view::npos) name.remove_suffix(1);
  return unicode_lower(name);
}

std::string author_key(std::string_view author) {
  // Author names may carry a leading "@" or not; dropping it and the case makes them comparable
  // with mention_of's result.
  std::string_view a = trim_unicode(author);
  while (a.starts_with('@')) a.remove_prefix(1);
  return unicode_lower(a);
}

}  // namespace

std::vector<std::optional<size_t>> thread_replies_by_mention(const std::vector<Comment>& replies) {
  std::vector<std::optional<size_t>> parents(replies.size());
  std::vector<int> depth(replies.size(), 1);
  for (size_t i = 0; i < replies.size(); ++i) {
    std::string m = mention_of(replies[i].text);
    if (m.empty()) continue;
    std::optional<size_t> candidate;
    // Walks back from the reply just before i, so the nearest earlier match wins and every parent
    // index is smaller than its child's.
    for (size_t j = i; j-- > 0;) {
      if (author_key(replies[j].author) != m) continue;
      if (replies[j].author == replies[i].author) continue;
      candidate = j;
      break;
    }
    // A candidate already at depth 3 is swapped for its own parent, which exists at any depth
    // above 1. If B answers A and C answers B, a reply D to C is hung under B and gets depth 3
    // like C.
    if (!candidate) continue;
    while (depth[*candidate] > 2) candidate = parents[*candidate];
    parents[i] = candidate;
    depth[i] = depth[*candidate] + 1;
  }
  return parents;
}

std::vector<size_t> reply_roots(const std::vector<std::optional<size_t>>& parents, size_t begin, size_t end) {
  std::vector<size_t> out;
  for (size_t i = begin; i < end && i < parents.size(); ++i)
    if (!parents[i]) out.push_back(i);
  return out;
}

std::vector<size_t> reply_children(const std::vector<std::optional<size_t>>& parents, size_t parent, size_t begin,
                                   size_t end) {
  std::vector<size_t> out;
  for (size_t i = begin; i < end && i < parents.size(); ++i)
    if (parents[i] && *parents[i] == parent) out.push_back(i);
  return out;
}

std::vector<TimedComment> collect_timed_comments(const std::vector<Comment>& comments) {
  std::vector<TimedComment> out;
  for (size_t i = 0; i < comments.size(); ++i)
    if (auto t = linkify_plain(comments[i].text)) out.push_back({*t, i});
  std::stable_sort(out.begin(), out.end(),
                   [](const TimedComment& a, const TimedComment& b) { return a.seconds < b.seconds; });
  return out;
}

size_t timed_comments_until(const std::vector<TimedComment>& timed, double position) {
  // At position 12.0 the limit is 12.5, so of entries at 5, 12.4 and 13 seconds the first two are
  // reached.
  double limit = position + 0.5;
  // The entries are sorted by time: those reached are a prefix.
  auto end =
      std::partition_point(timed.begin(), timed.end(), [&](const TimedComment& t) { return t.seconds <= limit; });
  return size_t(end - timed.begin());
}

std::string timed_status(size_t total, size_t shown, size_t loaded, bool has_continuation) {
  if (total == 0) {
    // At 400 loaded comments the search counts as finished even if more pages exist.
    if (has_continuation && loaded < kTimedLoadLimit)
      return tr_fmt("Looking for comments with timestamps… ({0} checked)", loaded);
    return tr_fmt("None of the {0} comments checked mention a timestamp.", loaded);
  }
  if (shown == 0)
    return tr_fmt("Comments appear here as the video reaches the moment they mention ({0} so far).", total);
  if (shown == total) return {};
  // `shown` must not exceed `total`, or the unsigned difference would wrap around.
  return tr_fmt("{0} more later in the video", total - shown);
}

void merge_chat_batch(std::vector<ChatMessage>& kept, const std::vector<ChatMessage>& batch) {
  // These views point into the ids held by `kept`. Inserting into `kept` may move its elements, so
  // the new messages are gathered in `fresh` first and the set is not used afterwards.
  std::unordered_set<std::string_view> recent;
  size_t window = std::min(kept.size(), kChatDedupWindow);
  for (size_t i = kept.size() - window; i < kept.size(); ++i) recent.insert(kept[i].id);
  std::vector<ChatMessage> fresh;
  for (const auto& m : batch)
    if (m.id.empty() || !recent.contains(m.id)) fresh.push_back(m);
  kept.insert(kept.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
  // Drops from the front, where the oldest are: 240 kept plus 20 new makes 260, and the first 10
  // go.
  if (kept.size() > kChatKept) kept.erase(kept.begin(), kept.begin() + std::ptrdiff_t(kept.size() - kChatKept));
}

uint64_t chat_poll_delay_ms(uint64_t timeout_ms) { return std::clamp<uint64_t>(timeout_ms, 1000, 10000); }

bool chat_follows_end(double max_distance, double distance) {
  // With a maximum of 1,000, a distance of 960 still follows and 959 does not.
  return max_distance <= 0 || distance >= max_distance - 40;
}

}  // namespace kelvarin::ui::watch
