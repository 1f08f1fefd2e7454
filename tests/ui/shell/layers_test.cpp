// The window-wide layers: toasts, the context menu, the downloads pop-over and the mini player.
#include "FakeDownloads.h"
#include "UiHarness.h"

#include "ui/kit/OpenMenu.h"
#include "ui/kit/Toasts.h"
#include "ui/shell/DownloadsModel.h"
#include "ui/shell/MiniFrameModel.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <QQmlProperty>
#include <QTest>

#include <fstream>

namespace kelvarin::shell {
namespace {

using namespace std::chrono_literals;

// A window-sized stage: a background that counts presses under the layer, and the layer on top.
QString stage(const QString& layer, const QString& extra = {}) {
  // Both arguments go in with one arg call, so a percent marker inside either text is not replaced
  // again. The layer is declared last and so lies over the mouse area and over extra, which is why
  // a press counts only when the layer lets it through. The loaders below replace the text
  // "anchors.fill: parent }" to give the layer more properties. It must stay spelled that way and
  // occur once: the mouse area has a semicolon after parent and does not match.
  return QStringLiteral(R"(
import QtQuick
import Kelvarin
Rectangle {
    width: 1000; height: 700
    color: Pal.bg
    property int pressesBelow: 0
    MouseArea { objectName: "below"; anchors.fill: parent; acceptedButtons: Qt.AllButtons
                onPressed: parent.pressesBelow++ }
    %2
    %1 { objectName: "layer"; anchors.fill: parent }
})")
      .arg(layer, extra);
}

// Counts presses of any button that got past the layer, since the mouse area below accepts them
// all.
int presses_below(test::UiHarness& h) { return h.root()->property("pressesBelow").toInt(); }

// The events go to the window at a scene position, not to a chosen item, so the layer under test
// decides whether it takes the press or lets it fall through.
void press_at(test::UiHarness& h, QPointF p, Qt::MouseButton b = Qt::LeftButton) {
  QTest::mousePress(&h.window(), b, {}, p.toPoint());
  QTest::mouseRelease(&h.window(), b, {}, p.toPoint());
  h.process();
}

// Depth first, the item itself before its children. It walks the visual children, because items
// made by a repeater or a view need not be QObject children of the item they show in.
std::vector<QQuickItem*> all_items(QQuickItem* item) {
  std::vector<QQuickItem*> out{item};
  for (QQuickItem* child : item->childItems())
    for (QQuickItem* i : all_items(child)) out.push_back(i);
  return out;
}

// Scene coordinates, which QTest takes as positions in the window; the item's own x and y would be
// relative to its parent.
QPointF centre(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); }

// Positioners (Row, Column) place their children when the window draws its next frame; a grab draws
// it now, so geometry read afterwards is the laid-out one.
QQuickItem* laid_out(test::UiHarness& h, const char* name) {
  h.grab();
  return h.get(name);
}

// A click at the centre of the named item once the window is laid out.
void tap(test::UiHarness& h, const char* name, Qt::MouseButton b = Qt::LeftButton) {
  // A missing item gives no click instead of a null access, so the test goes on and fails on the
  // effect it expected.
  if (QQuickItem* item = laid_out(h, name)) h.click(item, b);
}

// ---------------------------------------------------------------------------------------------
// Toasts

TEST(ToastLayer, ShowsAtMostFourWithTheirButtonsAndDropsThemAfterFourSeconds) {
  test::UiHarness h;
  ASSERT_TRUE(h.load_qml(stage("ToastLayer")));
  int clicked = 0;
  // The texts count from 0 but the toasts are numbered from 1: "Toast 0" is toast-1 and "Toast 4"
  // is toast-5. With room for four, toast-1 is the one that goes.
  for (int i = 0; i < 5; ++i)
    h.kit().toasts()->show("Toast " + std::to_string(i), {ui::ToastAction{"Undo", [&] { ++clicked; }}});
  h.process();
  EXPECT_FALSE(h.find("toast-1"));  // the oldest made room for the fifth
  for (const char* name : {"toast-2", "toast-3", "toast-4", "toast-5"}) EXPECT_TRUE(h.find(name)) << name;

  // The object name is that of the toast's first button, so this tap runs the Undo action. The
  // count of 1 also shows that no other toast's action ran with it.
  tap(h, "toast-3");
  EXPECT_EQ(clicked, 1);
  EXPECT_FALSE(h.find("toast-3"));  // gone at once, before its four seconds
  h.advance(4000ms);
  EXPECT_FALSE(h.find("toast-5"));
}

TEST(ToastLayer, MessagesArePlainTextAndFurtherButtonsAreNumbered) {
  test::UiHarness h;
  ASSERT_TRUE(h.load_qml(stage("ToastLayer")));
  std::vector<std::string> ran;
  // Names hang on the buttons, not on the toasts: the first button is toast-1, the second
  // toast-1-0. The second toast has no button, so there is no toast-2 to find although it was
  // shown.
  h.kit().toasts()->show("<b>not bold</b>", {ui::ToastAction{"Unskip", [&] { ran.push_back("unskip"); }},
                                             ui::ToastAction{"Upvote", [&] { ran.push_back("upvote"); }}});
  h.kit().toasts()->show("No buttons here");
  h.process();
  EXPECT_TRUE(h.find("toast-1"));
  EXPECT_TRUE(h.find("toast-1-0"));
  EXPECT_FALSE(h.find("toast-2"));
  bool found = false;
  // The message text has no name to look up, so every item is searched for its text. The found
  // flag keeps the test from passing when no item matches and the format check never runs.
  for (QQuickItem* t : all_items(h.root())) {
    if (t->property("text").toString() != "<b>not bold</b>") continue;
    found = true;
    EXPECT_EQ(t->property("textFormat").toInt(), 0);  // Text.PlainText
  }
  EXPECT_TRUE(found);
  tap(h, "toast-1-0");
  EXPECT_EQ(ran, std::vector<std::string>{"upvote"});
}

TEST(ToastLayer, ANewToastFadesInAloneAndTheOthersStay) {
  test::UiHarness h;
  ASSERT_TRUE(h.load_qml(stage("ToastLayer")));
  h.kit().toasts()->show("first", {ui::ToastAction{"A", [] {}}});
  h.process();
  // The button carries the name, but the opacity that fades belongs to the item three parents up.
  // Another wrapper around the button in the QML changes the number of steps needed here and for
  // the second toast.
  QQuickItem* first = h.get("toast-1")->parentItem()->parentItem()->parentItem();
  // The first toast must be fully opaque before the second arrives, or the later check that it
  // stayed at 1.0 would prove nothing.
  ASSERT_TRUE(h.run_until([&] { return first->opacity() == 1.0; }));
  h.kit().toasts()->show("second", {ui::ToastAction{"B", [] {}}});
  h.process();
  QQuickItem* second = h.get("toast-2")->parentItem()->parentItem()->parentItem();
  EXPECT_EQ(first->opacity(), 1.0);
  // Read right after the toast appears, while its fade is still under way; waiting longer first
  // would let it reach 1.0.
  EXPECT_LT(second->opacity(), 1.0);
  EXPECT_TRUE(h.run_until([&] { return second->opacity() == 1.0; }));
  h.screenshot("shell-toasts");
}

// ---------------------------------------------------------------------------------------------
// Context menu

std::vector<ui::ContextMenuItem> menu_items(std::vector<std::string>& ran, int n = 3) {
  // Each action holds a reference to ran, so that vector must outlive the menu, and its own copy
  // of i. Entry i becomes row mi-i and records "entry i" when picked.
  std::vector<ui::ContextMenuItem> items;
  for (int i = 0; i < n; ++i)
    items.push_back(ui::ContextMenuItem::make("Entry " + std::to_string(i), "list-plus",
                                              [&ran, i] { ran.push_back("entry " + std::to_string(i)); }));
  return items;
}

TEST(ContextMenuLayer, RowsInOrderAndAPickClosesBeforeTheActionRuns) {
  test::UiHarness h;
  ASSERT_TRUE(h.load_qml(stage("ContextMenuLayer")));
  ui::OpenMenu& menu = *h.kit().menu();
  std::vector<std::string> ran;
  auto items = menu_items(ran);
  // An action that opens another menu: the new one stays open.
  items[2] = ui::ContextMenuItem::make("Reopen", "x", [&] { menu.open(10, 10, menu_items(ran, 1)); });
  menu.open(100, 120, std::move(items));
  h.process();
  QQuickItem* box = laid_out(h, "ctx-menu");
  // The menu fits at the place asked for, so it must open there unmoved: 120 down and 100 across
  // leave it well inside the 1000 by 700 stage.
  EXPECT_EQ(box->x(), 100);
  EXPECT_EQ(box->y(), 120);
  EXPECT_GE(box->width(), 240);
  for (const char* name : {"mi-0", "mi-1", "mi-2"}) EXPECT_TRUE(h.find(name)) << name;

  tap(h, "mi-1");
  EXPECT_EQ(ran, std::vector<std::string>{"entry 1"});
  EXPECT_FALSE(menu.isOpen());
  // A press on a row belongs to the menu and must not reach the background, unlike a press outside
  // the menu.
  EXPECT_EQ(presses_below(h), 0);

  // Opening again replaces the rows. The record still holds "entry 1" from the first pick, so only
  // its last element is compared.
  menu.open(100, 120, menu_items(ran));
  h.process();
  tap(h, "mi-2");  // still "Entry 2": a fresh menu
  EXPECT_EQ(ran.back(), "entry 2");
}

TEST(ContextMenuLayer, StaysEightPixelsInsideTheWindow) {
  test::UiHarness h;
  ASSERT_TRUE(h.load_qml(stage("ContextMenuLayer")));
  std::vector<std::string> ran;
  // From x 990 a menu at least 240 wide would run past the right edge. It is moved so that it ends
  // at 992 and 692; its size depends on its content, so the far edges are compared and not x and
  // y.
  h.kit().menu()->open(990, 690, menu_items(ran));
  h.process();
  QQuickItem* box = laid_out(h, "ctx-menu");
  EXPECT_EQ(box->x() + box->width(), 1000 - 8);
  EXPECT_EQ(box->y() + box->height(), 700 - 8);
  h.screenshot("shell-context-menu");
}

TEST(ContextMenuLayer, APressOutsideClosesAndStillReachesWhatIsBelow) {
  for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    SCOPED_TRACE(int(b));
    // A new harness for each button, so the menu starts open and the press count starts at 0 each
    // time.
    test::UiHarness h;
    ASSERT_TRUE(h.load_qml(stage("ContextMenuLayer")));
    std::vector<std::string> ran;
    h.kit().menu()->open(100, 100, menu_items(ran));
    h.process();
    // Well away from the menu at 100, 100. One press has to do both things: close the menu and
    // count once below, without running an entry.
    press_at(h, {800, 600}, b);
    EXPECT_FALSE(h.kit().menu()->isOpen());
    EXPECT_EQ(presses_below(h), 1);
    EXPECT_TRUE(ran.empty());
  }
}

