// The control bar's chapter label flipped a flag the watch page never read, its Next button read a
// next video nothing wrote, and Shift+N had no next video at all; now the page, the page's player
// view and the shell's keys share one watch session, driven here together in the shell's window.
#include "settings/SettingsHolder.h"
#include "ui/app/PageHost.h"
#include "ui/shell/AppShell.h"
#include "ui/startup/Wiring.h"

#include "StubPages.h"
#include "WatchFixture.h"

namespace kelvarin::ui::watch {
namespace {

using namespace std::chrono_literals;
using test::watch_next_of;

class WatchSessionTest : public test::WatchFixture {
 protected:
  WatchSessionTest() {
    pages.add(RouteKind::Watch, [this](const Route& r) -> std::unique_ptr<PageObject> {
      return std::make_unique<WatchPage>(std::get<route::Watch>(r), watch_parts(h.context()), jobs());
    });
    AppShell::Deps deps;
    deps.pages = &pages;
    deps.services.settings = [] { return shell_settings_of(*current_settings()); };
    deps.ui = &h.context();
    deps.worker = &thread_worker();
    shell = std::make_unique<AppShell>("https://www.youtube.com/watch?v=vid00000001", std::move(deps));
    h.load("ShellRoot", {{"width", 1400}, {"height", 900}});
    shell->attach_window(&h.window());
  }
  ~WatchSessionTest() override {
    h.unload();
    shell.reset();
  }

  WatchPage* shown_page() { return qobject_cast<WatchPage*>(page_object(shell->navigation().page())); }
  QQuickItem* drawn(const QString& name) { return test::find_drawn(h, h.window(), name, test::Find::Visible); }
  const route::Watch* watch_route() { return std::get_if<route::Watch>(&shell->navigation().route()); }

  PageFactory pages = test::stub_pages();
  std::unique_ptr<AppShell> shell;
};

TEST_F(WatchSessionTest, ChapterLabelNextButtonAndShiftNFollowThePage) {
  WatchPage* page = shown_page();
  ASSERT_TRUE(page);
  WatchNext w = watch_next_of("vid00000001");
  w.chapters = {{"Intro", std::nullopt, 0}, {"The middle part", std::nullopt, 65}};
  next.answer("vid00000001", w);
  ASSERT_TRUE(until([&] { return page->details_status() == DetailsStatus::Loaded; }));
  play_loaded(1);

  // The chapter label opens the page's chapters panel and closes it again.
  QQuickItem* chapter = nullptr;
  ASSERT_TRUE(until([&] { return (chapter = drawn("c-chapter")) != nullptr; }));
  h.click(chapter);
  EXPECT_TRUE(page->chaptersPanelOpen());
  ASSERT_TRUE(until([&] { return drawn("w-chapters-panel") != nullptr; }));
  h.screenshot("watch-session-chapters");
  h.click(drawn("c-chapter"));
  EXPECT_FALSE(page->chaptersPanelOpen());
  EXPECT_TRUE(until([&] { return drawn("w-chapters-panel") == nullptr; }));

  // The page's up-next video shows Next, which opens it.
  ASSERT_TRUE(h.watch_session().next_video());
  EXPECT_EQ(h.watch_session().next_video()->id, "nextvid0000");
  QQuickItem* next_button = nullptr;
  ASSERT_TRUE(until([&] { return (next_button = drawn("c-next")) != nullptr; }));
  h.click(next_button);
  ASSERT_TRUE(until([&] { return watch_route() && watch_route()->video_id == "nextvid0000"; }));

  // That page's own up-next video is what Shift+N opens.
  WatchPage* second = shown_page();
  ASSERT_TRUE(second);
  next.answer("nextvid0000", watch_next_of("nextvid0000"));
  ASSERT_TRUE(until([&] { return second->details_status() == DetailsStatus::Loaded; }));
  ASSERT_TRUE(h.watch_session().next_video());
  EXPECT_EQ(h.watch_session().next_video()->id, "nextnextvid");
  h.key(Qt::Key_N, Qt::ShiftModifier);
  EXPECT_TRUE(until([&] { return watch_route() && watch_route()->video_id == "nextnextvid"; }));
}

TEST_F(WatchSessionTest, TheWatchTabsCaptionFollowsThePlayersTitleAsItArrives) {
  // Regression: a video opened from a link kept "Video" in its tab while it played; its title
  // showed only when something else redrew the shell.
  WatchPage* page = shown_page();
  ASSERT_TRUE(page);
  shell->navigation().open_in_new_tab(route::Home{}, false);
  const auto tab_shows = [&](const char* caption) {
    return until([&] {
      QQuickItem* tab = drawn("tab-1");
      return tab && test::find_shown_text(tab, caption);
    });
  };
  ASSERT_TRUE(tab_shows("Video"));

  // The title the streams' answer gives, then the one of the page's details.
  play_loaded(1);
  EXPECT_TRUE(tab_shows("Stream title"));
  next.answer("vid00000001", watch_next_of("vid00000001", "A title that arrives later"));
  ASSERT_TRUE(until([&] { return page->details_status() == DetailsStatus::Loaded; }));
  EXPECT_TRUE(tab_shows("A title that arrives later"));
  h.screenshot("watch-tab-caption");

  // The tab's next video takes its own title the same way.
  QQuickItem* next_button = nullptr;
  ASSERT_TRUE(until([&] { return (next_button = drawn("c-next")) != nullptr; }));
  h.click(next_button);
  ASSERT_TRUE(until([&] { return watch_route() && watch_route()->video_id == "nextvid0000"; }));
  next.answer("nextvid0000", watch_next_of("nextvid0000", "The next one's title"));
  EXPECT_TRUE(tab_shows("The next one's title"));
}

}  // namespace
}  // namespace kelvarin::ui::watch
