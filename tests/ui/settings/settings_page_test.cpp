// The settings page in a window: the section navigation and the search (only matching rows, all
// twelve headers, the selected section kept), switches, choices and dropdowns writing through the
// settings holder (one list open at a time, a press outside closing it), the named inputs' save
// path, the tool detection keeping only the latest answer, and screenshots of each section in both
// themes, a dropdown open and a search with results and without.
#include "UiHarness.h"

#include "DeadPort.h"
#include "FakeServer.h"
#include "TempDir.h"
#include "api/services/ServiceJobs.h"
#include "api/streams/StreamResolver.h"
#include "core/Endpoints.h"
#include "core/Installed.h"
#include "platform/Platform.h"
#include "settings/Settings.h"
#include "settings/SettingsHolder.h"
#include "ui/kit/Toasts.h"
#include "ui/pages/settings/SettingsPage.h"
#include "ui/startup/Wiring.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

namespace kelvarin::ui::prefs {
namespace {

namespace fs = std::filesystem;

// Keeps the jobs until the test runs them, in any order.
struct HeldWorker final : Worker {
  std::vector<std::function<void()>> jobs;
  void run(std::function<void()> job) override { jobs.push_back(std::move(job)); }
  void run_one(size_t i) {
    auto job = std::move(jobs.at(i));
    jobs[i] = nullptr;
    if (job) job();
  }
  void run_pending() {
    for (size_t i = 0; i < jobs.size(); ++i) run_one(i);
  }
};

struct SettingsView : ::testing::Test {
  test::TempDir dir;
  std::unique_ptr<SettingsHolder> settings =
      std::make_unique<SettingsHolder>(default_settings(), SettingsHolder::Storage{dir / "settings.json", nullptr});
  // The row builders translate in the interface language of the process's settings.
  ScopedSettingsHolder settings_scope{*settings};
  test::UiHarness h;
  HeldWorker worker;
  Observers<ToolFetchChange> fetches;
  std::vector<ToolReport> tool_answers;  // what the next detections find, in order
  std::optional<std::string> device_account, browser_account;
  std::vector<std::string> copied;            // the clipboard's texts
  std::optional<std::string> updater_answer;  // what yt-dlp's updater says; none: no yt-dlp
  int updater_runs = 0;
  int checks = 0;  // manual update checks
  UpdateState update = UpdateIdle{};
  std::vector<std::function<void()>> update_watchers;
  std::vector<std::string> changed_keys;  // what the page reported after its writes
  std::unique_ptr<SettingsPage> page;

  SettingsView() {
    h.context().set_settings(settings.get());
    h.apply_settings(*settings->current());
  }

  SettingsJobs jobs() {
    SettingsJobs j;
    j.worker = &worker;
    j.clock = &h.clock();
    j.detect_tools = [this] {
      ToolReport r = tool_answers.empty() ? ToolReport{} : tool_answers.front();
      if (!tool_answers.empty()) tool_answers.erase(tool_answers.begin());
      return r;
    };
    j.detect_player = [] { return std::optional<std::string>(); };
    j.watch_tool_fetches = [this](std::function<void()> ended) {
      return fetches.subscribe([ended](const ToolFetchChange&) { ended(); });
    };
    j.device_account = [this] { return device_account; };
    j.browser_account = [this] { return browser_account; };
    j.sponsorblock_stats = [](std::string server, std::string user_id) {
      return sponsorblock_user_job(std::move(server), std::move(user_id));
    };
    j.update_ytdlp = [this] {
      ++updater_runs;
      return updater_answer;
    };
    j.player_engine = [] { return true; };
    j.copy_text = [this](const std::string& text) { copied.push_back(text); };
    j.update_state = [this] { return update; };
    j.check_updates = [this] { ++checks; };
    j.setting_changed = [this](const std::string& key) { changed_keys.push_back(key); };
    j.clear_stream_cache = [this] { h.context().streams().clear(); };
    j.watch_updates = [this](std::function<void()> changed) -> std::shared_ptr<void> {
      update_watchers.push_back(std::move(changed));
      return std::make_shared<int>(0);
    };
    return j;
  }