TEST(ContextMenuLayer, APressInsideBetweenRowsKeepsItOpen) {
  test::UiHarness h;
  ASSERT_TRUE(h.load_qml(stage("ContextMenuLayer")));
  std::vector<std::string> ran;
  h.kit().menu()->open(100, 100, {});  // an empty menu is only its padding
  h.process();
  QQuickItem* box = laid_out(h, "ctx-menu");
  EXPECT_GT(box->height(), 0);
  // Three pixels down is in the padding, where there is no row to pick. The press must be
  // swallowed: the menu stays open and the background counts nothing.
  h.click_at(box, {20, 3});
  EXPECT_TRUE(h.kit().menu()->isOpen());
  EXPECT_EQ(presses_below(h), 0);
  press_at(h, {900, 650});
  EXPECT_FALSE(h.kit().menu()->isOpen());
}

// ---------------------------------------------------------------------------------------------
// Downloads pop-over

struct Popover {
  // Shared with the model, so a test can fill the entries before loading or change them while the
  // view is up.
  std::shared_ptr<FakeDownloads> list = std::make_shared<FakeDownloads>();
  // Declared before the model, whose hooks write to it, so it is destroyed after the model.
  std::vector<std::string> hooks;
  std::unique_ptr<DownloadsModel> model;

  // The hooks capture this, so the struct must stay where it is once they are made. All three
  // write to one list, as "show" with the path, "folder" or "page", which keeps their order
  // visible.
  void make() {
    model = std::make_unique<DownloadsModel>(
        list, DownloadsModel::Hooks{[this](const std::string& p) { hooks.push_back("show " + p); },
                                    [this] { hooks.push_back("folder"); }, [this] { hooks.push_back("page"); }});
  }
  QQuickItem* load(test::UiHarness& h) {
    // The model has to exist and be in the context before the QML loads, because the layer binds
    // to downloadsModel while it is created. Entries set before load are therefore in the first
    // view.
    make();
    h.set_context("downloadsModel", model.get());
    // A plain rectangle acts as the button that toggles the pop-over. It goes into the stage under
    // the layer, and its id is what toggleButton refers to.
    const QString extra = QStringLiteral(
        "property int dismissals: 0\n"
        "Rectangle { id: dlButton; objectName: \"dl\"; x: 800; y: 8; width: 40; height: 40; color: \"gray\" }");
    // The brace in the replaced text closes the layer, so the new text has to bring its own. The
    // dismissal handler plays the part of the host: it sets open to false and counts the dismissal
    // on the stage.
    return h.load_qml(stage("DownloadsPopover", extra)
                          .replace("anchors.fill: parent }",
                                   "anchors.fill: parent; downloads: downloadsModel; open: true; "
                                   "toggleButton: dlButton; "
                                   "onDismissed: { open = false; parent.dismissals++ } }"));
  }
};

