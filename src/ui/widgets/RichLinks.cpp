#include "ui/widgets/RichLinks.h"

#include "api/innertube/Jobs.h"
#include "core/Overloaded.h"
#include "ui/app/ShellActions.h"
#include "ui/mod/ErrorText.h"
#include "ui/mod/QtWorker.h"
#include "ui/player/PlayerEntity.h"
#include "ui/widgets/PageScroller.h"
#include "ui/widgets/RichTextRules.h"
#include "ui/widgets/SmoothScroll.h"

#include <QCoreApplication>

namespace kelvarin::ui {

void open_handle_task(std::string address) {
  run_on_worker(
      QCoreApplication::instance(), [address = std::move(address)] { return resolve_url_job(address); },
      [](const Result<ResolvedUrl>& result) {
        if (result && result->kind == ResolvedUrl::Kind::Channel) navigate_to(route::Channel{result->id});
      });
}

void on_rich_link_click(std::string_view target) {
  std::visit(Overloaded{
                 [](const link_action::Seek& seek) {
                   if (PlayerEntity* p = PlayerEntity::handle()) p->player().resume_at(seek.seconds);
                   scroll_state().scroll_page_by_key("home", false, PageScroller::now());
                 },
                 [](const link_action::Search& search) { navigate_to(route::Search{search.query}); },
                 [](const link_action::OpenHandle& handle) { open_handle_task(handle.address); },
                 [](const link_action::Navigate& go) { navigate_to(go.route); },
                 [](const link_action::External& link) { open_external_url(link.url); },
                 [](const link_action::Ignore&) {},
             },
             rich_link_action(target));
}

}  // namespace kelvarin::ui
