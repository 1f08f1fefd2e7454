/*
 * Carries out a clicked link target: rich_link_action sorts the string into one kind of action,
 * and a visitor with a branch for each kind performs it on the parts that link_parts gathered. A
 * handle is the only kind that finishes later, since its address is resolved on a worker first.
 */
#include "ui/widgets/RichLinks.h"

#include "core/Overloaded.h"
#include "ui/app/ShellActions.h"
#include "ui/kit/ErrorText.h"
#include "ui/kit/QtWorker.h"
#include "ui/kit/SharedJobs.h"
#include "ui/kit/UiContext.h"
#include "ui/player/PlayerEntity.h"
#include "ui/widgets/PageScroller.h"
#include "ui/widgets/RichTextRules.h"
#include "ui/widgets/SmoothScroll.h"

namespace kelvarin::ui {

LinkParts link_parts(const UiContext& ui) {
  return {ui.executor(), ui.shared_jobs(), ui.part<ShellActions>(), ui.part<ScrollState>(),
          ui.part_if_any<PlayerEntity>()};
}

void open_handle_task(const LinkParts& parts, QObject* view, std::string address) {
  run_on_worker(
      view, parts.executor,
      [resolve = parts.shared_jobs.resolve_url, address = std::move(address)]() mutable {
        // The look-up and the address are captured by value, so the worker does not depend on
        // `parts` or on the caller's string.
        return resolve(std::move(address));
      },
      [&shell = parts.shell](const Result<ResolvedUrl>& result) {
        // A failed look-up, or an address that resolves to something other than a channel, ends
        // here without a message.
        if (result && result->kind == ResolvedUrl::Kind::Channel) shell.navigate_to(route::Channel{result->id});
      });
}

void on_rich_link_click(const LinkParts& parts, QObject* view, std::string_view target) {
  std::visit(
      Overloaded{
          [&parts](const link_action::Seek& seek) {
            if (parts.player) parts.player->player().resume_at(seek.seconds);
            // Moves whichever container is registered as active; with none registered, nothing
            // scrolls.
            parts.scroll.scroll_page_by_key("home", false, PageScroller::now());
          },
          [&parts](const link_action::Search& search) { parts.shell.navigate_to(route::Search{search.query}); },
          [&parts, view](const link_action::OpenHandle& handle) { open_handle_task(parts, view, handle.address); },
          [&parts](const link_action::Navigate& go) { parts.shell.navigate_to(go.route); },
          [](const link_action::External& link) { open_external_url(link.url); },
          [](const link_action::Ignore&) {},
      },
      rich_link_action(target));
}

}  // namespace kelvarin::ui