TEST(DownloadsPopover, EmptyListShowsOnlyTheEmptyState) {
  test::UiHarness h;
  Popover p;
  ASSERT_TRUE(p.load(h));
  for (const char* name : {"dlp", "dlp-list", "dlp-folder", "dlp-page"}) EXPECT_TRUE(h.find(name)) << name;
  // With nothing to clear the button is there but hidden, so its visibility is checked and not its
  // absence.
  EXPECT_FALSE(h.get("dlp-clear")->isVisible());
  EXPECT_EQ(p.model->rowCount(), 0);
}

TEST(DownloadsPopover, RowsNewestFirstWithTheirButtonsAndStates) {
  kelvarin::test::TempDir dir;
  const std::string saved = (dir.path() / "done.mp4").string();
  // 2,500,000 bytes read as "2.5 MB", so a megabyte is a million bytes here. The unnamed stream
  // closes at the end of the statement, so the whole size is on disk before the model looks.
  std::ofstream(saved) << std::string(2'500'000, 'x');
  test::UiHarness h;
  Popover p;
  // Entry 1 has a real file behind it. Entry 5 is also done, but moved.mp4 is never created, which
  // is what gives it "File missing".
  p.list->entries = {download(1, DownloadState::Done, 1, saved), download(2, DownloadState::Failed, 0, "HTTP 403"),
                     download(3, DownloadState::Running, 0.45), download(4, DownloadState::Queued, 0),
                     download(5, DownloadState::Done, 1, (dir.path() / "moved.mp4").string())};
  ASSERT_TRUE(p.load(h));
  EXPECT_TRUE(h.get("dlp-clear")->isVisible());
  ASSERT_EQ(p.model->rowCount(), 5);
  // The entries are listed oldest first and the rows run the other way: row 0 is entry 5, row 2 is
  // entry 3 and row 4 is entry 1.
  EXPECT_EQ(p.model->data(p.model->index(0), DownloadsModel::IdRole).toULongLong(), 5u);
  EXPECT_EQ(p.model->data(p.model->index(4), DownloadsModel::StatusRole).toString(), "2.5 MB, 1080");
  EXPECT_EQ(p.model->data(p.model->index(0), DownloadsModel::StatusRole).toString(), "File missing");
  EXPECT_EQ(p.model->data(p.model->index(2), DownloadsModel::StatusRole).toString(), "45%, 1.2MiB/s ETA 00:42");
  // The number in a name is the entry's id, not its row. Done entries have the f, d and r buttons,
  // the failed one r, and the running and queued ones c. Entry 5 keeps its f button although its
  // file is missing.
  for (const char* name : {"dlp-1", "dlp-f-1", "dlp-d-1", "dlp-r-1", "dlp-r-2", "dlp-c-3", "dlp-c-4", "dlp-f-5"})
    EXPECT_TRUE(h.find(name)) << name;
  for (const char* name : {"dlp-c-1", "dlp-f-2", "dlp-d-3", "dlp-r-4"}) EXPECT_FALSE(h.find(name)) << name;
  // A queued entry at 0 still shows 2 % of its track.
  EXPECT_NEAR(h.get("dlp-fill-4")->width(), h.get("dlp-track-4")->width() * 0.02, 0.01);
  h.screenshot("shell-downloads-popover");
}

