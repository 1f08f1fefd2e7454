// The dialog layer as it is drawn over a page, driven through its elements, with a screenshot of
// every dialog state under <build>/screens/.
#include "DialogsTestSupport.h"

#include "Fixtures.h"
#include "HeardProperties.h"
#include "UiHarness.h"
#include "store/Store.h"
#include "ui/dialogs/ShellDialogs.h"

#include <QTest>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kelvarin::test {
namespace {

using namespace std::chrono_literals;

// Draws the dialog layer over a small page and works it with clicks and key presses, then checks
// the model, toasts, database rows and opened addresses that result. The fixture builds the
// device, browser and save tasks on the shared `cx` and `dialogs`, wraps them in one
// `ShellDialogs`, and hands that to the QML side. A test opens a dialog, lets `show()` deliver
// pending answers and finish the entrance, then finds elements by object name. Where a server
// answer is held behind a gate, the test pumps the window itself, because settling belongs after
// the release.
const char* kPage = R"(
import QtQuick
import Kelvarin
Rectangle {
    width: 960
    height: 720
    color: Pal.bg
    Column {
        x: 32; y: 32; spacing: 12
        Repeater {
            model: 6
            Rectangle { width: 896; height: 90; radius: 12; color: Pal.hover }
        }
    }
    // A control of the page under the dialogs, for the keyboard's order.
    Rectangle {
        objectName: "page-button"
        x: 32; y: 660; width: 120; height: 32; radius: 8
        color: Pal.chip_bg
        KeyFocus {}
    }
    DialogLayer {}
}
)";

// Holds the window, the tasks and the model for one test. The harness's context gets a raw pointer
// to `model`, so the model has to outlive `h`; TearDown keeps that order explicitly.
class DialogViewsTest : public DialogsTest {
 protected:
  std::unique_ptr<UiHarness> h;
  ui::UpdateStatus updates;
  std::shared_ptr<ui::DeviceSignIn> device;
  std::shared_ptr<ui::BrowserSignIn> browser;
  std::shared_ptr<ui::SaveToPlaylist> save;
  std::unique_ptr<ui::ShellDialogs> model;

  // The base SetUp comes first because the tasks are built from its database, settings and
  // account. The model is registered in the context before `load_qml`, so that the `DialogLayer`
  // in the page finds it when it is created.
  void SetUp() override {
    DialogsTest::SetUp();
    h = std::make_unique<UiHarness>();
    ui::BrowserSignInJobs jobs = ui::program_shared_jobs(*db, settings_scope->holder()).browser_sign_in;
    // Both browser jobs are replaced: the candidate is fixed, so the result doesn't depend on what
    // is installed, and the sign-in returns its error at once without starting a process or
    // looking at the cancel flag.
    jobs.find_browser = [] { return web::BrowserCandidate{"Chromium", "/usr/bin/chromium"}; };
    jobs.sign_in = [](ui::CancelFlag) -> Result<std::string> {
      return Error("The browser was closed before sign-in finished.");
    };
    device = ui::DeviceSignIn::create(cx, parts(), *shell, dialogs);
    browser = ui::BrowserSignIn::create(cx, dialogs, jobs);
    save = ui::SaveToPlaylist::create(cx, dialogs, *db, account);
    model = std::make_unique<ui::ShellDialogs>(
        ui::ShellDialogs::Parts{cx, dialogs, *device, *browser, *save, updates, *db});
    h->context().set_part<ui::ShellDialogs>(model.get());
    ASSERT_TRUE(h->load_qml(kPage));
  }
  // Closing and settling first lets running tasks notice the closed dialog and finish while
  // everything they use still exists. The window goes before the model it draws, and the base's
  // objects go last.
  void TearDown() override {
    dialogs.close();
    cx.settle();
    h.reset();
    model.reset();
    DialogsTest::TearDown();
  }