  void open(int width = 1280, int height = 800) {
    page = std::make_unique<SettingsPage>(settings_parts(h.context()), jobs());
    open_view(width, height);
  }
  // Draws the page made already.
  void open_view(int width = 1280, int height = 1300) {
    const QString qml = QStringLiteral(
        "import QtQuick\nimport Kelvarin\nRectangle { id: bg; property QtObject page; color: Pal.bg\n"
        "Loader { anchors.fill: parent; source: \"qrc:/qt/qml/Kelvarin/SettingsPage.qml\"\n"
        "onLoaded: item.page = bg.page } }");
    ASSERT_TRUE(
        h.load_qml(qml, {{"page", QVariant::fromValue<QObject*>(page.get())}, {"width", width}, {"height", height}}));
    settle();
  }
  void settle() {
    for (int i = 0; i < 5; ++i) {
      worker.run_pending();
      h.process();
    }
  }
  QQuickItem* item(const QString& name) { return test::find_drawn(h, h.window(), name, test::Find::Visible); }
  bool shown(const QString& name) {
    QQuickItem* i = item(name);
    return i && i->isVisible() && i->width() > 0;
  }
  void click(const QString& name) {
    QQuickItem* i = item(name);
    ASSERT_TRUE(i) << name.toStdString();
    h.click(i);
    settle();
  }
  void type(QQuickItem* input, const QString& text) {
    h.click(input);
    for (QChar c : text) QTest::keyClick(&h.window(), c.toLatin1());
    settle();
  }
  QString text_of(const QString& name) {
    QQuickItem* i = item(name);
    return i ? i->property("text").toString() : QString();
  }
  std::vector<std::string> toasts() {
    std::vector<std::string> out;
    for (const auto& t : h.context().toasts().list().list()) out.push_back(t.message);
    return out;
  }
  void screenshots(const std::string& name) {
    for (const char* theme : {"light", "dark"}) {
      ASSERT_TRUE(settings->update([theme](Settings& s) { s.theme = theme; }));
      h.apply_settings(*settings->current());
      settle();
      h.screenshot(name + "-" + theme);
    }
  }
};

TEST_F(SettingsView, OpensOnGeneralAndShowsTheSelectedSection) {
  open();
  EXPECT_EQ(page->section(), 0);
  EXPECT_EQ(text_of("settings-title"), "General");
  EXPECT_TRUE(shown("row-theme"));
  EXPECT_TRUE(shown("acct-in"));
  EXPECT_FALSE(shown("row-theater-mode"));
  EXPECT_FALSE(shown("settings-head-0"));
  screenshots("settings-general");

  click("sec-Player");
  EXPECT_EQ(text_of("settings-title"), "Player");
  EXPECT_TRUE(shown("row-theater-mode"));
  EXPECT_FALSE(shown("row-theme"));
  screenshots("settings-player");

  click("sec-Tweaks");
  EXPECT_TRUE(shown("row-shade"));
  screenshots("settings-tweaks");
  EXPECT_EQ(h.binding_loops(), std::vector<std::string>{});
}

TEST_F(SettingsView, ALinePartsTheRowsOfACardButNoneEndsIt) {
  // Regression: the last row of every card drew its line over the card's rounded edge.
  struct Case {
    const char* section;
    std::vector<const char*> parted;  // rows another row of their card follows
    std::vector<const char*> last;    // the last rows of the section's cards
  };
  const Case cases[] = {
      {"sec-General", {"theme", "dd-region"}, {"dd-lang"}},
      {"sec-Player", {"theater-mode", "step"}, {"external"}},
      {"sec-SponsorBlock & DeArrow", {"sb", "sbcat-poi_highlight", "dat", "dath"}, {"sbcat-exclusive_access", "ryd"}},
  };
  open(1280, 2400);
  for (const Case& c : cases) {
    click(c.section);
    for (const char* key : c.parted) {
      EXPECT_TRUE(shown(QStringLiteral("row-%1").arg(key))) << key;
      EXPECT_TRUE(shown(QStringLiteral("line-%1").arg(key))) << key;
    }
    for (const char* key : c.last) {
      EXPECT_TRUE(shown(QStringLiteral("row-%1").arg(key))) << key;
      EXPECT_FALSE(shown(QStringLiteral("line-%1").arg(key))) << key;
    }
  }
  h.screenshot("settings-card-ends");
}

TEST_F(SettingsView, ASearchShowsOnlyMatchingRowsUnderTheirSectionsName) {
  // A section's name shows only over a row of it (regression: every section's name was listed,
  // with nothing under most of them).
  const auto headings_shown = [&] {
    std::vector<int> heads;
    for (int i = 0; i < 12; ++i) {
      bool rows = false;
      for (const char* card : {"", "-1", "-2"})
        rows = rows || shown(QStringLiteral("settings-card-%1%2").arg(i).arg(card));
      const bool head = shown(QStringLiteral("settings-head-%1").arg(i));
      EXPECT_EQ(head, rows) << "section " << i;
      if (head) heads.push_back(i);
    }
    return heads;
  };
  open();
  type(item("settings-search-input"), "  Theme ");
  EXPECT_EQ(text_of("settings-title"), "Results for “theme”");
  EXPECT_EQ(headings_shown(), std::vector<int>{0});
  EXPECT_EQ(text_of("settings-head-0"), "GENERAL");
  EXPECT_TRUE(shown("row-theme"));
  EXPECT_FALSE(shown("row-density"));
  EXPECT_FALSE(shown("row-theater-mode"));
  screenshots("settings-search");

  // A section picked meanwhile keeps the results on screen.
  click("sec-About");
  EXPECT_EQ(page->section(), 11);
  EXPECT_TRUE(shown("row-theme"));
  EXPECT_EQ(text_of("settings-title"), "Results for “theme”");

  // Rows of several sections: a word in Player and Tweaks rows and descriptions.
  QQuickItem* search = item("settings-search-input");
  search->setProperty("text", "");
  page->setQuery("fullscreen");
  settle();
  EXPECT_TRUE(shown("row-dcf"));
  EXPECT_TRUE(shown("row-efe"));
  EXPECT_FALSE(shown("row-theme"));
  EXPECT_EQ(headings_shown().size(), 1u);

  page->setQuery("no such setting");
  settle();
  EXPECT_FALSE(shown("settings-card-0"));
  EXPECT_EQ(headings_shown(), std::vector<int>{});
  screenshots("settings-search-none");

  // Clearing the box shows the selected section again.
  page->setQuery("   ");
  settle();
  EXPECT_EQ(text_of("settings-title"), "About");
  EXPECT_FALSE(shown("settings-head-0"));
}

// The texts under an item that are cut with an ellipsis.
std::vector<std::string> cut_texts(QQuickItem* item) {
  std::vector<std::string> cut;
  if (!item || !item->isVisible()) return cut;
  if (item->property("truncated").toBool()) cut.push_back(item->property("text").toString().toStdString());
  for (QQuickItem* child : item->childItems())
    for (std::string& text : cut_texts(child)) cut.push_back(std::move(text));
  return cut;
}

// Regression: above 100 % the navigation's names were cut ("SponsorBlock & De…"), and so were the
// dropdowns' choices ("Auto (recomme…").
TEST_F(SettingsView, AtEveryInterfaceSizeTheSectionsNamesAndChoicesAreWhole) {
  const float scales[] = {0.75f, 1.0f, 1.25f, 1.5f};
  for (float scale : scales) {
    SCOPED_TRACE(scale);
    ASSERT_TRUE(settings->update([scale](Settings& s) { s.ui_scale = scale; }));
    h.apply_settings(*settings->current());
    open(1600, 1300);
    for (const char* section : {"sec-General", "sec-SponsorBlock & DeArrow", "sec-Backend & network",
                                "sec-Import / export", "sec-Premium features"}) {
      ASSERT_TRUE(shown(section)) << section;
      EXPECT_EQ(cut_texts(item(section)), std::vector<std::string>{}) << section;
    }
    if (scale == 1.25f) screenshots("settings-125");
    click("sec-Backend & network");
    ASSERT_EQ(text_of("sb2-label"), "Auto (recommended)");
    EXPECT_EQ(cut_texts(item("sb2")), std::vector<std::string>{});
    if (scale == 1.25f) screenshots("settings-125-network");
  }
}

TEST_F(SettingsView, SwitchesAndChoicesWriteTheirSettingAndRedraw) {
  open();
  click("sbar");
  EXPECT_TRUE(settings->current()->always_scrollbars);
  EXPECT_TRUE(item("sbar")->property("on").toBool());
  click("theme-1");
  EXPECT_EQ(settings->current()->theme, "light");
  // Clicking the selected segment writes it again (and changes nothing).
  click("theme-1");
  EXPECT_EQ(settings->current()->theme, "light");
  click("accent-Green");
  EXPECT_EQ(settings->current()->accent, 0x2BA640u);

  // A change made elsewhere shows on the open page.
  ASSERT_TRUE(settings->update([](Settings& s) { s.always_scrollbars = false; }));
  settle();
  EXPECT_FALSE(item("sbar")->property("on").toBool());
  // Saved at once.
  EXPECT_NE(SettingsHolder::load({dir / "settings.json", nullptr})->current()->accent, Settings().accent);
}

TEST_F(SettingsView, ChoosingThePlaybackClientEmptiesTheStreamCacheEvenWhenUnchanged) {
  int resolutions = 0;
  StreamBackends backends;
  backends.visionos = [&](const std::string&) -> Result<StreamSet> {
    ++resolutions;
    StreamSet set;
    set.video_formats.push_back(StreamFormat{.url = "https://v/1"});
    return set;
  };
  StreamResolver resolver(backends, *settings);
  h.context().set_streams(&resolver);
  ASSERT_TRUE(settings->update([](Settings& s) { s.stream_backend = "visionos"; }));
  const std::string id = "dQw4w9WgXcQ";
  ASSERT_TRUE(resolver.resolve(id));
  ASSERT_TRUE(resolver.cache_get(id));

  open();
  click("sec-Backend & network");
  page->pick(static_cast<int>(Section::Network), "sb2", 1);  // visionOS again
  EXPECT_EQ(settings->current()->stream_backend, "visionos");
  EXPECT_FALSE(resolver.cache_get(id));
  ASSERT_TRUE(resolver.resolve(id));
  EXPECT_EQ(resolutions, 2);
}

TEST_F(SettingsView, ADropdownOpensAboveThePageAndClosesOnAPickOrAPressOutside) {
  open(1280, 1300);
  click("sec-Player");
  click("q");
  ASSERT_EQ(page->openDropdown(), "q");
  ASSERT_TRUE(shown("q-list"));
  EXPECT_LE(item("q-list")->height(), 340);
  QTest::qWait(250);  // the list's fade and slide run in real time
  h.screenshot("settings-dropdown-open");
  EXPECT_TRUE(item("q-opt2-check")->isVisible());  // 1080p
  click("q-opt3");
  EXPECT_EQ(settings->current()->default_quality, 720u);
  EXPECT_EQ(page->openDropdown(), "");
  EXPECT_EQ(text_of("q-label"), "720p");

  // A press on the open dropdown's own button closes it, and the click that follows leaves it so.
  h.advance(std::chrono::seconds(1));
  click("q");
  ASSERT_EQ(page->openDropdown(), "q");
  click("q");
  EXPECT_EQ(page->openDropdown(), "");
  // With one open, a click on another closes it only; a later click opens that one.
  h.advance(std::chrono::seconds(1));
  click("speed");
  ASSERT_EQ(page->openDropdown(), "speed");
  click("capsize");
  EXPECT_EQ(page->openDropdown(), "");
  h.advance(std::chrono::seconds(1));
  click("capsize");
  EXPECT_EQ(page->openDropdown(), "capsize");
  // A press elsewhere on the page closes it and reaches what it pressed.
  click("rsp");
  EXPECT_EQ(page->openDropdown(), "");
  EXPECT_FALSE(settings->current()->remember_speed_per_channel);
}

// A closed dropdown makes none of its list's rows, nor its popup: neither the section's dropdowns nor
// those of every section a search shows; an open one makes its own only, and they go when it closes.
TEST_F(SettingsView, OnlyAnOpenDropdownMakesTheRowsOfItsList) {
  open(1280, 1300);
  auto option_rows = [&](const QString& dropdown) {
    // The items drawn in the window, and those of every popup, open or closed.
    std::vector<QQuickItem*> todo{h.window().contentItem()};
    std::set<QQuickItem*> items;
    while (!todo.empty()) {
      QQuickItem* at = todo.back();
      todo.pop_back();
      if (!items.insert(at).second) continue;
      for (QQuickItem* child : at->childItems()) todo.push_back(child);
      for (QObject* o : at->children())
        if (o->inherits("QQuickPopup"))
          if (auto* content = o->property("contentItem").value<QQuickItem*>()) todo.push_back(content);
    }
    int n = 0;
    for (QQuickItem* i : items)
      if (i->objectName().contains(dropdown + "-opt") && !i->objectName().endsWith("-check")) ++n;
    return n;
  };
  // The dropdowns' popups made, open or closed.
  auto popups = [&] {
    int n = 0;
    std::vector<QQuickItem*> todo{h.window().contentItem()};
    while (!todo.empty()) {
      QQuickItem* at = todo.back();
      todo.pop_back();
      for (QQuickItem* child : at->childItems()) todo.push_back(child);
      for (QObject* o : at->children()) n += o->inherits("QQuickPopup") ? 1 : 0;
    }
    return n;
  };
  const struct {
    const char* query;
    const char* section;
  } pages[] = {{"", "sec-Player"}, {"", "sec-General"}, {"e", nullptr}};
  for (const auto& p : pages) {
    if (p.section) click(p.section);
    page->setQuery(p.query);
    settle();
    EXPECT_EQ(option_rows(""), 0) << p.query << " " << (p.section ? p.section : "");
    EXPECT_EQ(popups(), 0) << p.query << " " << (p.section ? p.section : "");
  }
  page->setQuery("");
  settle();
  click("sec-Player");
  click("q");
  ASSERT_EQ(page->openDropdown(), "q");
  EXPECT_GT(option_rows("q"), 3);
  EXPECT_EQ(option_rows(""), option_rows("q")) << "the other dropdowns stay without rows";
  EXPECT_EQ(popups(), 1);
  click("q-opt3");
  EXPECT_EQ(page->openDropdown(), "");
  EXPECT_EQ(option_rows(""), 0);
  EXPECT_EQ(popups(), 0);
}

// The content column makes only the rows in sight, typed a letter at a time: a row that stays across
// a keystroke keeps its item, and a keystroke makes only the rows that newly come into sight. The
// navigation scrolls with the rows.
TEST_F(SettingsView, TheContentMakesOnlyTheRowsInSightAndKeepsThoseThatStay) {
  open(1280, 800);
  QQuickItem* list = item("settings-scroll");
  ASSERT_TRUE(list);
  const double cache = list->property("cacheBuffer").toDouble();
  // The row items made, by key.
  const auto made = [&] {
    h.process();
    test::grab_window(h.window());
    std::map<QString, QPointer<QQuickItem>> rows;
    std::vector<QQuickItem*> todo{h.window().contentItem()};
    while (!todo.empty()) {
      QQuickItem* at = todo.back();
      todo.pop_back();
      if (at->objectName().startsWith("row-")) rows[at->objectName()] = at;
      for (QQuickItem* child : at->childItems()) todo.push_back(child);
    }
    return rows;
  };
  std::map<QString, QPointer<QQuickItem>> before = made();
  int kept = 0, fresh = 0;
  for (const char* word : {"theme", "e", "caption"}) {
    for (int n = 0; n <= static_cast<int>(std::strlen(word)); ++n) {
      const QString query = QString::fromLatin1(word, n);
      SCOPED_TRACE(query.toStdString());
      page->setQuery(query);
      settle();
      const auto after = made();
      const int shown = page->shownRows()->count();
      EXPECT_LE(static_cast<int>(after.size()), shown);
      for (const auto& [key, row] : after) {
        // Each made row lies in sight or near it: within the list's cache beyond its edges and half
        // a window more, where the rows above, laid out once made, may push it.
        const QRectF at = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
        EXPECT_LT(at.top(), 1.5 * list->height() + cache) << key.toStdString();
        EXPECT_GT(at.bottom(), -0.5 * list->height() - cache) << key.toStdString();
        const auto was = before.find(key);
        if (was == before.end() || !was->second) {
          ++fresh;
          continue;
        }
        EXPECT_EQ(was->second.data(), row.data()) << key.toStdString() << " was made again";
        ++kept;
      }
      before = after;
    }
  }
  EXPECT_GT(kept, 0);
  EXPECT_GT(fresh, 0);
  // A search with rows far beyond the window's height makes only those in sight.
  page->setQuery("e");
  settle();
  const int rows = page->shownRows()->count();
  ASSERT_GT(rows, 40);
  before = made();
  EXPECT_LT(static_cast<int>(before.size()), rows / 2);

  // Scrolled down, the navigation moves with the rows and the rows further down are made.
  const double nav_top = item("sec-General")->mapToScene({0, 0}).y();
  const double down = 600;
  list->setProperty("contentY", list->property("contentY").toDouble() + down);
  const auto scrolled = made();
  EXPECT_DOUBLE_EQ(item("sec-General")->mapToScene({0, 0}).y(), nav_top - down);
  int new_rows = 0;
  for (const auto& [key, row] : scrolled) new_rows += before.count(key) ? 0 : 1;
  EXPECT_GT(new_rows, 0);
  h.screenshot("settings-search-scrolled");
  EXPECT_EQ(h.binding_loops(), std::vector<std::string>{});
}

TEST_F(SettingsView, TheLanguageDropdownSwitchesTheLanguageOfThePage) {
  open();
  click("app-language");
  click("app-language-opt2");  // Deutsch
  EXPECT_EQ(settings->current()->app_language, AppLanguage::De);
  h.kit().set_language(current_language());
  settle();
  EXPECT_EQ(text_of("settings-title"), "Allgemein");
  EXPECT_EQ(text_of("app-language-label"), "Deutsch");
}

TEST_F(SettingsView, NamedInputsSaveOnEnterWithAToastAndSilentlyOnFocusLoss) {
  open(1280, 1700);
  click("sec-Player");
  QQuickItem* input = item("input-external");
  ASSERT_TRUE(input);
  type(input, "  /usr/bin/vlc ");
  EXPECT_EQ(settings->current()->external_player, "");  // typing saves nothing
  QTest::keyClick(&h.window(), Qt::Key_Return);
  settle();
  EXPECT_EQ(settings->current()->external_player, "/usr/bin/vlc");
  EXPECT_EQ(toasts(), std::vector<std::string>{"Saved"});

  // Enter again with the same text: "Saved" again, but nothing is written.
  fs::remove(dir / "settings.json");
  QTest::keyClick(&h.window(), Qt::Key_Return);
  settle();
  EXPECT_EQ(toasts(), (std::vector<std::string>{"Saved", "Saved"}));
  EXPECT_FALSE(fs::exists(dir / "settings.json"));

  // Focus lost: saved without a toast.
  QTest::keyClick(&h.window(), Qt::Key_Backspace);  // the blank typed last
  QTest::keyClick(&h.window(), Qt::Key_Backspace);
  click("sec-Player");
  EXPECT_FALSE(input->hasActiveFocus());
  EXPECT_EQ(settings->current()->external_player, "/usr/bin/vl");
  EXPECT_EQ(toasts().size(), 2u);
  EXPECT_TRUE(fs::exists(dir / "settings.json"));
}

TEST_F(SettingsView, TheMinimumDurationInputKeepsWhatWasTypedAndStoresANumber) {
  open();
  ASSERT_TRUE(settings->update([](Settings& s) { s.sb_min_duration = 4; }));
  page->inputEdited("sb_min", "abc");
  page->inputEntered("sb_min");
  EXPECT_EQ(settings->current()->sb_min_duration, 0);
  EXPECT_EQ(page->inputText("sb_min"), "abc");
  page->inputEdited("sb_min", " 1.5 ");
  page->inputFocusLost("sb_min");
  EXPECT_EQ(settings->current()->sb_min_duration, 1.5);

  // A changed private user ID asks for its statistics once; the same one again does not.
  int asked = 0;
  QObject::connect(page.get(), &SettingsPage::sponsorBlockUserChanged, [&] { ++asked; });
  page->inputEdited("sb_user_id", "abcdef");
  page->inputEntered("sb_user_id");
  page->inputEntered("sb_user_id");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(settings->current()->sb_user_id, "abcdef");
}

// Two tool detections could overlap, and the one that ended last won: after a fetch, an older
// detection that still ran could report yt-dlp missing over the newer one that had found it.
TEST_F(SettingsView, OnlyTheLatestToolDetectionIsKept) {
  open();
  ASSERT_EQ(page->tools().ytdlp(), ToolDetection::Presence::Absent);

  // A fetch ends: the page detects again. Meanwhile an older detection still runs.
  page->detect_tools();
  const size_t older = worker.jobs.size() - 1;
  fetches.notify(ToolFetchChange{DownloadTool::Ytdlp, false});
  h.process();
  ASSERT_EQ(worker.jobs.size(), older + 2);
  // The newer one answers first and finds yt-dlp; the older one's late answer is dropped.
  tool_answers = {ToolReport{"2025.01.01", true}, ToolReport{}};
  worker.run_one(older + 1);
  h.process();
  EXPECT_EQ(page->tools().ytdlp(), ToolDetection::Presence::Present);
  worker.run_one(older);
  h.process();
  EXPECT_EQ(page->tools().ytdlp(), ToolDetection::Presence::Present);
  EXPECT_EQ(page->tools().ytdlp_version(), std::optional<std::string>("2025.01.01"));
  EXPECT_FALSE(page->tools().running());
}

TEST_F(SettingsView, ADetectionEndingAfterThePageClosedChangesNothing) {
  open();
  page->detect_tools();
  page.reset();
  worker.run_pending();
  h.process();
}

// ---------------------------------------------------------------------------------------------
// The sections of SponsorBlock, filters, premium features, network and about in the window

// An older statistics answer that arrived after a newer request could replace it on the card.
TEST_F(SettingsView, TheStatisticsCardKeepsTheLatestAnswerAndNeverShowsTheId) {
  test::FakeServer server;
  server.on("GET", "/api/userInfo",
            test::FakeResponse{200, R"({"userName":"Ada","segmentCount":1250,"viewCount":999999,)"
                                    R"("minutesSaved":1500,"reputation":2.5,"warnings":1,"vip":true})"});
  ASSERT_TRUE(settings->update([&](Settings& s) {
    s.sb_user_id = "secret-private-id";
    s.sponsorblock_server = server.origin();
  }));
  page = std::make_unique<SettingsPage>(settings_parts(h.context()), jobs());
  const size_t first = worker.jobs.size() - 1;  // the request made with the page
  open_view();
  click("sec-SponsorBlock & DeArrow");
  ASSERT_TRUE(shown("sb-refresh"));
  click("sb-refresh");
  const size_t second = worker.jobs.size() - 1;
  ASSERT_GT(second, first);
  worker.run_one(second);
  h.process();
  EXPECT_EQ(text_of("sb-stats-heading"), "Ada, your contributions");
  EXPECT_TRUE(shown("sb-stats-vip"));
  server.on("GET", "/api/userInfo", test::FakeResponse{200, R"({"userName":"Old"})"});
  worker.run_one(first);
  h.process();
  EXPECT_EQ(text_of("sb-stats-heading"), "Ada, your contributions");
  EXPECT_TRUE(std::holds_alternative<SponsorBlockUserInfo>(page->sb_stats().stats()));
  screenshots("settings-sponsorblock-stats");

  // A server that cannot be reached: the card says so without the ID, and offers a retry.
  test::DeadPort dead;
  ASSERT_TRUE(settings->update([&](Settings& s) { s.sponsorblock_server = dead.origin(); }));
  click("sb-refresh");
  settle();
  ASSERT_TRUE(shown("sb-retry"));
  const QString error = text_of("sb-stats-error");
  EXPECT_EQ(error.toStdString(), "Couldn't load stats: Couldn't reach SponsorBlock. Check your connection.");
  EXPECT_FALSE(error.contains("secret")) << error.toStdString();
  for (const test::FakeRequest& r : server.requests()) EXPECT_EQ(r.param("userID"), "secret-private-id");
  screenshots("settings-sponsorblock-failed");
}

// Regression: the card asked the stored (public) server even where the process's hosts point
// elsewhere, so a test run sent the private ID to the public SponsorBlock server.
TEST_F(SettingsView, TheStatisticsGoToTheServerTheProcesssHostsName) {
  test::FakeServer server;
  server.on("GET", "/api/userInfo", test::FakeResponse{200, R"({"userName":"Ada","segmentCount":3})"});
  ScopedEndpoints hosts(endpoints_at(server.origin()));
  ASSERT_TRUE(settings->update([&](Settings& s) {
    s.sb_user_id = "secret-private-id";
    s.sponsorblock_server = default_settings().sponsorblock_server;  // the public one
  }));
  std::vector<std::string> asked;
  SettingsJobs j = jobs();
  j.sponsorblock_stats = [&asked, origin = server.origin()](std::string at, std::string id) {
    asked.push_back(at);
    if (at != origin) return Result<SponsorBlockUserInfo>(Error("not the test's server"));
    return sponsorblock_user_job(std::move(at), std::move(id));
  };
  page = std::make_unique<SettingsPage>(settings_parts(h.context()), j);
  settle();
  EXPECT_EQ(asked, std::vector<std::string>{server.origin()});
  ASSERT_EQ(server.requests_to("/api/userInfo").size(), 1u);
  EXPECT_EQ(server.requests_to("/api/userInfo")[0].param("userID"), "secret-private-id");
  open_view();
  click("sec-SponsorBlock & DeArrow");
  EXPECT_EQ(text_of("sb-stats-heading"), "Ada, your contributions");
}

TEST_F(SettingsView, GenerateStoresANewIdThatCopyPutsOnTheClipboard) {
  open(1280, 1600);
  click("sec-SponsorBlock & DeArrow");
  EXPECT_FALSE(shown("sbid-copy"));
  EXPECT_FALSE(shown("sb-refresh"));  // no ID, no card
  click("sbid-gen");
  const std::string id = settings->current()->sb_user_id;
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(page->inputText("sb_user_id").toStdString(), id);
  EXPECT_EQ(item("input-sb_user_id")->property("text").toString().toStdString(), id);
  EXPECT_EQ(item("input-sb_user_id")->property("echoMode").toInt(), 2);  // masked
  EXPECT_EQ(toasts(), std::vector<std::string>{"New SponsorBlock ID created"});
  // Kept in the settings file, which only its owner may read.
  EXPECT_TRUE(platform::is_private_file(dir / "settings.json"));
  EXPECT_TRUE(shown("sb-refresh"));  // the card asks for the new ID's statistics
  click("sbid-copy");
  EXPECT_EQ(copied, std::vector<std::string>{id});
  EXPECT_EQ(toasts(),
            (std::vector<std::string>{"New SponsorBlock ID created", "Link copied to clipboard", "Private ID copied"}));
  screenshots("settings-sponsorblock");

  // A category's action, picked from its dropdown.
  click("sbcat-intro");
  click("sbcat-intro-opt0");
  EXPECT_EQ(settings->current()->sb_actions.at("intro"), "skip");
  EXPECT_EQ(text_of("sbcat-intro-label"), "Auto skip");
}

TEST_F(SettingsView, KeywordsAreAddedOnEnterAndChannelsUnblocked) {
  ASSERT_TRUE(settings->update([](Settings& s) {
    s.blocked_channels = {{"UC1", "First channel"}, {"UC2", "Second channel"}};
  }));
  open(1280, 1300);
  click("sec-Content filters");
  QQuickItem* input = item("input-keyword");
  ASSERT_TRUE(input);
  type(input, "  spoiler ");
  QTest::keyClick(&h.window(), Qt::Key_Return);
  settle();
  EXPECT_EQ(settings->current()->blocked_keywords, std::vector<std::string>{"spoiler"});
  EXPECT_EQ(input->property("text").toString(), "");
  EXPECT_TRUE(shown("kw-spoiler"));
  // A blank text stays in the box and adds nothing.
  type(input, "   ");
  QTest::keyClick(&h.window(), Qt::Key_Return);
  settle();
  EXPECT_EQ(input->property("text").toString(), "   ");
  EXPECT_EQ(settings->current()->blocked_keywords.size(), 1u);
  screenshots("settings-filters");

  click("unb-UC1");
  EXPECT_EQ(settings->current()->blocked_channels, (std::vector<BlockedChannel>{{"UC2", "Second channel"}}));
  click("kw-spoiler");
  EXPECT_TRUE(settings->current()->blocked_keywords.empty());
  EXPECT_FALSE(shown("kw-spoiler"));
}

// "Update yt-dlp" ran the tool's updater on the interface thread and froze the window until it ended.
TEST_F(SettingsView, UpdateYtdlpRunsOffTheInterfaceThreadAndToastsItsOutcome) {
  open();
  click("sec-Backend & network");
  const size_t before = worker.jobs.size();
  updater_answer = "Updated yt-dlp to stable@2025.02.01";
  ASSERT_TRUE(shown("ytu"));
  h.click(item("ytu"));
  h.process();
  ASSERT_EQ(worker.jobs.size(), before + 1);  // handed to the worker, nothing shown yet
  EXPECT_TRUE(toasts().empty());
  EXPECT_EQ(updater_runs, 0);
  settle();
  EXPECT_EQ(updater_runs, 1);
  EXPECT_EQ(toasts(), std::vector<std::string>{"Updated yt-dlp to stable@2025.02.01"});
  updater_answer.reset();
  click("ytu");
  EXPECT_EQ(toasts().back(), "yt-dlp not found");

  // Picking a playback client writes it.
  click("sb2");
  click("sb2-opt2");
  EXPECT_EQ(settings->current()->stream_backend, "android_vr");
  screenshots("settings-network");
}

TEST_F(SettingsView, AboutShowsTheUpdateStateAndChecksOnRequest) {
  open();
  click("sec-About");
  EXPECT_TRUE(shown("row-about-version"));
  click("upd-check");
  EXPECT_EQ(checks, 1);
  screenshots("settings-about");

  ReleaseInfo release;
  release.tag = "v0.8.0";
  update = UpdateAvailable{release};
  for (auto& changed : update_watchers) changed();
  settle();
  ASSERT_TRUE(shown("upd-show"));
  click("upd-show");
  ASSERT_EQ(h.shell_actions().dialogs.size(), 1u);
  click("upd-page");
  EXPECT_EQ(h.shell_actions().links.size(), 1u);

  click("sec-Premium features");
  EXPECT_TRUE(shown("features-intro"));
  click("ebr");
  EXPECT_TRUE(settings->current()->enhanced_bitrate);
  screenshots("settings-features");
}

// After a backup's import replaced the settings, the open page's inputs kept their old texts, and
// the next Enter or focus change wrote the old value back over the imported one.
TEST_F(SettingsView, AnInputShowsItsSettingWhenAnotherWriterChangesIt) {
  open();
  ASSERT_TRUE(settings->update([](Settings& s) {
    s.proxy = "socks5://127.0.0.1:9050";
    s.sb_min_duration = 2.5;
  }));
  settle();
  EXPECT_EQ(page->inputText("proxy"), "socks5://127.0.0.1:9050");
  EXPECT_EQ(page->inputText("sb_min"), "2.5");
  page->inputFocusLost("proxy");
  EXPECT_EQ(settings->current()->proxy, "socks5://127.0.0.1:9050");
  // The page's own save keeps what was typed, also when it stores another value.
  page->inputEdited("sb_min", "abc");
  page->inputEntered("sb_min");
  settle();
  EXPECT_EQ(settings->current()->sb_min_duration, 0);
  EXPECT_EQ(page->inputText("sb_min"), "abc");
}

TEST_F(SettingsView, EveryControlsWriteIsFollowedByTheAfterChangeStepsButInputsAndLists) {
  ASSERT_TRUE(settings->update([](Settings& s) { s.blocked_keywords = {"spoiler"}; }));
  open(1280, 1300);
  click("theme-1");
  click("sbar");
  click("accent-Green");
  click("scale");
  click("scale-opt0");
  EXPECT_EQ(changed_keys, (std::vector<std::string>{"theme", "sbar", "accent", "scale"}));
  // The language: the window's title names the page in the new language.
  click("app-language");
  click("app-language-opt2");
  EXPECT_EQ(changed_keys.back(), "app-language");
  EXPECT_EQ(page->caption(), "Einstellungen");
  // A text input saves without them, and so does a list's edit.
  changed_keys.clear();
  page->inputEdited("proxy", "socks5://127.0.0.1:9050");
  page->inputEntered("proxy");
  click("sec-Content filters");  // the ids keep the English names
  click("kw-spoiler");
  EXPECT_TRUE(settings->current()->blocked_keywords.empty());
  EXPECT_EQ(changed_keys, std::vector<std::string>{});
}

// The page's tool detection ran on after the page and the program's services had gone, and used
// the freed tool locator at the program's end.
TEST_F(SettingsView, ClosingThePageWaitsForARunningJobAndALaterOneDoesNothing) {
  std::atomic<bool> started{false}, release{false}, finished{false};
  std::atomic<int> runs{0};
  SettingsJobs j = jobs();
  j.worker = &thread_worker();
  j.player_engine = {};
  j.detect_player = {};
  j.detect_tools = [&] {
    ++runs;
    started = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    finished = true;
    return ToolReport{};
  };
  auto closing = std::make_unique<SettingsPage>(settings_parts(h.context()), j);
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release = true;
  });
  closing.reset();  // returns once the detection has ended
  EXPECT_TRUE(finished);
  releaser.join();

  // A job that had not begun when its page went does not run.
  j.worker = &worker;
  closing = std::make_unique<SettingsPage>(settings_parts(h.context()), j);
  closing.reset();
  worker.run_pending();
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace kelvarin::ui::prefs