TEST(DownloadsPopover, ButtonsActAloneAndOnlyDoneRowsOpenTheirFile) {
  kelvarin::test::TempDir dir;
  test::UiHarness h;
  Popover p;
  p.list->entries = {download(1, DownloadState::Done, 1, "/saved/one.mp4"), download(2, DownloadState::Running, 0.3)};
  ASSERT_TRUE(p.load(h));
  // Row 1 stays in the list after "remove 1", so the next two buttons are still there to tap. Each
  // tap must add one call or hook: if it also reached the done row beneath, an "open" would turn
  // up among the calls.
  tap(h, "dlp-r-1");
  tap(h, "dlp-f-1");
  tap(h, "dlp-d-1");
  tap(h, "dlp-c-2");
  EXPECT_EQ(p.list->calls, (std::vector<std::string>{"remove 1", "delete 1", "cancel 2"}));
  EXPECT_EQ(p.hooks, std::vector<std::string>{"show /saved/one.mp4"});
  tap(h, "dlp-2");  // a running row does nothing
  tap(h, "dlp-1");
  EXPECT_EQ(p.list->calls.back(), "open /saved/one.mp4");
  tap(h, "dlp-clear");
  tap(h, "dlp-folder");
  EXPECT_EQ(p.list->calls.back(), "clear");
  EXPECT_EQ(p.hooks.back(), "folder");
  EXPECT_TRUE(h.root()->findChild<QQuickItem*>("layer")->property("open").toBool());  // none of them closes it
  // Comes after the check that the pop-over is still open, so that check covers the other buttons
  // but says nothing about this one.
  tap(h, "dlp-page");
  EXPECT_EQ(p.hooks.back(), "page");
}