  // Lets the worker's answers and the model's signal through, and the entrance end.
  void show() {
    // Settling comes before the window is processed, so that changes made by worker answers are
    // already in the model when the QML items update.
    cx.settle();
    h->process();
    // The item may be missing, and then there is no entrance to wait for. Otherwise waiting for
    // progress 1.0 keeps clicks and screenshots from hitting a box that is still moving.
    QQuickItem* entrance = h->find("dialog-in");
    if (entrance) {
      EXPECT_TRUE(h->run_until([&] { return entrance->property("progress").toDouble() >= 1.0; }));
    }
  }
  QQuickItem* box() { return h->get("dialog"); }
  // The keys go to the window, not to a named field, so the text lands wherever the active focus
  // is. Each byte is sent as one key, which limits the text to ASCII.
  void type(const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(&h->window(), *c);
    h->process();
  }
};

// One `names` list collects the submissions of three prompts in turn: Enter, the OK button and
// Cancel. An unwanted callback from any of them would show up as an extra entry.
TEST_F(DialogViewsTest, PromptTakesTheFocusAndSubmitsOnEnter) {
  std::vector<std::string> names;
  dialogs.open(ui::make_prompt("New playlist", "Playlist name", [&](std::string n) { names.push_back(n); }));
  show();
  EXPECT_EQ(box()->width(), 380);
  QQuickItem* input = h->get("dlg-input");
  EXPECT_TRUE(input->hasActiveFocus());
  EXPECT_TRUE(model->prompt()->focused()) << "the shell's keys leave the field alone";
  h->screenshot("dialog-prompt-empty");

  type("  Road trip");
  h->process();
  EXPECT_EQ(model->prompt()->text(), "  Road trip");
  h->screenshot("dialog-prompt-typed");
  h->key(Qt::Key_Return);
  // The field still held "  Road trip" with its two leading spaces; the callback receives the name
  // trimmed.
  EXPECT_EQ(names, (std::vector<std::string>{"Road trip"}));
  EXPECT_FALSE(model->prompt()->focused());
  EXPECT_FALSE(h->get("dialog-backdrop")->isVisible());

  // "Create" does the same; "Cancel" runs nothing.
  dialogs.open(ui::make_prompt("Rename playlist", "Name", [&](std::string n) { names.push_back(n); }));
  show();
  EXPECT_TRUE(h->get("dlg-input")->hasActiveFocus());
  type("Holidays");
  h->click(h->get("dlg-ok"));
  dialogs.open(
      ui::make_prompt("New profile", "Profile name (e.g. Music, Tech)", [&](std::string n) { names.push_back(n); }));
  show();
  type("Music");
  h->click(h->get("dlg-cancel"));
  // "Music" was typed before Cancel was clicked, so its absence shows that cancelling drops a
  // filled field too.
  EXPECT_EQ(names, (std::vector<std::string>{"Road trip", "Holidays"}));
}

TEST_F(DialogViewsTest, BackdropClosesButTheBoxDoesNot) {
  bool deleted = false;
  dialogs.open(ui::make_confirm("Delete playlist?", "This cannot be undone.", "Delete", [&] { deleted = true; }));
  show();
  h->screenshot("dialog-confirm");
  // A click on the padding meets no control of the dialog. If the box let it through, the backdrop
  // below would take it and close the dialog.
  h->click_at(box(), QPointF(4, 4));  // its padding
  h->process();
  EXPECT_EQ(model->kind(), "confirm");
  h->click_at(h->get("dialog-backdrop"), QPointF(10, 10));
  h->process();
  EXPECT_EQ(model->kind(), "");
  // Closing by the backdrop must not run the confirm action; the same dialog is then opened again
  // to show that the OK button does.
  EXPECT_FALSE(deleted);

  dialogs.open(ui::make_confirm("Delete playlist?", "This cannot be undone.", "Delete", [&] { deleted = true; }));
  show();
  h->click(h->get("dlg-ok"));
  EXPECT_TRUE(deleted);
}

