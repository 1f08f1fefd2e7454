#pragma once
// The one handler of link clicks in rich text (descriptions and comments alike): a timestamp seeks
// the player and plays, then scrolls the page to its top (where the player is); a hashtag searches
// for itself; a handle opens its channel once YouTube has resolved it; a YouTube address opens the
// program's page for it (a video from its start); any other address goes to the browser if
// open_external_url accepts it. What each target means is rich_link_action (RichTextRules.h).
//
// Thread safety: UI thread only; a handle is resolved on a worker.

#include <string>
#include <string_view>

class QObject;

namespace kelvarin::ui {

class UiContext;

// The Player, the shell and the page's scroll of `ui` take the click of a link shown by `view`.
void on_rich_link_click(UiContext& ui, QObject* view, std::string_view target);

// A channel address to resolve; when it names a channel while `view` lives, the shell of `ui`
// opens it.
void open_handle_task(UiContext& ui, QObject* view, std::string address);

}  // namespace kelvarin::ui