// The rows' icon-only buttons name what they do in the standard tooltip, after the usual delay.
TEST(DownloadsPopover, TheRowButtonsNameThemselvesInTooltips) {
  test::UiHarness h;
  Popover p;
  p.list->entries = {download(1, DownloadState::Done, 1, "/saved/one.mp4"), download(2, DownloadState::Running, 0.3)};
  ASSERT_TRUE(p.load(h));
  // Two entries are enough for all four labels: the running one offers Cancel and the done one the
  // other three.
  const std::pair<const char*, const char*> buttons[] = {{"dlp-c-2", "Cancel"},
                                                         {"dlp-f-1", "Show in folder"},
                                                         {"dlp-d-1", "Delete file"},
                                                         {"dlp-r-1", "Remove from list"}};
  for (const auto& [name, label] : buttons) {
    SCOPED_TRACE(name);
    test::expect_tool_tip(h, h.get(name), label);
  }
  h.screenshot("shell-downloads-tooltip");
}

TEST(DownloadsPopover, APressOutsideClosesItAndReachesWhatIsBelow) {
  test::UiHarness h;
  Popover p;
  p.list->entries = {download(1, DownloadState::Running, 0.5)};
  ASSERT_TRUE(p.load(h));
  QQuickItem* layer = h.root()->findChild<QQuickItem*>("layer");
  tap(h, "dlp");  // inside the panel
  EXPECT_TRUE(layer->property("open").toBool());
  // Far outside the panel. The count of 1 afterwards also shows that the earlier press inside the
  // panel did not get through.
  press_at(h, {100, 600});
  EXPECT_FALSE(layer->property("open").toBool());
  EXPECT_EQ(presses_below(h), 1);
}