// The code request waits on a gate, so the "gettingCode" state lasts long enough to be drawn. The
// test then goes through the code, a refused poll, a retry and a cancel in one dialog.
TEST_F(DialogViewsTest, DeviceSignInStates) {
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  server.on("POST", "/o/oauth2/device/code", [gate](const FakeRequest&) {
    gate.wait();
    return json(
        {{"device_code", "d"}, {"user_code", "ABCD-EFGH"}, {"verification_url", "https://www.google.com/device"}});
  });
  server.on("POST", "/o/oauth2/token", json({{"error", "authorization_pending"}}, 428));
  device->start();
  // `show()` isn't used here because it settles first, and the code request can't be answered
  // until `release` is set.
  h->process();
  QQuickItem* entrance = h->find("dialog-in");
  ASSERT_TRUE(h->run_until([&] { return entrance->property("progress").toDouble() >= 1.0; }));
  EXPECT_EQ(model->device()->state(), "gettingCode");
  EXPECT_EQ(box()->width(), 420);
  h->screenshot("dialog-device-getting-code");
  release.set_value();
  show();
  ASSERT_EQ(model->device()->state(), "codeShown");
  h->screenshot("dialog-device-code");

  h->click(h->get("si-code"));
  EXPECT_EQ(cx.clipboard, (std::vector<std::string>{"ABCD-EFGH"}));
  h->click(h->get("si-open"));
  EXPECT_EQ(cx.opened, (std::vector<std::string>{"https://www.google.com/device"}));
  h->click(h->get("si-url"));
  // The address itself is a second way to open the page, so the count goes from one to two.
  EXPECT_EQ(cx.opened.size(), 2u);

  // Replaced before any virtual time has passed, so the first poll already meets this answer.
  // "access_denied" ends the attempt at once, without the retries that other errors get.
  server.on("POST", "/o/oauth2/token", json({{"error", "access_denied"}}, 403));
  cx.advance(5s);
  h->process();
  ASSERT_EQ(model->device()->state(), "failed");
  h->screenshot("dialog-device-failed");
  h->click(h->get("si-retry"));
  // The gate is already open, so the second code arrives straight away. The token endpoint still
  // refuses, but `show()` doesn't move the virtual clock on to the next poll, and the state stays
  // at "codeShown".
  show();
  EXPECT_EQ(device->generation(), 2u);
  EXPECT_EQ(model->device()->state(), "codeShown");
  h->click(h->get("si-cancel"));
  EXPECT_EQ(model->kind(), "");
}

TEST_F(DialogViewsTest, BrowserSignInStates) {
  browser->start();
  h->process();
  QQuickItem* entrance = h->find("dialog-in");
  ASSERT_TRUE(h->run_until([&] { return entrance->property("progress").toDouble() >= 1.0; }));
  h->screenshot("dialog-browser-waiting");
  EXPECT_TRUE(h->find("wsi-cookies"));
  show();  // the stand-in browser gives up
  ASSERT_EQ(model->browser()->state(), "failed");
  h->screenshot("dialog-browser-failed");
  EXPECT_TRUE(h->find("wsi-retry"));
  h->click(h->get("wsi-cancel"));
  EXPECT_EQ(model->kind(), "");

  // The file picker's answer: a cancelled picker changes nothing; a chosen file is imported and
  // the dialog closes.
  browser->start();
  cx.settle();
  // An empty URL stands for a cancelled picker. The attempt has already failed by now, and the
  // dialog must stay open in that state.
  model->browser()->useCookiesFile(QUrl());
  cx.settle();
  EXPECT_EQ(model->kind(), "browserSignIn");
  // The file holds a PREF cookie but neither SAPISID nor SID, so the import is refused; the dialog
  // closes all the same and the reason is given in the toast.
  model->browser()->useCookiesFile(QUrl::fromLocalFile(
      QString::fromStdString(dir.write("cookies.txt", "127.0.0.1\tFALSE\t/\tTRUE\t0\tPREF\tx\n").string())));
  cx.settle();
  EXPECT_EQ(model->kind(), "");
  EXPECT_EQ(cx.toasts.back(), "These cookies aren't from a signed-in YouTube session.");
}

