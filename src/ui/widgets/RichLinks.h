#pragma once
// The one handler of link clicks in rich text (descriptions and comments alike): a timestamp seeks
// the player and plays, then scrolls the page to its top (where the player is); a hashtag searches
// for itself; a handle opens its channel once YouTube has resolved it; a YouTube address opens the
// program's page for it (a video from its start); any other address goes to the browser if
// open_external_url accepts it. What each target means is rich_link_action (RichTextRules.h).
//
//   on_rich_link_click(link_parts(UiContext::of(this)), this, link.toStdString());   // a text QML made
//
// Thread safety: UI thread only; a handle is resolved on a worker.

#include <string>
#include <string_view>

class QObject;

namespace kelvarin {
class Executor;
}

namespace kelvarin::ui {

class PlayerEntity;
class ScrollState;
class ShellActions;
class UiContext;
struct SharedJobs;

// What a click reaches: the executor a handle's answer comes back on, the look-up of an address,
// the shell, the pages' scroll and the Player (null where the program made none: a timestamp then
// only scrolls). Each part outlives what a click started.
struct LinkParts {
  Executor& executor;
  const SharedJobs& shared_jobs;
  ShellActions& shell;
  ScrollState& scroll;
  PlayerEntity* player = nullptr;
};

// The links' parts of the session's context.
LinkParts link_parts(const UiContext& ui);

// The Player, the shell and the page's scroll take the click of a link shown by `view`.
void on_rich_link_click(const LinkParts& parts, QObject* view, std::string_view target);

// A channel address to resolve; when it names a channel while `view` lives, the shell opens it.
void open_handle_task(const LinkParts& parts, QObject* view, std::string address);

}  // namespace kelvarin::ui
