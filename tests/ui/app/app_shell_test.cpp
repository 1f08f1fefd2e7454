/*
 * Drives AppShell through its loaded views, its navigation and its port, and checks the routes,
 * tabs, focus, toasts, dialogs and window state that result. ShellFixture builds the shell over
 * stub pages, a store in a temporary folder and services that record their calls in the fixture's
 * members; load() then shows the root view. Where a change arrives through events, a test calls
 * process(), grab() or run_until() before it looks. Two tests need no fixture: they check the page
 * factory and the mapping from settings keys to the shell's struct.
 */
#include "ui/shell/AppShell.h"

#include "PlayerHarness.h"
#include "StubPages.h"
#include "TempDir.h"
#include "UiHarness.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/app/PageHost.h"
#include "ui/app/ShellActions.h"
#include "ui/dialogs/UpdateFlow.h"
#include "ui/kit/OpenMenu.h"
#include "ui/kit/Toasts.h"
#include "ui/shell/ShellViewModel.h"
#include "ui/tasks/AppTaskContext.h"
#include "ui/tasks/TaskContext.h"

#include <gtest/gtest.h>

#include <QTest>

#include <mutex>

namespace kelvarin::ui {
namespace {

// The real shell views over the real root view state, with a store file, the settings and the
// real Player over a fake engine.
struct ShellFixture {
  // `app_tasks`: the shell's tasks are the program's task context over the harness's kit.
  explicit ShellFixture(std::string_view argument = "", bool app_tasks = false) {
    // Stays null unless app_tasks is set, and the shell is then given that null. Otherwise
    // own_tasks is built over the harness and updates over own_tasks, so the members must keep
    // their declaration order: updates is destroyed first, while all it was built over is still
    // there.
    TaskContext* tasks = nullptr;
    if (app_tasks) {
      tasks =
          &own_tasks.emplace(h.kit(), thread_worker(), h.clock(), h.context().shared_jobs(), AppTaskContext::Hooks{});
      // The shell's dialogs show the update flow's state.
      h.context().set_part<ui::UpdateFlow>(&updates.emplace(*tasks, update_status, *db, UpdateFlow::Hooks{}));
    }
    // Installed before the harness takes its settings, as the next two calls read this scope's
    // holder. It is separate from the settings member, which is what the shell's own service
    // returns.
    settings_scope.emplace();
    h.apply_settings(*settings_scope->holder().current());
    h.use_settings(settings_scope->holder());
    h.use_store(*db);
    AppShell::Deps deps;
    deps.player = player.player.get();
    deps.tasks = tasks;
    deps.pages = &pages;
    deps.ui = &h.context();
    deps.worker = &thread_worker();
    // Matches by prefix in the order of history and ignores the limit. An empty prefix matches
    // every entry.
    deps.services.match_search_history = [this](std::string_view prefix, int64_t) {
      std::vector<std::string> out;
      for (const auto& q : history)
        if (q.starts_with(prefix)) out.push_back(q);
      return out;
    };
    deps.services.add_search_history = [this](std::string_view q) { added.emplace_back(q); };
    // Returns a copy made at the time of the call, so a test can still change f.settings after the
    // fixture is built, as the minimising test does with background_play.
    deps.services.settings = [this] { return settings; };
    deps.services.clear_device_sign_in = [this] { ++sign_outs; };
    deps.services.show_in_file_manager = [this](const std::filesystem::path& file) {
      std::lock_guard lock(mutex);  // called on a worker
      shown_files.push_back(file);
      return Status();
    };
    // Built last, because the services capture this and reach into the members set up above.
    shell = std::make_unique<AppShell>(argument, std::move(deps));
  }
  ~ShellFixture() {
    // The views are unloaded before the shell they were loaded over is destroyed. The members that
    // the services use go only after this body, so a late call from the shell still finds them.
    h.unload();
    shell.reset();
  }