TEST_F(DialogViewsTest, SaveToPlaylistRows) {
  VideoItem video;
  video.id = "dQw4w9WgXcQ";
  // The long name makes the row wrap in the screenshot and is checked again, in full, in the
  // toast.
  const int64_t road =
      *db->create_playlist("A road trip playlist whose name is long enough to wrap onto a second line");
  EXPECT_TRUE(db->add_to_playlist(road, video));

  save->open(video);
  show();
  EXPECT_FALSE(h->find("dlg-yt-PLmix"));
  h->screenshot("dialog-save-local");
  // A row toggles membership. The video was put into this playlist above, so the click removes it.
  h->click(h->get("dlg-pl-" + QString::number(road)));
  h->process();
  EXPECT_FALSE(db->playlist_contains(road, video.id));
  EXPECT_EQ(cx.toasts.back(), "Removed from A road trip playlist whose name is long enough to wrap onto a second line");

  // Signed in: the account section, first loading, then its rows.
  sign_in_device();
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  server.on("POST", "/youtubei/v1/browse", [gate](const FakeRequest&) {
    gate.wait();
    auto tile = [](const std::string& id, const std::string& title) {
      return nlohmann::ordered_json{{"tileRenderer",
                                     {{"contentType", "TILE_CONTENT_TYPE_PLAYLIST"},
                                      {"contentId", id},
                                      {"metadata", {{"tileMetadataRenderer", {{"title", {{"simpleText", title}}}}}}}}}};
    };
    return json({{"contents",
                  {tile("PLmix", "Mix"), tile("PLlong", "A YouTube playlist with a title far too long for its row")}}});
  });
  // The dialog is opened afresh after the sign-in, so that it starts loading the account's
  // playlists; the gate keeps that request unanswered for the loading screenshot.
  dialogs.close();
  save->open(video);
  h->process();
  h->run_until([&] { return h->find("dialog-in")->property("progress").toDouble() >= 1.0; });
  h->screenshot("dialog-save-loading");
  release.set_value();
  show();
  ASSERT_TRUE(h->find("dlg-yt-PLmix"));
  h->screenshot("dialog-save-account");
  // "New playlist" replaces the save dialog with a prompt, so the model's kind changes instead of
  // becoming empty.
  h->click(h->get("dlg-new"));
  show();
  EXPECT_EQ(model->kind(), "prompt");
  EXPECT_EQ(model->prompt()->placeholder(), "Playlist name");
}

