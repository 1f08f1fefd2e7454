/*
 * Turns a comments answer into a CommentsPage by joining list items, which name comments by key,
 * with the entity mutations that hold their content. read_comments_page first indexes the
 * mutations in three tables, then gathers the items of both answer shapes into one list and reads
 * them in order; they supply the comments, the header's count and sort tokens, and the next-page
 * token. The tables and the item list hold views into the answer, so it must stay alive until the
 * page is built. The page holds its own strings, which lets parse_comments drop the document on
 * return.
 */
#include "api/innertube/Comments.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "api/innertube/InnerTube.h"
#include "api/innertube/ReadHelpers.h"
#include "model/ItemParser.h"
#include "model/JsonHelpers.h"
#include "model/Unicode.h"

namespace kelvarin {

using namespace innertube_detail;

namespace {

using EntityTable = std::unordered_map<std::string_view, JsonView>;

// One table per kind of entity, since a list item refers to its comment, its toolbar state and its
// image surface by three separate keys.
struct Entities {
  EntityTable comments;
  EntityTable toolbars;
  EntityTable surfaces;
};

Entities read_entities(JsonView answer) {
  Entities tables;
  JsonView mutations = answer.at_pointer("/frameworkUpdates/entityBatchUpdate/mutations");
  for (JsonView mutation : mutations.elements()) {
    std::string_view key = mutation["entityKey"].string().value_or("");
    JsonView payload = mutation["payload"];
    // A later mutation of the same key and kind replaces the earlier one.
    if (JsonView comment = payload["commentEntityPayload"]) {
      tables.comments.insert_or_assign(key, comment);
    } else if (JsonView toolbar = payload["engagementToolbarStateEntityPayload"]) {
      tables.toolbars.insert_or_assign(key, toolbar);
    } else if (JsonView surface = payload["commentSurfaceEntityPayload"]) {
      tables.surfaces.insert_or_assign(key, surface);
    }
  }
  return tables;
}

// An unknown key gives an empty view, not an error. Callers go on reading members of it and find
// nothing there, so only the comment lookup needs a check of its own.
JsonView lookup(const EntityTable& table, std::string_view key) {
  auto it = table.find(key);
  return it == table.end() ? JsonView() : it->second;
}

void append_array(JsonView array, std::vector<JsonView>& items) {
  for (JsonView item : array.elements()) items.push_back(item);
}

// The list items of the page, in answer order.
std::vector<JsonView> collect_items(JsonView answer) {
  std::vector<JsonView> items;
  // Every matching command adds its items, so a header and comments sent in separate commands both
  // reach the list. Items under the first member come before those under the second.
  for (std::string_view member : {"onResponseReceivedEndpoints", "onResponseReceivedActions"}) {
    JsonView list = answer[member];
    if (!list.is_array()) continue;
    for (JsonView entry : list.elements()) {
      for (std::string_view command : {"reloadContinuationItemsCommand", "appendContinuationItemsAction"}) {
        JsonView items_of_command = entry[command]["continuationItems"];
        if (items_of_command.is_array()) append_array(items_of_command, items);
      }
    }
  }
  return items;
}

// The older answer shape: the items inline under "continuationContents".
JsonView legacy_section(JsonView answer) {
  JsonView contents = answer["continuationContents"];
  if (JsonView section = contents["itemSectionContinuation"]) return section;
  // When neither section is present the result is an empty view; read_comments_page then adds no
  // older items and looks for no older token.
  return contents["commentRepliesContinuation"];
}

// UTF-8 to UTF-16 code units; input is valid UTF-8 (the JSON reader checked it).
std::u16string to_utf16(std::string_view text) {
  std::u16string out;
  // The byte count is an upper bound for the units: one to three bytes make one unit and four
  // bytes make two, so the string never has to grow.
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = next_code_point(text, pos);
    if (c >= 0x10000) {
      // For U+1F600 the rest is 0xF600: its upper bits, 0x3D, give 0xD83D and its lower ten bits,
      // 0x200, give 0xDE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// UTF-16 units back to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string from_utf16(std::u16string_view units) {
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t u = units[i];
    // The bound on i + 1 keeps a high surrogate in last place from reading past the end; it then
    // falls to the next branch as unpaired. A full pair uses two units, hence the extra step of i.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

uint64_t run_offset(JsonView value) { return value.uint().value_or(0); }

// Cuts each emoji's text out of the comment by its attachment run, whose start and length count
// UTF-16 units, not bytes. In a text of "a", U+1F600 and "b", the "b" is unit 3 but byte 5, so the
// same offsets on the UTF-8 text would cut in the wrong place.
std::vector<CommentEmoji> read_emojis(JsonView properties) {
  std::vector<CommentEmoji> emojis;
  auto content = properties.at_pointer("/content/content").string();
  JsonView runs = properties.at_pointer("/content/attachmentRuns");
  if (!content || !runs.is_array()) return emojis;
  std::u16string units = to_utf16(*content);
  for (JsonView run : runs.elements()) {
    auto url = run.at_pointer("/element/type/imageType/image/sources/0/url").string();
    if (!url || contains(*url, "/s/gaming/emoji/")) continue;
    uint64_t start = run_offset(run["startIndex"]);
    uint64_t length = run_offset(run["length"]);
    // The first test rules out wrap-around in the sum, the second a run past the end. In a text of
    // 4 units, start 3 with length 1 passes and length 2 is skipped. Without this check substr
    // could throw on a start beyond the end.
    if (length > UINT64_MAX - start || start + length > units.size()) continue;
    std::string text = from_utf16(std::u16string_view(units).substr(start, length));
    // Drops runs of length 0 and runs over white space alone: the text is what ties an emoji to
    // its place in the comment.
    if (trim_unicode(text).empty()) continue;
    // An emoji used several times in one comment is listed once, with the address of its first
    // run.
    if (std::any_of(emojis.begin(), emojis.end(), [&](const CommentEmoji& e) { return e.text == text; })) continue;
    emojis.push_back(CommentEmoji{std::move(text), sized_emoji_url(*url)});
  }
  return emojis;
}

std::optional<CommentImage> read_image(JsonView view, const Entities& entities) {
  auto key = view["commentSurfaceKey"].string();
  if (!key) return std::nullopt;
  JsonView surface = lookup(entities.surfaces, *key);
  JsonView attachment = surface.at_pointer("/imageAttachmentViewModel/commentImageAttachmentViewModel");
  auto url = attachment.at_pointer("/image/sources/0/url").string_copy();
  if (!url) return std::nullopt;
  float ratio = static_cast<float>(number_value(attachment["aspectRatio"]).value_or(1.0));
  // A missing ratio counts as square. 1.78 is kept, 8.0 becomes 5.0 and 0 becomes 0.2, so a view
  // that divides by the ratio never meets zero.
  ratio = std::clamp(ratio, 0.2f, 5.0f);
  return CommentImage{std::move(*url), ratio};
}

// The token of the replies of a thread: the first continuation item of its replies list.
std::optional<std::string> replies_token(JsonView thread) {
  JsonView replies = thread.at_pointer("/replies/commentRepliesRenderer");
  JsonView contents = replies["contents"];
  if (contents.is_array()) {
    for (JsonView entry : contents.elements()) {
      if (!entry.is_object()) continue;
      // The first continuation item decides, even if no token can be read from it; later entries
      // are not tried.
      if (JsonView renderer = entry["continuationItemRenderer"]) return extract_continuation(renderer);
    }
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<Comment> read_entity_comment(JsonView view, const Entities& entities) {
  JsonView entity = lookup(entities.comments, view["commentKey"].string().value_or(""));
  // Without its entity a comment has no text or author, so the caller leaves it out of the page. A
  // missing toolbar state or surface costs only the heart or the image.
  if (!entity) return std::nullopt;
  JsonView properties = entity["properties"];
  JsonView author = entity["author"];
  JsonView toolbar = entity["toolbar"];

  Comment comment;
  JsonView toolbar_state = lookup(entities.toolbars, view["toolbarStateKey"].string().value_or(""));
  if (auto heart = toolbar_state["heartState"].string()) {
    // The second test is needed because "UNHEARTED" itself contains "HEARTED" and would pass the
    // first one.
    comment.is_hearted = contains(*heart, "HEARTED") && !contains(*heart, "UNHEARTED");
  }
  comment.id = properties["commentId"].string_copy().value_or("");
  comment.author = author["displayName"].string_copy().value_or("");
  comment.author_channel_id = author["channelId"].string_copy();
  comment.author_avatar = author["avatarThumbnailUrl"].string_copy();
  comment.text = properties.at_pointer("/content/content").string_copy().value_or("");
  comment.published_text = properties["publishedTime"].string_copy().value_or("");
  comment.like_count_text = std::string(trim_unicode(toolbar["likeCountNotliked"].string().value_or("")));
  comment.reply_count_text = toolbar["replyCount"].string_copy().value_or("");
  comment.is_creator = author["isCreator"].boolean().value_or(false);
  comment.is_verified = author["isVerified"].boolean().value_or(false);
  // The presence of the label marks the comment as pinned; its wording, which may depend on the
  // language, is not read.
  comment.is_pinned = static_cast<bool>(view["pinnedText"]);
  comment.emojis = read_emojis(properties);
  comment.image = read_image(view, entities);
  return comment;
}

// A comment carried inline by the older answer shape.
Comment read_inline_comment(JsonView renderer) {
  Comment comment;
  comment.id = renderer["commentId"].string_copy().value_or("");
  comment.author = text_of(renderer["authorText"]);
  comment.text = text_of(renderer["contentText"]);
  comment.published_text = text_of(renderer["publishedTimeText"]);
  comment.like_count_text = std::string(trim_unicode(text_of(renderer["voteCount"])));
  comment.reply_count_text = text_of(renderer["repliesCount"]);
  // The worded count has priority. Only when it is empty is a plain number used, so a replyCount
  // of 12 gives "12".
  if (comment.reply_count_text.empty()) {
    if (auto count = renderer["replyCount"].uint()) comment.reply_count_text = fmt::format("{}", *count);
  }
  comment.author_channel_id = json_get_string(renderer, "/authorEndpoint/browseEndpoint/browseId");
  comment.author_avatar = first_thumbnail_url(renderer["authorThumbnail"]);
  comment.is_creator = renderer["authorIsChannelOwner"].boolean().value_or(false);
  comment.is_verified = static_cast<bool>(renderer["authorCommentBadge"]);
  comment.is_pinned = static_cast<bool>(renderer["pinnedCommentBadge"]);
  comment.is_hearted =
      json_find_key(renderer["actionButtons"], "creatorHeartRenderer")["isHearted"].boolean().value_or(false);
  return comment;
}

std::optional<std::string> inline_replies_token(JsonView thread, JsonView renderer) {
  // Tries three places in turn: a continuation item in the thread's replies, the continuation data
  // beside them, and last the comment's own detail endpoint, which is why both the thread and the
  // renderer are passed in.
  if (auto token = replies_token(thread)) return token;
  JsonView replies = thread.at_pointer("/replies/commentRepliesRenderer");
  if (auto token = json_get_string(replies, "/continuations/0/nextContinuationData/continuation")) return token;
  // TV answers open the replies through a panel that reloads the replies section.
  return json_get_string(json_find_key(renderer["detailViewEndpoint"], "reloadContinuationData"), "/continuation");
}

void read_header(JsonView header, CommentsPage& page) {
  page.count_text = header.is_object() ? non_empty_text(header["countText"]) : std::nullopt;
  JsonView entries = header.at_pointer("/sortMenu/sortFilterSubMenuRenderer/subMenuItems");
  if (entries.is_array()) {
    // The two orders are told apart by position, not by title, so reading them does not depend on
    // the language. A menu with one entry can set only the first token.
    page.top_token = json_get_string(entries[size_t{0}], "/serviceEndpoint/continuationCommand/token");
    page.newest_token = json_get_string(entries[size_t{1}], "/serviceEndpoint/continuationCommand/token");
  }
}

void read_item(JsonView item, const Entities& entities, CommentsPage& page) {
  if (JsonView header = item["commentsHeaderRenderer"]) read_header(header, page);

  if (JsonView thread = item["commentThreadRenderer"]) {
    if (JsonView outer = thread["commentViewModel"]) {
      JsonView inner = outer["commentViewModel"];
      // The view may be wrapped in a second member of the same name. The entity keys are read from
      // the inner one when it exists, otherwise from the outer one.
      JsonView view = inner ? inner : outer;
      if (auto comment = read_entity_comment(view, entities)) {
        comment->replies_continuation = replies_token(thread);
        page.comments.push_back(std::move(*comment));
      }
    } else if (JsonView renderer = thread.at_pointer("/comment/commentRenderer")) {
      Comment comment = read_inline_comment(renderer);
      comment.replies_continuation = inline_replies_token(thread, renderer);
      page.comments.push_back(std::move(comment));
    }
  } else if (JsonView view = item["commentViewModel"]) {
    // A comment that stands outside a thread has no replies section to read, so its
    // replies_continuation stays unset.
    if (auto comment = read_entity_comment(view, entities)) page.comments.push_back(std::move(*comment));
  } else if (JsonView renderer = item["commentRenderer"]) {
    page.comments.push_back(read_inline_comment(renderer));
  }

  // Tested apart from the comment kinds above. If several items carry a continuation, the last one
  // in the list is kept.
  if (JsonView renderer = item["continuationItemRenderer"]) page.continuation = extract_continuation(renderer);
}

}  // namespace

// On the image hosts an address ending in "/e=w24-h24" comes back ending in "/e=w40-h40-c-k-nd".
// One without any "=" has no size part to replace and is returned as it is.
std::string sized_emoji_url(std::string_view url) {
  size_t last_eq = url.rfind('=');
  if (last_eq == std::string_view::npos || !(contains(url, "ggpht.com") || contains(url, "googleusercontent.com"))) {
    return std::string(url);
  }
  return fmt::format("{}=w40-h40-c-k-nd", url.substr(0, last_eq));
}

CommentsPage read_comments_page(JsonView answer) {
  Entities entities = read_entities(answer);
  std::vector<JsonView> items = collect_items(answer);
  JsonView legacy = legacy_section(answer);
  // Older items join the same list behind the newer ones, so a single loop reads both shapes.
  append_array(legacy["contents"], items);

  CommentsPage page;
  for (JsonView item : items) {
    if (!item.is_object()) continue;
    read_item(item, entities, page);
  }
  // Comes after the loop so that a continuation item from the list takes precedence over the older
  // section's own token.
  if (!page.continuation && legacy) {
    page.continuation = json_get_string(legacy, "/continuations/0/nextContinuationData/continuation");
  }
  return page;
}

Result<CommentsPage> parse_comments(const ContentLocale& locale, std::string_view token) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["continuation"] = token;
  KEL_TRY(JsonDocument answer, innertube_post(locale, "next", std::move(body)));
  return read_comments_page(answer.root());
}

}  // namespace kelvarin
