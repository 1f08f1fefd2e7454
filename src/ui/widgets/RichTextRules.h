#pragma once
// The rules behind the rich-text views (descriptions, About texts, comments), in plain C++:
//
// - rich_description_markup: the Markdown of a text (Linkify.h) with the data's custom emoji as
//   18 × 18 inline images. An emoji is shown only when its image address is an http or https address
//   once trimmed; any other (a local file, a UNC path, another scheme) keeps its shortcut text.
// - rich_link_action: what a click on a link of rich text does: seek the player (kl-time:), search
//   a hashtag (kl-tag:), open a channel by its handle (kl-handle:, only "@" and the characters a
//   handle is made of, sent as one path segment), open a page of the program for a YouTube address,
//   or hand any other address to the browser.
// - text_preview: the shortened form of a long text ("Read more").
// - text_pieces: a long text in pieces, each drawn as a text of its own: a view lays out and draws
//   a text whole, so one of a hundred kilobytes is never given to one.
//
// Thread safety: pure functions.

#include "ui/app/Route.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kelvarin::ui {

struct CustomEmoji {
  std::string shortcut;  // e.g. ":yt-heart:"
  std::string image;     // the image's address, as the data gave it
};

struct RichMarkup {
  std::string markup;               // Markdown with inline <img> tags for the emoji
  std::vector<std::string> images;  // the addresses of those images, once each
  std::vector<std::string> links;   // the web links of the text, in order (the text menu's)
};

// The image address of an emoji when it may be shown: trimmed, an http(s) address, with spaces,
// double quotes, "<" and ">" removed; none otherwise.
std::optional<std::string> accepted_emoji_src(std::string_view src);

RichMarkup rich_description_markup(std::string_view text, const std::vector<CustomEmoji>& emoji);

// Whether a document resource may be loaded: only an absolute http(s) address (scheme in any case)
// that the markup put there; everything else, relative references included, is refused.
bool rich_resource_allowed(std::string_view address);

namespace link_action {
struct Seek {
  double seconds = 0;
  bool operator==(const Seek&) const = default;
};
struct Search {
  std::string query;
  bool operator==(const Search&) const = default;
};
struct OpenHandle {
  std::string address;  // the channel page to resolve
  bool operator==(const OpenHandle&) const = default;
};
struct Navigate {
  Route route;
  bool operator==(const Navigate&) const = default;
};
struct External {
  std::string url;
  bool operator==(const External&) const = default;
};
struct Ignore {
  bool operator==(const Ignore&) const = default;
};
}  // namespace link_action
using LinkAction = std::variant<link_action::Seek, link_action::Search, link_action::OpenHandle, link_action::Navigate,
                                link_action::External, link_action::Ignore>;

LinkAction rich_link_action(std::string_view target);

// "https://www.youtube.com/@<handle>" for a decoded handle that is "@" and handle characters (the
// name percent-encoded as one segment); none for anything else.
std::optional<std::string> handle_channel_address(std::string_view handle);

// The first `max_lines` lines, cut to `max_chars` characters (at the last white space when that lies
// past half of it) and ended with "…"; none when the text is shown whole.
std::optional<std::string> text_preview(std::string_view text, size_t max_lines, size_t max_chars);

// The text in pieces of at most `piece_chars` characters: whole lines go together and a piece ends
// at the end of a line (the line feed after it is left out: the next piece begins a new line); a
// longer line is cut after its last white space past the middle of a piece, else at the bound. A
// text of up to that many characters is one piece; nothing else of the text is lost.
inline constexpr size_t kTextPieceChars = 4000;
std::vector<std::string> text_pieces(std::string_view text, size_t piece_chars = kTextPieceChars);

}  // namespace kelvarin::ui
