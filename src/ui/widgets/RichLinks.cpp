/*
 * A clicked target is first turned into one link action, which the visitor then carries out. All
 * of them act at once on the UI thread except a handle, whose address goes to a worker and comes
 * back as a navigation. The context is captured by reference and has to outlive that request.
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

void open_handle_task(UiContext& ui, QObject* view, std::string address) {
  run_on_worker(
      view, ui.executor(),
      [resolve = ui.shared_jobs().resolve_url, address = std::move(address)]() mutable {
        return resolve(std::move(address));
      },
      [&ui](const Result<ResolvedUrl>& result) {
        // A failed look-up, or an address that names something other than a channel, ends here
        // without a message.
        if (result && result->kind == ResolvedUrl::Kind::Channel) ui.shell().navigate_to(route::Channel{result->id});
      });
}

void on_rich_link_click(UiContext& ui, QObject* view, std::string_view target) {
  // The visitor needs a branch for each kind of action, so a new kind does not compile until it is
  // handled here; this is why Ignore has an empty one.
  std::visit(Overloaded{
                 [&ui](const link_action::Seek& seek) {
                   ui.player().player().resume_at(seek.seconds);
                   ui.scroll_state().scroll_page_by_key("home", false, PageScroller::now());
                 },
                 [&ui](const link_action::Search& search) { ui.shell().navigate_to(route::Search{search.query}); },
                 [&ui, view](const link_action::OpenHandle& handle) { open_handle_task(ui, view, handle.address); },
                 [&ui](const link_action::Navigate& go) { ui.shell().navigate_to(go.route); },
                 [](const link_action::External& link) { open_external_url(link.url); },
                 [](const link_action::Ignore&) {},
             },
             rich_link_action(target));
}

}  // namespace kelvarin::ui
