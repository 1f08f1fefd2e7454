// The root view with its top bar, search box, tab strip, sidebar and drawer, over a real navigation
// and search box and a real store file, with the root view's own state faked.
#include "ShellFakes.h"
#include "StoreStatements.h"
#include "UiHarness.h"

#include "import/Import.h"

#include "settings/SettingsHolder.h"
#include "store/Sqlite.h"
#include "store/Store.h"
#include "ui/kit/OpenMenu.h"
#include "ui/kit/PalObject.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include <atomic>
#include <functional>
#include <thread>

namespace kelvarin::shell {
namespace {

using namespace std::chrono_literals;
namespace route = ui::route;
using ui::Route;

TEST(ShellRoot, OneTabShowsTheBarTheSidebarAndThePageAndNoStrip) {
  ShellWindow t;
  ASSERT_TRUE(t.load());
  for (const char* name : {"app-root",  "topbar",       "menu",       "back",     "refresh", "logo",     "drag-l",
                           "drag-r",    "drag-c",       "dl",         "settings", "sign-in", "win-min",  "win-max",
                           "win-close", "search-input", "search-btn", "sidebar",  "s-home",  "page-area"})
    EXPECT_TRUE(t.shown(name)) << name;
  EXPECT_FALSE(t.shown("account"));
  EXPECT_FALSE(t.shown("tabs"));
  EXPECT_FALSE(t.shown("suggestions"));
  EXPECT_FALSE(t.shown("mini"));
  EXPECT_EQ(t.item("back")->opacity(), 0.35);  // nothing to go back to
  EXPECT_EQ(t.item("search-input")->property("text").toString(), "");
}

TEST(ShellRoot, TheSearchBoxIs640PixelsWideWhenThereIsRoom) {
  ShellWindow t;
  ASSERT_TRUE(t.load(1600, 800));
  EXPECT_EQ(t.item("search-btn")->parentItem()->width(), 640);
  EXPECT_GT(t.item("drag-l")->width(), 24);
}

TEST(ShellRoot, TheSearchBoxShrinksOnlyAfterTheDragAreas) {
  ShellWindow t;
  ASSERT_TRUE(t.load(720, 480));
  const qreal search = t.item("search-btn")->parentItem()->width();
  EXPECT_GE(search, 220);
  EXPECT_LT(search, 640);
  EXPECT_EQ(t.item("drag-l")->width(), 24);
  EXPECT_EQ(t.item("drag-r")->width(), 24);
}

TEST(ShellRoot, TwoTabsShowTheStripWhoseClicksReachTheNavigation) {
  ShellWindow t;
  ASSERT_TRUE(t.load());
  t.s.nav.navigate(route::History{});
  t.s.nav.open_in_new_tab(route::Search{"cats"}, false);
  ASSERT_TRUE(t.shown("tabs"));
  for (const char* name : {"tab-1", "tab-2", "tab-close-1", "tab-close-2", "tab-new"})
    EXPECT_TRUE(t.shown(name)) << name;
  EXPECT_EQ(t.item("tab-1")->width(), 200);

  t.tap("tab-2");  // a click activates
  EXPECT_EQ(t.s.nav.active_tab(), 1u);
  EXPECT_EQ(t.route(), Route(route::Search{"cats"}));

  t.tap("tab-new");
  ASSERT_EQ(t.s.nav.tabs().size(), 3u);
  EXPECT_EQ(t.s.nav.active_tab(), 2u);

  t.tap("tab-close-1");  // an inactive tab's close button closes it without activating it
  EXPECT_EQ(t.s.nav.tabs().size(), 2u);
  EXPECT_EQ(t.s.nav.active_tab(), 1u);
  EXPECT_EQ(t.route(), Route(route::Home{}));

  t.tap("tab-2", Qt::MiddleButton);  // the middle button closes the tab under it
  EXPECT_EQ(t.s.nav.tabs().size(), 1u);
  EXPECT_FALSE(t.shown("tabs"));
}

TEST(ShellRoot, TheMenuButtonSwitchesTheRailOrOpensTheDrawerOnWatch) {
  ShellWindow t;
  ASSERT_TRUE(t.load());
  t.tap("menu");
  EXPECT_FALSE(t.s.expanded);
  EXPECT_FALSE(t.shown("sidebar"));
  for (const char* name : {"r-home", "r-shorts", "r-subs", "r-you", "r-dl"}) EXPECT_TRUE(t.shown(name)) << name;
  t.tap("r-dl");
  EXPECT_EQ(t.route(), Route(route::Downloads{}));

  t.s.nav.navigate(route::Watch{"abcdefghijk", {}, {}});
  EXPECT_FALSE(t.shown("r-home"));  // no sidebar of its own on Watch
  EXPECT_FALSE(t.shown("drawer"));
  t.tap("menu");
  EXPECT_FALSE(t.s.expanded);  // the sidebar flag is left alone
  ASSERT_TRUE(t.shown("drawer"));
  EXPECT_TRUE(t.shown("s-home"));  // the drawer holds the full sidebar
  EXPECT_GE(t.item("drawer")->mapToScene({0, 0}).y(), 56);
  t.tap("drawer-scrim");
  EXPECT_FALSE(t.shown("drawer"));

  t.tap("menu");
  t.tap("s-hist");  // choosing an entry navigates and closes the drawer
  EXPECT_EQ(t.route(), Route(route::History{}));
  EXPECT_FALSE(t.s.nav.drawer_open());
}

TEST(ShellRoot, SidebarEntriesNavigateTheCurrentTabWhateverIsHeld) {
  ShellWindow t;
  for (int i = 1; i <= 8; ++i)  // the store lists them by name, so UC1 to UC7 are the first seven
    ASSERT_TRUE(t.db->upsert_subscription("UC" + std::to_string(i), "Channel " + std::to_string(i), std::nullopt).ok());
  ASSERT_TRUE(t.load(1280, 1200));
  t.tap("s-ex-3", Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(t.route(), Route(route::Explore{3}));
  EXPECT_EQ(t.s.nav.tabs().size(), 1u);
  t.tap("s-lp-2");
  EXPECT_EQ(t.route(), Route(route::LocalPlaylist{2}));
  t.tap("s-sub-UC2");
  EXPECT_EQ(t.route(), Route(route::Channel{"UC2"}));
  EXPECT_FALSE(t.shown("s-sub-UC8"));
  t.tap("s-subs-more");
  EXPECT_TRUE(t.s.show_all);
  EXPECT_TRUE(t.h.run_until([&] { return t.shown("s-sub-UC8"); }));  // every channel read now
  t.tap("s-manage");
  EXPECT_EQ(t.route(), Route(route::Channels{}));
  t.tap("s-you");
  EXPECT_EQ(t.route(), Route(route::Playlists{}));
}

// Guards: every refresh of the shell made all the rows of the tab strip and the sidebar anew, and
// with them every item they draw, also when nothing they show had changed (at start-up the watch
// progress of a large history arriving did so twice before the first frame).
TEST(ShellRoot, ARefreshRedrawsOnlyTheTabsAndSidebarRowsThatChanged) {
  ShellWindow t;
  ASSERT_TRUE(t.load());
  t.s.nav.open_in_new_tab(route::Search{"cats"}, false);
  ASSERT_TRUE(t.shown("tab-2"));
  const QPointer<QQuickItem> home = t.item("s-home"), history = t.item("s-hist"), tab = t.item("tab-1");
  auto active = [](QQuickItem* row) { return row->parentItem()->property("active").toBool(); };
  ASSERT_TRUE(active(home));
  for (int i = 0; i < 3; ++i) t.s.model->refresh();
  t.h.grab();
  EXPECT_EQ(t.item("s-home"), home.data());
  EXPECT_EQ(t.item("tab-1"), tab.data());

  t.s.nav.navigate(route::History{});  // the same rows, two of them highlighted otherwise
  t.h.grab();
  ASSERT_TRUE(home && history && tab);
  EXPECT_EQ(t.item("s-home"), home.data());
  EXPECT_EQ(t.item("s-hist"), history.data());
  EXPECT_EQ(t.item("tab-1"), tab.data());
  EXPECT_FALSE(active(home));
  EXPECT_TRUE(active(history));
  EXPECT_TRUE(tab->property("active").toBool());

  ASSERT_TRUE(t.db->upsert_subscription("UCnewlyfollowed000000000", "New", std::nullopt).ok());
  EXPECT_TRUE(t.h.run_until([&] { return t.shown("s-sub-UCnewlyfollowed000000000"); }));  // a row more
  EXPECT_TRUE(active(t.item("s-hist")));
}

// Guards: every refresh of the shell (one per key press in the search box) read the playlists and
// the followed channels from the store again.
TEST(ShellRoot, TheLibraryIsReadWhenTheStoreChangesItNotPerRefreshOrFrame) {
  ShellWindow t;
  ASSERT_TRUE(t.load());
  // Rows written through a second connection: the store hears nothing of them, so the sidebar shows
  // them only once it reads that list again.
  auto behind = sqlite::Connection::open(t.dir.path() / "kelvarin.db");
  ASSERT_TRUE(behind.ok()) << behind.error().to_string();
  auto written = behind->exec(
      "INSERT INTO playlists(name, created_at, protected) VALUES ('Unheard', 9, 1);"
      "INSERT INTO subscriptions(channel_id, name, added_at) VALUES ('UCunheard', 'Unheard', 9)");
  ASSERT_TRUE(written.ok()) << written.error().to_string();
  for (int i = 0; i < 5; ++i) t.h.grab();  // frames alone read nothing
  for (int i = 0; i < 3; ++i) t.s.model->refresh();
  EXPECT_FALSE(t.shown("s-lp-3"));
  EXPECT_FALSE(t.shown("s-sub-UCunheard"));
  ASSERT_TRUE(t.db->create_playlist("Road trip"));  // the playlists only
  EXPECT_TRUE(t.h.run_until([&] { return t.shown("s-lp-3"); }));
  EXPECT_FALSE(t.shown("s-sub-UCunheard"));
  ASSERT_TRUE(t.db->upsert_subscription("UCnewlyfollowed000000000", "New", std::nullopt).ok());
  EXPECT_TRUE(t.h.run_until([&] { return t.shown("s-sub-UCunheard"); }));  // the followed channels
  EXPECT_TRUE(t.shown("s-sub-UCnewlyfollowed000000000"));
}

// Bug: the store told of every batch of an import, and each time the sidebar read every followed
// channel again on the interface thread: an import of 500,000 channels froze the window for
// minutes. The import is read once, at its end, on a worker, and no further than the sidebar and
// the tab strip show: the first seven channels and how many there are, the Channel tabs' channels
// by their ids.
TEST(ShellRoot, ABigImportIsReadOnceOffTheInterfaceThreadAndOnlyAsFarAsShown) {
  ShellWindow t;
  ASSERT_TRUE(t.load());
  constexpr int kChannels = 20'000;
  auto id = [](int i) { return fmt::format("UC{:022}", i); };
  t.s.nav.open_in_new_tab(route::Channel{id(12'345)}, false);
  ASSERT_TRUE(t.shown("tab-2"));
  std::string csv = "Channel Id,Channel Url,Channel Title\n";
  for (int i = 0; i < kChannels; ++i) csv += fmt::format("{},,Channel {:05}\n", id(i), i);
  const auto file = t.dir.write("subscriptions.csv", csv);

  test::StoreStatements statements(*t.db);
  std::atomic<bool> imported{false};
  std::thread importer([&] {  // as the Settings page's import runs, on a worker
    EXPECT_TRUE(import_file(*t.db, t.settings->holder(), file).ok());
    imported = true;
  });
  const bool ended = t.h.run_until([&] { return imported.load(); });  // the window runs on meanwhile
  importer.join();
  ASSERT_TRUE(ended);
  auto shows_the_count = [&] {
    for (const auto& row : t.s.model->sidebar()->rows())
      if (row.id == "s-subs-more") return row.label == fmt::format("Show {} more", kChannels - 7);
    return false;
  };
  ASSERT_TRUE(t.h.run_until([&] { return shows_the_count() && t.shown(("s-sub-" + id(6)).c_str()); }));
  ASSERT_TRUE(
      t.h.run_until([&] { return test::find_shown_text(t.item("tabs"), QStringLiteral("Channel 12345")) != nullptr; }));
  EXPECT_FALSE(t.shown(("s-sub-" + id(7)).c_str()));

  EXPECT_EQ(statements.matching("subscriptions", std::this_thread::get_id()), std::vector<std::string>{})
      << "the interface thread reads nothing of the followed channels";
  EXPECT_EQ(statements.matching("COUNT(*) FROM subscriptions").size(), 1u) << "one read, at the import's end";
  const auto listed = statements.matching("FROM subscriptions ORDER BY");
  EXPECT_EQ(listed.size(), 1u);
  for (const auto& sql : listed) EXPECT_NE(sql.find("LIMIT"), std::string::npos) << sql;
  EXPECT_EQ(statements.matching("FROM subscriptions WHERE channel_id").size(), 1u)
      << "the tab's channel looked up by its id, once";
}

TEST(ShellRoot, TopBarButtonsReachTheNavigationAndTheShell) {
  ShellWindow t;
  ASSERT_TRUE(t.load());
  t.tap("settings");
  EXPECT_EQ(t.route(), Route(route::Settings{}));
  EXPECT_EQ(t.item("back")->opacity(), 1.0);
  t.tap("back");
  EXPECT_EQ(t.route(), Route(route::Home{}));
  t.tap("back");  // an empty stack: nothing happens
  EXPECT_EQ(t.route(), Route(route::Home{}));
  t.s.nav.navigate(route::History{});
  t.tap("logo");
  EXPECT_EQ(t.route(), Route(route::Home{}));
  const auto page = t.s.nav.page();
  t.tap("refresh");
  EXPECT_NE(t.s.nav.page(), page);
  t.tap("sign-in");
  EXPECT_EQ(t.s.calls.back(), "sign in");
  t.tap("dl");
  EXPECT_TRUE(t.s.downloads);
  EXPECT_TRUE(t.shown("dlp"));
  t.tap("dl");  // the button closes what it opened
  EXPECT_FALSE(t.s.downloads);
  EXPECT_FALSE(t.shown("dlp"));
}

TEST(ShellRoot, TheMouseBackAndForwardButtonsStepThroughTheHistory) {
  ShellWindow t;
  ASSERT_TRUE(t.load());
  t.s.nav.navigate(route::History{});
  t.tap("page-area", Qt::BackButton);
  EXPECT_EQ(t.route(), Route(route::Home{}));
  t.tap("page-area", Qt::ForwardButton);
  EXPECT_EQ(t.route(), Route(route::History{}));
}

TEST(ShellRoot, KeysReachTheShellWithTheirNamesAndWhereTheFocusWas) {
  ShellWindow t;
  ASSERT_TRUE(t.load());
  t.root->forceActiveFocus();
  t.h.key(Qt::Key_T, Qt::ControlModifier);
  t.h.key(Qt::Key_F5);
  t.h.key(Qt::Key_Slash);
  t.h.key(Qt::Key_PageDown, Qt::ShiftModifier);
  ASSERT_EQ(t.s.keys.size(), 4u);
  EXPECT_EQ(t.s.keys[0].key, "t");
  EXPECT_TRUE(t.s.keys[0].ctrl);
  EXPECT_EQ(t.s.keys[1].key, "f5");
  EXPECT_EQ(t.s.keys[2].key, "/");
  EXPECT_EQ(t.s.keys[3].key, "pagedown");
  EXPECT_TRUE(t.s.keys[3].shift);
  EXPECT_FALSE(t.s.key_focus[0].other_element);

  t.item("search-input")->forceActiveFocus();
  t.h.key(Qt::Key_Down);  // the field keeps no arrow keys: they reach the shell
  ASSERT_EQ(t.s.keys.size(), 5u);
  EXPECT_EQ(t.s.keys[4].key, "down");
  EXPECT_TRUE(t.s.key_focus[4].search_input);
  EXPECT_TRUE(t.s.key_focus[4].other_element);
}

TEST(SearchField, FocusShowsPastSearchesAsPlainTextAndARowPressSubmitsIt) {
  ShellWindow t;
  t.s.history = {"<b>bold</b>", "cats", "dogs"};
  ASSERT_TRUE(t.load());
  t.tap("search-input");
  ASSERT_TRUE(t.shown("suggestions"));
  for (const char* name : {"sug-0", "sug-1", "sug-2", "sugx-0", "sugx-2"}) EXPECT_TRUE(t.shown(name)) << name;
  // Regression: suggestion rows are outside text and must never be read as markup.
  bool plain = false;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
    if (i->property("text").toString() == "<b>bold</b>" && i->property("textFormat").isValid())
      plain = i->property("textFormat").toInt() == 0;  // Text.PlainText
    for (QQuickItem* c : i->childItems()) walk(c);
  };
  walk(t.item("sug-0"));
  EXPECT_TRUE(plain);

  t.press("sugx-2");  // removes "dogs" without submitting it
  EXPECT_EQ(t.s.history, (std::vector<std::string>{"<b>bold</b>", "cats"}));
  EXPECT_EQ(t.route(), Route(route::Home{}));
  EXPECT_FALSE(t.shown("sug-2"));

  t.press("sug-1");
  EXPECT_EQ(t.route(), Route(route::Search{"cats"}));
  EXPECT_EQ(t.item("search-input")->property("text").toString(), "cats");  // the field shows the query
  EXPECT_FALSE(t.shown("suggestions"));
}

// The box kept the last query or link on every page, and "/" put the caret after it, so what was
// typed next was appended to an old link.
TEST(SearchField, ShowsTheSearchPagesQueryOnlyAndTheSearchKeySelectsIt) {
  ShellWindow t;
  ASSERT_TRUE(t.load());
  QQuickItem* input = t.item("search-input");
  t.tap("search-input");
  for (char c : std::string("tape echo")) QTest::keyClick(&t.h.window(), c);
  QTest::keyClick(&t.h.window(), Qt::Key_Return);
  t.h.process();
  ASSERT_EQ(t.route(), Route(route::Search{"tape echo"}));
  EXPECT_EQ(input->property("text").toString(), "tape echo");
  t.s.nav.navigate(route::Watch{"abcdefghijk", {}, {}});
  t.h.process();
  EXPECT_EQ(input->property("text").toString(), "");
  t.s.nav.navigate(route::Search{"cats"});
  t.h.process();
  EXPECT_EQ(input->property("text").toString(), "cats");
  t.s.model->focus_search();  // what "/" does
  t.h.process();
  EXPECT_TRUE(input->hasActiveFocus());
  EXPECT_EQ(input->property("selectedText").toString(), "cats");
  // What the user typed and did not submit stays when a page comes up.
  for (char c : std::string("do")) QTest::keyClick(&t.h.window(), c);
  t.s.nav.navigate(route::Home{});
  t.h.process();
  EXPECT_EQ(input->property("text").toString(), "do");
}

TEST(SearchField, TypingAsksForSuggestionsAndLeavingClosesTheListAfterAMoment) {
  ShellWindow t;
  t.s.history = {"cats", "cars", "dogs"};
  ASSERT_TRUE(t.load());
  t.tap("search-input");
  QTest::keyClick(&t.h.window(), Qt::Key_C);
  QTest::keyClick(&t.h.window(), Qt::Key_A);
  t.h.process();
  EXPECT_NE(std::find(t.s.calls.begin(), t.s.calls.end(), "remote ca"), t.s.calls.end());
  EXPECT_TRUE(t.shown("sug-1"));
  EXPECT_FALSE(t.shown("sug-2"));  // "dogs" does not begin with "ca"
  t.s.search.store_remote_suggestions({"cats", "camels"}, t.s.search.suggestion_generation());
  t.s.model->refresh();
  EXPECT_TRUE(t.shown("sug-2"));  // "cats" listed once, then "camels"
  EXPECT_FALSE(t.shown("sug-3"));

  t.root->forceActiveFocus();  // the field lost the focus
  t.h.process();
  EXPECT_TRUE(t.shown("suggestions"));
  t.h.advance(200ms);
  EXPECT_FALSE(t.shown("suggestions"));

  t.tap("search-input");
  QTest::keyClick(&t.h.window(), Qt::Key_Return);
  t.h.process();
  EXPECT_EQ(t.route(), Route(route::Search{"ca"}));
  t.tap("search-btn");  // the button submits the field too (the same query: no new navigation needed)
  EXPECT_EQ(t.route(), Route(route::Search{"ca"}));
}

TEST(ShellRoot, TheAccountButtonOpensTheAccountMenuWhereThePointerWas) {
  ShellWindow t;
  t.s.account = AccountInfo{"Ada", std::string("ada"), std::nullopt};
  ASSERT_TRUE(t.load());
  EXPECT_FALSE(t.shown("sign-in"));
  ASSERT_TRUE(t.shown("account"));
  t.tap("account");
  ui::OpenMenu& menu = *t.h.kit().menu();
  ASSERT_TRUE(menu.isOpen());
  ASSERT_EQ(menu.items().size(), 9u);
  EXPECT_EQ(menu.items()[0].label, "Ada  \u00B7  ada");
  const QQuickItem* account = t.item("account");
  const QPointF centre = account->mapToScene(QPointF(account->width() / 2, account->height() / 2));
  EXPECT_NEAR(menu.x(), centre.x(), 1);
  EXPECT_NEAR(menu.y(), centre.y(), 1);

  menu.pick(1);  // "Your channel" with the handle given one "@"
  EXPECT_EQ(t.s.calls.back(), "channel https://www.youtube.com/@ada");
  t.tap("account");
  menu.pick(7);  // "Switch account": out, then a new device sign-in
  EXPECT_EQ(t.s.calls, (std::vector<std::string>{"channel https://www.youtube.com/@ada", "sign out", "sign in"}));
  t.tap("account");
  menu.pick(2);
  EXPECT_EQ(t.route(), Route(route::History{}));
  t.tap("account");
  menu.pick(0);  // the account line only closes the menu
  EXPECT_FALSE(menu.isOpen());
  EXPECT_EQ(t.route(), Route(route::History{}));

  t.s.account->handle.reset();
  t.s.model->refresh();
  t.tap("account");
  menu.pick(1);
  EXPECT_EQ(t.s.toasts.back(), "Channel handle unknown");
}

// Regression: Tab moved no visible focus anywhere: the shell's controls were not in the Tab order,
// drew no focus ring, and neither Enter nor Space worked them.
TEST(ShellRoot, TabAndShiftTabWalkTheControlsInReadingOrderWithTheAccentRing) {
  ShellWindow t;
  ASSERT_TRUE(t.load());
  QQuickWindow& w = t.h.window();
  // The control holding the focus: a text field itself, any other control through the key focus in it.
  auto focused = [&]() -> QQuickItem* {
    QQuickItem* f = w.activeFocusItem();
    return f && f->objectName().isEmpty() ? f->parentItem() : f;
  };
  auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    QTest::keyClick(&w, key, mods);
    t.h.process();
    QQuickItem* f = focused();
    return f ? f->objectName() : QString();
  };
  const std::vector<QString> reading = {"menu",       "back",      "refresh",  "logo",    "search-input",
                                        "search-btn", "dl",        "settings", "sign-in", "win-min",
                                        "win-max",    "win-close", "s-home",   "s-shorts"};
  std::vector<QString> forward, backward;
  for (size_t i = 0; i < reading.size(); ++i) forward.push_back(press(Qt::Key_Tab));
  EXPECT_EQ(forward, reading);
  for (size_t i = 1; i < reading.size(); ++i) backward.push_back(press(Qt::Key_Backtab, Qt::ShiftModifier));
  EXPECT_EQ(backward, std::vector<QString>(reading.rbegin() + 1, reading.rend()));

  // The ring around the focused control, in the accent colour, and on no other control.
  ASSERT_EQ(press(Qt::Key_Tab), "back");
  const QColor accent = t.h.kit().pal()->accent();
  const auto rings = test::shown_focus_rings(w.contentItem());
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(rings[0]->parentItem()->parentItem(), t.item("back"));
  EXPECT_EQ(rings[0]->property("border").value<QObject*>()->property("color").value<QColor>(), accent);
  t.h.screenshot("shell-focus-ring");

  // Enter and Space work the focused control as a click does.
  while (press(Qt::Key_Tab) != "s-hist") {
  }
  press(Qt::Key_Space);
  EXPECT_EQ(t.route(), ui::Route(route::History{}));
  while (press(Qt::Key_Tab) != "s-home") {
  }
  press(Qt::Key_Return);
  EXPECT_EQ(t.route(), ui::Route(route::Home{}));

  // The text field: the caret in the accent colour, the selection the accent at 0.35.
  QQuickItem* input = t.item("search-input");
  while (press(Qt::Key_Tab) != "search-input") {
  }
  const QColor selection = input->property("selectionColor").value<QColor>();
  EXPECT_EQ(selection.rgb(), accent.rgb());
  EXPECT_NEAR(selection.alphaF(), 0.35, 0.01);
  QQuickItem* caret = nullptr;
  for (QQuickItem* c : input->childItems())
    if (c->property("lit").isValid()) caret = c;
  ASSERT_TRUE(caret);
  EXPECT_TRUE(caret->isVisible());
  EXPECT_EQ(caret->property("color").value<QColor>(), accent);
}

// Regression: a menu opened from the keyboard left the focus on its button: its rows were not in the
// keyboard's order (no ring, no Enter), and Tab went on through the window under it.
TEST(ShellRoot, AMenuOpenedFromTheKeyboardTakesTheFocusRoundItsRowsAndGivesItBack) {
  ShellWindow t;
  t.s.account = AccountInfo{"Ada", std::string("ada"), std::nullopt};
  ASSERT_TRUE(t.load());
  QQuickWindow& w = t.h.window();
  ui::OpenMenu& menu = *t.h.kit().menu();
  auto focused = [&] {
    QQuickItem* f = w.activeFocusItem();
    if (f && f->objectName().isEmpty()) f = f->parentItem();
    return f ? f->objectName().toStdString() : std::string();
  };
  auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    QTest::keyClick(&w, key, mods);
    t.h.process();
    return focused();
  };
  for (int i = 0; i < 30 && focused() != "account"; ++i) press(Qt::Key_Tab);
  ASSERT_EQ(focused(), "account");
  press(Qt::Key_Return);
  ASSERT_TRUE(menu.isOpen());
  const size_t rows = menu.items().size();
  ASSERT_EQ(rows, 9u);
  t.h.process();
  EXPECT_EQ(press(Qt::Key_Down), "mi-1");  // the first row took the focus; Down goes on
  EXPECT_EQ(press(Qt::Key_Up), "mi-0");
  EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), "mi-8");  // round the rows, never out
  EXPECT_EQ(press(Qt::Key_Tab), "mi-0");
  std::vector<std::string> seen;
  for (size_t i = 0; i < rows; ++i) seen.push_back(press(Qt::Key_Tab));
  EXPECT_EQ(seen.back(), "mi-0");
  for (const std::string& name : seen) EXPECT_TRUE(name.starts_with("mi-")) << name;
  t.h.screenshot("shell-menu-focus");

  press(Qt::Key_Escape);
  EXPECT_FALSE(menu.isOpen());
  EXPECT_EQ(focused(), "account");  // back on its button

  press(Qt::Key_Return);
  ASSERT_TRUE(menu.isOpen());
  t.h.process();
  press(Qt::Key_Down);
  press(Qt::Key_Down);
  press(Qt::Key_Space);  // "History"
  EXPECT_FALSE(menu.isOpen());
  EXPECT_EQ(t.route(), Route(route::History{}));
}

}  // namespace
}  // namespace kelvarin::shell