TEST(DownloadsPopover, APressOnItsOwnButtonIsLeftToTheButton) {
  test::UiHarness h;
  Popover p;
  ASSERT_TRUE(p.load(h));
  // If this press counted as one outside, the pop-over would close on it and the button's own
  // toggle could open it again at once. The toggle button is therefore exempt, and no dismissal is
  // reported.
  press_at(h, centre(laid_out(h, "dl")));
  EXPECT_EQ(h.root()->property("dismissals").toInt(), 0);
}

TEST(DownloadsPopover, FollowsTheListWhenItReportsAChange) {
  test::UiHarness h;
  Popover p;
  ASSERT_TRUE(p.load(h));
  EXPECT_EQ(p.model->activeCount(), 0);
  // The list changes behind the model's back; the model learns of it through the listener, and
  // processing events lets the view create the row.
  p.list->entries = {download(7, DownloadState::Running, 0.01)};
  p.list->listener();  // as a download worker reports progress
  h.process();
  EXPECT_TRUE(h.find("dlp-7"));
  EXPECT_EQ(p.model->activeCount(), 1);
  // A progress of 0.01 comes out as 0.04, so the fill is not the bare fraction when a download has
  // barely begun.
  EXPECT_DOUBLE_EQ(p.model->activeFill(), 0.04);
  EXPECT_EQ(p.model->badgeKey(), "dl-badge-1");
}

// ---------------------------------------------------------------------------------------------
// Mini player

struct Mini {
  std::vector<std::string> saved;
  std::vector<std::string> opened;
  // Asked through a hook at the time of a click, so a test can change it after loading.
  bool shorts_in_player = false;
  std::unique_ptr<MiniFrameModel> frame;

  QQuickItem* load(test::UiHarness& h, MiniGeom g = {}) {
    // The hooks capture this and write to the vectors above, so the struct must not move after
    // load.
    frame = std::make_unique<MiniFrameModel>(
        g,
        MiniFrameModel::Hooks{[this](const std::string& t) { saved.push_back(t); }, [this] { return shorts_in_player; },
                              [this](const std::string& id, bool as_short) {
                                opened.push_back((as_short ? "shorts " : "watch ") + id);
                              }});
    h.set_context("miniFrame", frame.get());
    // The video is marked as a Short, so whether it opens as one depends on shorts_in_player
    // alone.
    return h.load_qml(
        stage("MiniPlayerFrame")
            .replace("anchors.fill: parent }",
                     "anchors.fill: parent; frame: miniFrame; videoId: \"abcdefghijk\"; isShort: true; "
                     "title: \"A rather long title of the video that plays on\"; channelName: \"Some channel\" }"));
  }
};

void drag(test::UiHarness& h, QQuickItem* from, QPointF by) {
  // Rounded once, so that press, moves and release share the same whole-pixel origin and the
  // distance is exactly the one asked for.
  const QPoint start = centre(from).toPoint();
  QTest::mousePress(&h.window(), Qt::LeftButton, {}, start);
  h.process();
  const QPoint end = (QPointF(start) + by).toPoint();
  // A stop halfway, as a real pointer would make, before the end point. Distances count from the
  // press, so the extra move does not add to the result.
  QTest::mouseMove(&h.window(), (QPointF(start) + by / 2).toPoint());
  QTest::mouseMove(&h.window(), end);
  h.process();
  EXPECT_TRUE(h.get("mini-drag")->isVisible());  // the overlay lies over the window during a press
  QTest::mouseRelease(&h.window(), Qt::LeftButton, {}, end);
  h.process();
}

