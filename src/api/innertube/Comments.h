#pragma once
// One page of comments: the first page of a video (from the watch-next comments token), a re-sorted
// first page (a sort token), a further page, or the replies of one comment.
//
// The web client's answer names each comment by entity keys in its list items and carries the
// comment's text, author, counts and flags in a separate batch of entity mutations; the reader joins
// the two through tables keyed by entity key (one lookup per comment). Older answers that carry the
// comment inline ("commentRenderer" inside "continuationContents") are read as well.
//
// Threads: parse_comments blocks (worker threads only); read_comments_page is pure.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/innertube/InnerTube.h"
#include "core/Result.h"
#include "model/JsonFwd.h"

namespace kelvarin {

// A custom emoji inside a comment's text.
struct CommentEmoji {
  std::string text;  // the part of the comment text it stands for, as it occurs there
  std::string url;   // image address, sized for the comment views

  bool operator==(const CommentEmoji&) const = default;
};

struct CommentImage {
  std::string url;
  float aspect_ratio = 1.0f;  // width over height, within 0.2 to 5.0

  bool operator==(const CommentImage&) const = default;
};

struct Comment {
  std::string id;
  std::string author;
  std::string text;
  std::string published_text;
  std::string like_count_text;   // trimmed
  std::string reply_count_text;  // as given
  std::vector<CommentEmoji> emojis;
  std::optional<std::string> author_channel_id;
  std::optional<std::string> author_avatar;         // as the answer gives it
  std::optional<std::string> replies_continuation;  // comments of a thread only
  std::optional<CommentImage> image;
  bool is_creator = false;
  bool is_verified = false;
  bool is_pinned = false;
  bool is_hearted = false;

  bool operator==(const Comment&) const = default;
};

struct CommentsPage {
  std::vector<Comment> comments;            // in answer order
  std::optional<std::string> continuation;  // the next page, or on a replies page the next replies
  std::optional<std::string> count_text;    // never empty
  std::optional<std::string> top_token;     // first entry of the sort menu
  std::optional<std::string> newest_token;  // second entry of the sort menu
};

// Reads a comments answer.
CommentsPage read_comments_page(JsonView answer);

// The address of a custom emoji as the comment views show it: on the platform's image hosts, the size
// after the last "=" becomes "w40-h40-c-k-nd"; any other address is kept.
std::string sized_emoji_url(std::string_view url);

// POST "next" {"continuation": token} (always anonymous) and read the answer. Worker thread only.
Result<CommentsPage> parse_comments(const ContentLocale& locale, std::string_view token);

}  // namespace kelvarin