// Regression: the dialogs' rows were not in the keyboard's order (no ring, no Enter), and Tab from
// inside a dialog went on to the page under it.
TEST_F(DialogViewsTest, TabGoesRoundTheOpenDialogsControlsAndEnterWorksThem) {
  VideoItem video;
  video.id = "dQw4w9WgXcQ";
  const int64_t alpha = *db->create_playlist("Alpha");
  const int64_t beta = *db->create_playlist("Beta");
  // The control holding the focus: the control around the key focus in it.
  auto focused = [&] {
    QQuickItem* f = h->window().activeFocusItem();
    if (f && f->objectName().isEmpty()) f = f->parentItem();
    return f ? f->objectName().toStdString() : std::string();
  };
  auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    h->key(key, mods);
    return focused();
  };
  // Focus is put on the page before the dialog opens, for two reasons: the dialog then counts as
  // opened from the keyboard, and there is a known place for the focus to return to at the end.
  ASSERT_EQ(press(Qt::Key_Tab), "page-button");  // a keyboard user, on the page

  save->open(video);
  show();
  std::vector<std::string> rows;
  // The expected order is read from the model, so the test doesn't depend on how the playlists are
  // sorted.
  for (const QVariant& row : model->save()->local_playlists())
    rows.push_back("dlg-pl-" + row.toMap().value("id").toString().toStdString());
  rows.push_back("dlg-new");
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(focused(), rows.front());  // opened from the keyboard: its first row holds the focus
  std::vector<std::string> forward{focused()}, backward;
  // With three rows r0, r1 and new, this makes five presses. Together with the starting row that
  // gives six entries, r0 r1 new r0 r1 new, which is two full rounds.
  for (size_t i = 1; i < 2 * rows.size(); ++i) forward.push_back(press(Qt::Key_Tab));
  std::vector<std::string> round = rows;
  round.insert(round.end(), rows.begin(), rows.end());
  EXPECT_EQ(forward, round);  // round the dialog, never the page under it
  for (size_t i = 0; i < rows.size(); ++i) backward.push_back(press(Qt::Key_Backtab, Qt::ShiftModifier));
  // The focus now rests on the last entry of `round`, so the reversed list is read from one past
  // its start. With three rows, the three presses give r1, r0, new; the last step wraps from the
  // first row to the end.
  EXPECT_EQ(backward, std::vector<std::string>(round.rbegin() + 1, round.rbegin() + 1 + rows.size()));
  h->screenshot("dialog-save-focus");

  // At most one round of presses: if the row can't be reached, the loop still ends and the focus
  // check below fails.
  for (size_t i = 0; i < rows.size() && focused() != "dlg-pl-" + std::to_string(beta); ++i) press(Qt::Key_Tab);
  press(Qt::Key_Space);
  show();
  EXPECT_EQ(focused(), "dlg-pl-" + std::to_string(beta));  // the rows made anew keep it
  EXPECT_TRUE(db->playlist_contains(beta, video.id));
  EXPECT_FALSE(db->playlist_contains(alpha, video.id));

  dialogs.close();
  show();
  EXPECT_EQ(focused(), "page-button");  // the focus goes back where it was
}

TEST_F(DialogViewsTest, UpdateDialogStates) {
  auto doc = JsonDocument::parse(read_fixture("github/releases-list.json"));
  // Takes the second entry of the fixture's list. Both dereferences need a fixture that parses
  // into a release.
  ReleaseInfo release = *read_release_info(doc->root()[size_t{1}], kReleaseRepository, true);
  release.html_url = releases_page_url(kReleaseRepository) + "/tag/v0.8.0";  // on the test's web host
  updates.set(UpdateAvailable{release});
  dialogs.open(ui::UpdateDialog{});
  show();
  EXPECT_EQ(box()->width(), 520);
  EXPECT_TRUE(h->find("upd-notes")->isVisible());
  h->screenshot("dialog-update-available");

  // A link in the notes opens only through the link opener.
  model->update()->openLink("https://github.com/kelvarin-app/kelvarin/pull/212");
  EXPECT_EQ(cx.opened.back(), "https://github.com/kelvarin-app/kelvarin/pull/212");

  updates.set(UpdateDownloading{release, 0.5f});
  show();
  EXPECT_FALSE(h->find("upd-go")->isVisible());
  h->screenshot("dialog-update-downloading");

  // Going back from downloading to available brings the button back, which was hidden while the
  // download ran.
  updates.set(UpdateAvailable{release});
  show();
  h->click(h->get("upd-go"));  // no installer here: the page opens and the dialog closes
  EXPECT_EQ(cx.opened.back(), release.html_url);
  EXPECT_EQ(model->kind(), "");

  updates.set(UpdateUpToDate{});
  dialogs.open(ui::UpdateDialog{});
  show();
  h->screenshot("dialog-update-none");
  dialogs.close();

  updates.set(UpdateAvailable{release});
  dialogs.open(ui::UpdateDialog{});
  show();
  h->click(h->get("upd-skip"));
  // Skipping stores the release's version under this key as well as closing the dialog.
  EXPECT_EQ(db->kv_get("update_skip"), "v0.8.0");
  EXPECT_EQ(model->kind(), "");
}