  // Kept apart from the constructor so that a test can fill history, change settings or start
  // playback before the views exist. The dialog tests load the root themselves, since they pass it
  // a dialog layer as well.
  QQuickItem* load() {
    QQuickItem* root = h.load("ShellRoot", {{"width", 960}, {"height", 600}});
    shell->attach_window(&h.window());
    h.grab();
    return root;
  }
  void key(int k, Qt::KeyboardModifiers mods = {}) { h.key(k, mods); }
  std::vector<std::string> toasts() {
    std::vector<std::string> out;
    for (const auto& t : h.kit().toasts()->list().list()) out.push_back(t.message);
    return out;
  }
  // Null when the item named "page" is not a PageHost.
  PageHost* host() { return qobject_cast<PageHost*>(h.find("page")); }

  test::PlayerHarness player;  // first: its settings go last
  test::TempDir dir;
  ManualClock clock;
  // Needs dir and clock, so it must be declared after both. The reverse order of destruction also
  // lets the store go before TempDir removes the folder it lies in.
  std::unique_ptr<Store> db = std::move(Store::open(dir.path() / "kelvarin.db", clock).value());
  ShellSettings settings;  // what the shell reads, at each read
  std::optional<ScopedSettings> settings_scope;
  test::UiHarness h;
  PageFactory pages = test::stub_pages();
  std::optional<AppTaskContext> own_tasks;
  UpdateStatus update_status;
  std::optional<UpdateFlow> updates;
  std::vector<std::string> history;
  std::vector<std::string> added;
  std::mutex mutex;
  std::vector<std::filesystem::path> shown_files;
  int sign_outs = 0;
  std::unique_ptr<AppShell> shell;
};

TEST(AppShell, KeptPagesComeBackWithTheirItems) {
  ShellFixture f;
  f.load();
  PageHost* host = f.host();
  ASSERT_TRUE(host);
  QQuickItem* home_item = host->pageItem();
  ASSERT_TRUE(home_item);
  EXPECT_EQ(host->page(), page_object(f.shell->navigation().page()));
  EXPECT_EQ(home_item->property("page").value<QObject*>(), host->page());
  f.h.screenshot("app-shell-start");

  // The home page moves to the back stack: its item is hidden but not destroyed, which is why the
  // same pointer can be compared again after go_back().
  f.shell->navigation().navigate(route::History{});
  f.h.process();
  EXPECT_NE(host->pageItem(), home_item);
  EXPECT_FALSE(home_item->isVisible());
  EXPECT_EQ(f.h.window().title(), "History - Kelvarin");

  f.shell->navigation().go_back();
  f.h.process();
  EXPECT_EQ(host->pageItem(), home_item);  // the same item, as it was left
  EXPECT_TRUE(home_item->isVisible());
  EXPECT_EQ(home_item->size(), host->size());

  // Navigating on drops the forward history: that page and its item go.
  QPointer<QQuickItem> history_item = f.shell->navigation().forward_stack().front().page
                                          ? page_object(f.shell->navigation().forward_stack().front().page)->view()
                                          : nullptr;
  // The QPointer turns null by itself when the item is deleted. It must be set at this point, or
  // the isNull() check at the end would pass without proving anything.
  ASSERT_TRUE(history_item);
  f.shell->navigation().navigate(route::Settings{});
  f.h.process();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // what the event loop does
  EXPECT_TRUE(history_item.isNull());
}

// A route kind without a page showed a "This page is not available yet" block a user could reach;
// now a kind without a builder is a fault of the program, found when the pages are registered.
TEST(AppShell, EveryRegisteredPageKindIsBuiltAndAKindWithoutABuilderIsAFault) {
  PageFactory factory;
  int built = 0;
  factory.add(RouteKind::Channel, [&](const Route& r) {
    ++built;
    auto page = std::make_unique<test::StubPage>(r);
    // Stamps the route's id on the page, so the test can see that the builder was handed the very
    // route given to make().
    page->setObjectName(QString::fromStdString(std::get<route::Channel>(r).id));
    return page;
  });
  PageRef channel = factory.make(route::Channel{"UC1"});
  EXPECT_EQ(built, 1);
  EXPECT_EQ(page_object(channel)->objectName(), "UC1");
  PageRef again = factory.make(route::Channel{"UC1"});
  EXPECT_NE(channel, again);  // every call builds a new page

  // Runs each death test in a freshly started process instead of a bare fork, which could inherit
  // locks held by other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Only Channel has a builder so far, so every other kind is missing.
  EXPECT_EQ(factory.missing().size(), size_t(kRouteKindCount - 1));
  EXPECT_DEATH(factory.require_every_kind(), "no page is registered for the route kinds Home, Explore, .*, Downloads");
  EXPECT_DEATH(factory.make(route::Watch{"dQw4w9WgXcQ", {}, {}}), "no page is registered for the route kind Watch");
  // A builder that returns null is a fault of its own with its own message. The Watch check above
  // had to run before this registration, while the kind still had no builder.
  factory.add(RouteKind::Watch, [](const Route&) { return std::unique_ptr<PageObject>(); });
  EXPECT_DEATH(factory.make(route::Watch{"dQw4w9WgXcQ", {}, {}}),
               "the page builder of the route kind Watch made no page");

  // Every kind with a builder: nothing is missing, and the check lets the start go on.
  PageFactory stubs = test::stub_pages();
  EXPECT_TRUE(stubs.missing().empty());
  // The call returning is the check: a missing kind would end the process here.
  stubs.require_every_kind();
  EXPECT_EQ(stubs.make(route::Settings{})->kind(), "StubPage");
}

TEST(AppShell, FullscreenFollowsTheWindowsOwnState) {
  ShellFixture f;
  f.load();
  // Fullscreen is entered from the watch page, because the last part of the test checks that
  // leaving that page ends it.
  f.shell->navigation().navigate(route::Watch{"dQw4w9WgXcQ", {}, {}});
  f.shell->toggleFullscreen();
  // The shell's flag follows the window's state, so the events have to be handled before either is
  // read.
  f.h.process();
  EXPECT_TRUE(f.h.window().windowStates().testFlag(Qt::WindowFullScreen));
  EXPECT_TRUE(f.shell->fullscreen());

  // The window leaves fullscreen on its own (the window manager's key): the layout follows, and the
  // next toggle enters fullscreen again instead of inverting.
  f.h.window().showNormal();
  f.h.process();
  EXPECT_FALSE(f.shell->fullscreen());
  f.shell->toggleFullscreen();
  f.h.process();
  EXPECT_TRUE(f.shell->fullscreen());

  // Going to another page leaves fullscreen, in the shell's flag and in the window alike.
  f.shell->navigation().navigate(route::Home{});
  f.h.process();
  EXPECT_FALSE(f.shell->fullscreen());
  EXPECT_FALSE(f.h.window().windowStates().testFlag(Qt::WindowFullScreen));
}

TEST(AppShell, MinimisingPausesAndRestoringResumes) {
  ShellFixture f;
  // With background play off, minimising has to pause. Playback is brought to 10 before the views
  // load, so there is something to pause and a position to save.
  f.settings.background_play = false;
  f.player.open(test::test_video("dQw4w9WgXcQ"));
  f.player.playing_at(10);
  f.load();
  f.h.window().showMinimized();
  f.h.process();
  EXPECT_TRUE(f.player.player->paused());
  EXPECT_FALSE(f.player.saves.empty());
  f.h.window().showNormal();
  f.h.process();
  EXPECT_FALSE(f.player.player->paused());
}

TEST(AppShell, KeysReachTheRulesThroughTheRootItem) {
  ShellFixture f;
  f.history = {"cats", "cars"};
  f.load();
  // Read, not assumed, so the check below is only that Ctrl+T adds one tab.
  int made = static_cast<int>(f.shell->navigation().tabs().size());
  f.key(Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(static_cast<int>(f.shell->navigation().tabs().size()), made + 1);
  EXPECT_EQ(f.shell->navigation().active_tab(), 1u);
  EXPECT_TRUE(f.h.find("tabs")->isVisible());

  f.key(Qt::Key_Slash);  // focus the search box
  EXPECT_TRUE(f.h.get("search-input")->hasActiveFocus());
  EXPECT_TRUE(f.shell->search().suggestions_open());
  // Both history entries are listed, as the box is empty. Down goes to row 0, "cats"; Up from
  // there wraps round to the last row, 1, which is "cars".
  f.key(Qt::Key_Down);
  EXPECT_EQ(f.shell->search().suggestion_highlight(), 0u);
  f.key(Qt::Key_Up);
  EXPECT_EQ(f.shell->search().suggestion_highlight(), 1u);
  f.key(Qt::Key_Return);  // submits the highlighted row
  EXPECT_EQ(f.shell->navigation().route(), Route(route::Search{"cars"}));
  EXPECT_EQ(f.h.get("search-input")->property("text").toString(), "cars");
  // After the submit the focus is back on the root item, which the window's shortcuts that follow
  // depend on.
  EXPECT_EQ(f.h.window().activeFocusItem(), f.h.get("app-root"));
  EXPECT_EQ(f.added, std::vector<std::string>{"cars"});

  f.key(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(f.shell->navigation().route(), Route(route::Home{}));
  // Qt reports Tab with Shift held as Key_Backtab, so this is Ctrl+Shift+Tab: from tab 1 back to
  // tab 0.
  f.key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(f.shell->navigation().active_tab(), 0u);
}

TEST(AppShell, EscapeClosesTheMenuThenTheSuggestions) {
  ShellFixture f;
  f.load();
  // The menu and the suggestions are open together, so each Escape must close just one layer: the
  // menu first, with the suggestions left open, then the suggestions, which also returns the focus
  // to the root.
  f.h.kit().menu()->open(10, 10, {ContextMenuItem::make("x", "x", [] {})});
  f.key(Qt::Key_Slash);
  f.key(Qt::Key_Escape);
  EXPECT_FALSE(f.h.kit().menu()->isOpen());
  EXPECT_TRUE(f.shell->search().suggestions_open());
  f.key(Qt::Key_Escape);
  EXPECT_FALSE(f.shell->search().suggestions_open());
  EXPECT_EQ(f.h.window().activeFocusItem(), f.h.get("app-root"));
}

TEST(AppShell, AStartLinkReplacesTheStartPageAndFillsTheSearchBox) {
  ShellFixture f("https://www.youtube.com/results?search_query=lo-fi+beats");
  f.load();
  // The plus sign in the query stands for a space, so "lo-fi+beats" is searched as "lo-fi beats".
  // The empty back stack shows that the link took the place of the start page and was not added on
  // top of it.
  EXPECT_EQ(f.shell->navigation().route(), Route(route::Search{"lo-fi beats"}));
  EXPECT_EQ(f.h.get("search-input")->property("text").toString(), "lo-fi beats");
  EXPECT_TRUE(f.shell->navigation().back_stack().empty());
}

TEST(AppShell, HandedOverLinksOpenOnlyWhatTheyName) {
  ShellFixture f;
  f.load();
  // Texts shaped like an option or a relative path, bare and as the id inside the program's own
  // link form. Each must be refused with the route left at Home.
  for (const char* crafted : {"--exec=x", "../x", "kelvarin:open?v=../x", "kelvarin:open?v=--exec=x"}) {
    EXPECT_FALSE(f.shell->open_link(crafted)) << crafted;
  }
  EXPECT_EQ(f.shell->navigation().route(), Route(route::Home{}));
  EXPECT_TRUE(f.shell->open_link("kelvarin:open?v=dQw4w9WgXcQ"));
  EXPECT_EQ(f.shell->navigation().route(), Route(route::Watch{"dQw4w9WgXcQ", {}, {}}));
}

TEST(AppShell, ResolvedLinksPassTheSameIdChecks) {
  ShellFixture f;
  f.load();
  // What the link resolver and the account tasks open comes from servers' answers.
  f.shell->shell_port()->navigate(route::Channel{"../../x"});
  // A video id has 11 characters, so "short" is refused, as is the channel id before it; navigate
  // and navigate_to both leave the route at Home.
  f.shell->shell_port()->navigate_to(route::Watch{"short", {}, {}});
  EXPECT_EQ(f.shell->navigation().route(), Route(route::Home{}));
  // Only the bad part is dropped: "PL x" has a space and is no playlist id, but the video and its
  // start at 5 seconds are kept. "PLx" below, without the space, is accepted.
  f.shell->shell_port()->navigate(route::Watch{"dQw4w9WgXcQ", "PL x", 5.0});
  EXPECT_EQ(f.shell->navigation().route(), Route(route::Watch{"dQw4w9WgXcQ", {}, 5.0}));
  f.shell->shell_port()->navigate(route::Playlist{"PLx"});
  EXPECT_EQ(f.shell->navigation().route(), Route(route::Playlist{"PLx"}));
}

TEST(AppShell, ShowInFolderRefusesMissingFilesAndHandsTheRestToTheFileManager) {
  ShellFixture f;
  f.load();
  test::TempDir dir;
  f.shell->show_in_folder(dir / "gone.mp4");
  // An existing folder is refused with the same message as a missing file, since only files can be
  // shown.
  f.shell->show_in_folder(dir.path());
  EXPECT_EQ(f.toasts(),
            (std::vector<std::string>{"File not found (moved or deleted)", "File not found (moved or deleted)"}));
  auto file = dir.write("video.mp4", "x");
  f.shell->show_in_folder(file);
  // The file manager service runs on a worker, so the test waits for it. The lock is taken anew at
  // each look and released in between, which lets the worker append.
  EXPECT_TRUE(f.h.run_until([&] {
    std::lock_guard lock(f.mutex);
    return !f.shown_files.empty();
  }));
  std::lock_guard lock(f.mutex);
  EXPECT_EQ(f.shown_files, std::vector<std::filesystem::path>{file});
}

TEST(AppShell, SignOutRebuildsTheAccountPages) {
  ShellFixture f;
  f.load();
  auto home = f.shell->navigation().page();
  // The sign-in is cleared through the service exactly once and the toast is there at once; the
  // page is compared after the events have run and must be another one than before.
  f.shell->sign_out();
  EXPECT_EQ(f.sign_outs, 1);
  EXPECT_EQ(f.toasts(), std::vector<std::string>{"Signed out"});
  f.h.process();
  EXPECT_NE(f.shell->navigation().page(), home);
}

// The account button shows the context's device account, as it is when the shell draws.
TEST(AppShell, TheAccountShownIsTheContextsDeviceAccount) {
  ShellFixture f;
  // in decides whether the shell counts as signed in, and shown only supplies the name. The last
  // case keeps an account without a sign-in: its name must not appear.
  const struct {
    const char* label;
    bool in;
    std::optional<auth::Account> shown;
    bool signed_in;
    const char* name;
  } cases[] = {
      {"signed out", false, std::nullopt, false, ""},
      {"signed in", true, auth::Account{"Ada Lovelace", std::string("@ada"), std::nullopt}, true, "Ada Lovelace"},
      {"signed in, not looked up yet", true, std::nullopt, true, ""},
      {"no refresh token, an account left", false, auth::Account{"Old", std::nullopt, std::nullopt}, false, ""},
  };
  shell::ShellViewModel& view = f.h.context().part<shell::ShellViewModel>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    f.h.account().in = c.in;
    f.h.account().shown = c.shown;
    // The view model takes in the changed account when it is refreshed, so every case needs this
    // call before its checks.
    view.refresh();
    EXPECT_EQ(view.signedIn(), c.signed_in);
    EXPECT_EQ(view.accountName().toStdString(), c.name);
  }
}

TEST(AppShell, TheDialogLayerDrawsTheDialogsAndEscapeClosesThem) {
  // Asks for the program's task context, since the dialog layer shows the update flow's state and
  // that part is only set along with it.
  ShellFixture f("", true);
  QQuickItem* root =
      f.h.load("ShellRoot",
               {{"width", 960}, {"height", 600}, {"dialogLayerSource", QUrl("qrc:/qt/qml/Kelvarin/DialogLayer.qml")}});
  ASSERT_TRUE(root);
  // Hands the shell its root view, from which it also gets the window; attach_window is not called
  // in this test.
  f.shell->rootViewReady(root);
  EXPECT_EQ(f.shell->window(), &f.h.window());
  bool submitted = false;
  f.shell->open_dialog(make_prompt("New playlist", "Name", [&](std::string) { submitted = true; }));
  f.h.grab();
  ASSERT_TRUE(f.h.find("dlg-input"));
  EXPECT_TRUE(f.h.find("dialog-backdrop")->isVisible());
  QTest::qWait(300);  // the entrance animation
  f.h.screenshot("app-view-prompt");
  f.key(Qt::Key_Escape);  // from inside the prompt's field
  EXPECT_FALSE(f.shell->dialogs().is_open());
  EXPECT_FALSE(submitted);
}

// Every dialog gives the keyboard focus back to where it was when it opened, however it was opened
// and closed: the window's own keys (so its shortcuts work again), a text field, a control reached
// with Tab.
TEST(AppShell, ADialogGivesTheFocusBackToWhereItWasWhenItCloses) {
  ShellFixture f("", true);
  QQuickItem* root =
      f.h.load("ShellRoot",
               {{"width", 960}, {"height", 600}, {"dialogLayerSource", QUrl("qrc:/qt/qml/Kelvarin/DialogLayer.qml")}});
  ASSERT_TRUE(root);
  f.shell->rootViewReady(root);
  f.shell->attach_window(&f.h.window());
  f.h.grab();
  enum class Open { Prompt, Confirm };
  enum class Close { CancelClick, Escape, Submit };
  struct Case {
    const char* name;
    const char* focused;  // what holds the focus as the dialog opens
    Open open;
    Close close;
  };
  // One shell and window serve all the cases in turn, so each must end with its dialog closed and
  // the focus back in place before the next begins.
  const std::vector<Case> cases = {
      {"the window, a prompt cancelled by a click", "app-root", Open::Prompt, Close::CancelClick},
      {"the window, a prompt closed with Escape", "app-root", Open::Prompt, Close::Escape},
      {"the window, a prompt submitted with Enter", "app-root", Open::Prompt, Close::Submit},
      {"the window, a confirmation cancelled", "app-root", Open::Confirm, Close::CancelClick},
      {"the window, a confirmation confirmed", "app-root", Open::Confirm, Close::Submit},
      {"the search box, a prompt submitted with Enter", "search-input", Open::Prompt, Close::Submit},
      {"the search box, a confirmation closed with Escape", "search-input", Open::Confirm, Close::Escape},
      {"a button reached with Tab, a prompt submitted", "menu", Open::Prompt, Close::Submit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QQuickItem* before = f.h.get(c.focused);
    // Here the focus lands on a control inside "menu", not on "menu" itself, so before is replaced
    // by the item that really holds it. Starting from the root makes Tab reach the bar's first
    // control.
    if (std::string(c.focused) == "menu") {
      f.h.get("app-root")->forceActiveFocus();
      f.key(Qt::Key_Tab);  // the bar's first control: the key focus in it
      before = f.h.window().activeFocusItem();
      ASSERT_TRUE(before && before->parentItem() == f.h.get("menu"));
    } else {
      before->forceActiveFocus();
    }
    f.h.process();
    ASSERT_TRUE(before->hasActiveFocus());
    if (c.open == Open::Prompt) f.shell->open_dialog(make_prompt("New playlist", "Name", [](std::string) {}));
    else f.shell->open_dialog(make_confirm("Delete playlist?", "This cannot be undone.", "Delete", [] {}));
    f.h.grab();
    ASSERT_TRUE(f.shell->dialogs().is_open());
    QQuickItem* in_dialog = f.h.get(c.open == Open::Prompt ? "dlg-input" : "dlg-ok");
    // Moves the focus into the dialog first; had it stayed on the opener, the final comparison
    // would pass without anything being given back.
    in_dialog->forceActiveFocus();  // the user works in the dialog
    f.h.process();
    switch (c.close) {
      case Close::CancelClick: f.h.click(f.h.get("dlg-cancel")); break;
      case Close::Escape: f.key(Qt::Key_Escape); break;
      case Close::Submit:
        if (c.open == Open::Prompt) {
          // Typed through the window, key by key, so the text goes wherever the keyboard focus is,
          // as it would for a user.
          for (char ch : std::string("Road trip")) QTest::keyClick(&f.h.window(), ch);
          f.key(Qt::Key_Return);
        } else {
          f.h.click(f.h.get("dlg-ok"));
        }
        break;
    }
    f.h.grab();
    ASSERT_FALSE(f.shell->dialogs().is_open());
    QQuickItem* now = f.h.window().activeFocusItem();
    EXPECT_EQ(now, before) << "the focus is on " << (now ? now->objectName().toStdString() : "nothing") << " of "
                           << (now && now->parentItem() ? now->parentItem()->objectName().toStdString() : "");
  }
}

// A dialog whose opener is no longer shown when it closes (its page put away) gives the focus to the
// window's keys.
TEST(AppShell, ADialogWhoseOpenerIsNoLongerShownGivesTheFocusToTheWindow) {
  ShellFixture f("", true);
  QQuickItem* root =
      f.h.load("ShellRoot",
               {{"width", 960}, {"height", 600}, {"dialogLayerSource", QUrl("qrc:/qt/qml/Kelvarin/DialogLayer.qml")}});
  ASSERT_TRUE(root);
  f.shell->rootViewReady(root);
  f.shell->attach_window(&f.h.window());
  f.h.grab();
  QQuickItem* field = f.h.get("search-input");
  field->forceActiveFocus();
  ASSERT_TRUE(field->hasActiveFocus());
  f.shell->open_dialog(make_prompt("New playlist", "Name", [](std::string) {}));
  f.h.grab();
  // Hides the opener while the dialog is open, so on closing there is no visible item to return to
  // and the root takes the focus.
  field->setVisible(false);
  f.h.click(f.h.get("dlg-cancel"));
  f.h.grab();
  EXPECT_EQ(f.h.window().activeFocusItem(), f.h.get("app-root"));
  field->setVisible(true);
}

// Each key the shell reads reaches its own member; the defaults' record gives the struct's defaults.
TEST(AppShell, TheSettingsKeysReachTheirMembers) {
  struct Case {
    const char* keys;
    std::function<void(ShellSettings&)> expect;
  };
  // Every case changes one member of a default struct and the whole structs are compared, so a key
  // that reached the wrong member, or a second one, would fail. The empty object checks the
  // defaults themselves.
  const Case cases[] = {
      {"{}", [](ShellSettings&) {}},
      {R"({"start_page": "history"})", [](ShellSettings& s) { s.start_page = "history"; }},
      {R"({"seek_step": 10.0})", [](ShellSettings& s) { s.seek_step = 10; }},
      {R"({"shorts_in_player": true})", [](ShellSettings& s) { s.shorts_in_player = true; }},
      {R"({"background_play": false})", [](ShellSettings& s) { s.background_play = false; }},
      {R"({"hide_shorts": true})", [](ShellSettings& s) { s.hide_shorts = true; }},
      {R"({"hide_explore": true})", [](ShellSettings& s) { s.hide_explore = true; }},
  };
  for (const Case& c : cases) {
    ShellSettings expected;
    c.expect(expected);
    EXPECT_EQ(shell_settings_of(*test::settings_with(c.keys)), expected) << c.keys;
  }
  // The download folder is not part of ShellSettings; it is read from the holder by a function of
  // its own, so it is checked apart from the table.
  const auto holder = test::settings_holder_with(R"({"download_dir": "/media/films"})");
  EXPECT_EQ(download_dir_setting(*holder), "/media/films");
}

}  // namespace
}  // namespace kelvarin::ui