TEST(MiniPlayerFrame, SitsAtItsPlaceWithItsHandles) {
  test::UiHarness h;
  Mini m;
  ASSERT_TRUE(m.load(h));
  QQuickItem* box = laid_out(h, "mini");
  // The stored x and y are distances from the right and bottom edges: with 16 and a width of 400
  // the left edge is at 584.
  EXPECT_EQ(box->x(), 1000 - 16 - 400);
  EXPECT_EQ(box->y() + box->height(), 700 - 16);
  EXPECT_EQ(box->width(), 400);
  // The picture is 16 by 9: 400 * 9 / 16 = 225. The info bar comes on top of that in the frame's
  // full height.
  EXPECT_EQ(h.get("mini-video")->height(), 225);
  for (const char* name : {"mini-info", "mini-resize-top", "mini-resize-left", "mini-resize-corner"})
    EXPECT_TRUE(h.find(name)) << name;
  EXPECT_FALSE(h.get("mini-drag")->isVisible());
  h.screenshot("shell-mini-player");
}

TEST(MiniPlayerFrame, AClickOpensTheVideoAndADragMovesTheFrameInstead) {
  test::UiHarness h;
  Mini m;
  ASSERT_TRUE(m.load(h));
  tap(h, "mini-info");
  EXPECT_EQ(m.opened, std::vector<std::string>{"shorts abcdefghijk"});  // a Short opens the Shorts page
  EXPECT_EQ(m.saved.size(), 1u);                                        // every press ends with a save

  drag(h, laid_out(h, "mini-info"), {-3, -1});  // 4 px in all: still a click
  EXPECT_EQ(m.opened.size(), 2u);
  // Moving left and up makes the distances grow: 16 + 3 = 19 and 16 + 1 = 17. The frame follows
  // even a movement small enough to remain a click.
  EXPECT_EQ(m.saved.back(), "19,17,400");

  drag(h, laid_out(h, "mini-info"), {-100, -50});
  EXPECT_EQ(m.opened.size(), 2u);  // the release of a drag opens nothing
  // Starts from where the small movement left the frame: 19 + 100 = 119 and 17 + 50 = 67.
  EXPECT_EQ(m.saved.back(), "119,67,400");
  EXPECT_EQ(h.get("mini")->x(), 1000 - 119 - 400);
  EXPECT_FALSE(h.get("mini-drag")->isVisible());

  m.shorts_in_player = true;
  tap(h, "mini-info");
  EXPECT_EQ(m.opened.back(), "watch abcdefghijk");
}

TEST(MiniPlayerFrame, EdgeHandlesResizeAroundTheLowerRightCorner) {
  test::UiHarness h;
  Mini m;
  ASSERT_TRUE(m.load(h));
  drag(h, laid_out(h, "mini-resize-left"), {-100, 0});
  EXPECT_EQ(h.get("mini")->width(), 500);
  // Height turns into width at 16 to 9, so 90 px up adds 160 px: 500 + 160 = 660. The lower right
  // corner stays at 16, 16.
  drag(h, laid_out(h, "mini-resize-top"), {0, -90});
  EXPECT_EQ(h.get("mini")->width(), 660);
  EXPECT_EQ(m.saved.back(), "16,16,660");
  EXPECT_TRUE(m.opened.empty());
}

TEST(MiniPlayerFrame, TheWindowShrinkingPushesTheFrameBackInside) {
  test::UiHarness h;
  Mini m;
  ASSERT_TRUE(m.load(h, MiniGeom{500, 300, 400}));
  // The frame is 225 + 52 = 277 px high at this width. In 700 by 500 the largest distances are 700
  // - 400 - 8 = 292 and 500 - 277 - 8 = 215, and both stored ones exceed them.
  h.root()->setWidth(700);
  h.root()->setHeight(500);
  h.process();
  EXPECT_EQ(m.frame->geom(), (MiniGeom{292, 215, 400}));
}

}  // namespace
}  // namespace kelvarin::shell