// Regression: the dialogs' properties shared one change signal, so a change of one dialog's state
// (a download's progress, a letter typed into a prompt) woke the bindings of every text of every
// dialog. Each change is heard from what it changes alone.
TEST_F(DialogViewsTest, OneChangeSignalsThePropertiesItChangesAndNoOthers) {
  auto doc = JsonDocument::parse(read_fixture("github/releases-list.json"));
  ReleaseInfo release = *read_release_info(doc->root()[size_t{1}], kReleaseRepository, true);
  updates.set(UpdateAvailable{release});
  dialogs.open(ui::UpdateDialog{});
  show();
  // Listening starts after the dialog is shown, so its opening signals aren't counted. The
  // prefixes tell apart properties with the same name in different models.
  HeardProperties heard({{model.get(), ""},
                         {model->prompt(), "prompt."},
                         {model->device(), "device."},
                         {model->browser(), "browser."},
                         {model->save(), "save."},
                         {model->update(), "update."}});
  struct Case {
    const char* what;
    std::function<void()> change;
    std::set<std::string> heard;
  };
  // The cases run in order and each starts from the state the last one left: 0.5, then 0.75, then
  // 1.0. `heard` is compared as an exact set, so a missing signal fails as surely as an extra one.
  const std::vector<Case> cases = {
      {"the download began",
       [&] {
         updates.set(UpdateDownloading{release, 0.5f});
       },
       {"update.downloading", "update.progressLabel", "update.percent", "update.fill"}},
      {"the download went on",
       [&] {
         updates.set(UpdateDownloading{release, 0.75f});
       },
       {"update.percent", "update.fill"}},
      {"the installer took over",
       [&] {
         // At 1.0 the label changes, while `downloading` was already true and stays silent.
         updates.set(UpdateDownloading{release, 1.0f});
       },
       {"update.progressLabel", "update.percent", "update.fill"}},
      {"a prompt's text typed",
       [&] {
         dialogs.open(ui::make_prompt("New playlist", "Playlist name", [](std::string) {}));
         show();
         // Opening the prompt signals properties of its own; they are dropped here so that only
         // the typed text is compared.
         heard.take();
         model->prompt()->set_text("Road trip");
       },
       {"prompt.text"}},
      {"nothing changed",
       [&] {
         // The status still holds 1.0 from the third case, so setting it again must signal
         // nothing.
         updates.set(UpdateDownloading{release, 1.0f});
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    heard.take();
    c.change();
    h->process();
    EXPECT_EQ(heard.take(), c.heard);
  }
}

TEST(ReleaseNotesHtml, NoRawHtmlAndNoImages) {
  const QString html = ui::release_notes_html(
      "## Fixes\n\n- <b>bold</b> <img src=\"http://tracker.test/x.png\">\n\n![shot](https://i.test/s.png)\n\n"
      "[the pull request](https://github.com/kelvarin-app/kelvarin/pull/212)",
      QColor(0x3E, 0xA6, 0xFF));
  EXPECT_FALSE(html.contains("<b>bold</b>"));
  // The closing quote is part of the search: the address may remain as escaped text, whereas a
  // real `src` attribute would end in a plain quote.
  EXPECT_FALSE(html.contains("tracker.test/x.png\""));
  // A Markdown image is dropped with its address, while the ordinary link below keeps its `href`.
  EXPECT_FALSE(html.contains("i.test/s.png"));
  EXPECT_TRUE(html.contains("href=\"https://github.com/kelvarin-app/kelvarin/pull/212\""));
  EXPECT_TRUE(html.contains("Fixes"));
}

}  // namespace
}  // namespace kelvarin::test
