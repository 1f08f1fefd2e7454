// Rich text on screen: every kind of link clickable and going where it says (a timestamp through
// the Player), custom emoji drawn through the image cache, text that cannot add links, markup or
// images of its own, the text menu on a right press, recorded descriptions and comments shown
// without loss, and the Read more toggle.
#include "CardsFixture.h"
#include "FakeServer.h"
#include "Fixtures.h"
#include "TestPlayer.h"

#include "api/innertube/Comments.h"
#include "api/innertube/WatchNext.h"
#include "core/Endpoints.h"
#include "model/JsonView.h"
#include "ui/player/PlayerEntity.h"
#include "ui/widgets/RichTextView.h"
#include "ui/widgets/TextPreview.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include <optional>

namespace kelvarin::ui {
namespace {

using test_cards::CardsFixture;

const char* kView = R"(
import QtQuick
import Kelvarin
Rectangle {
    width: 720; height: 1000; color: Pal.bg
    property string desc
    property var emoji: []
    RichTextView {
        objectName: "desc-text"
        x: 10; y: 10; width: 700
        text: parent.desc
        emoji: parent.emoji
        color: Pal.text
        linkColor: Pal.accent
        fontPixelSize: 14
    }
})";

struct RichFixture : CardsFixture {
  RichTextView* load(const std::string& text, const QVariantList& emoji = {}) {
    if (!h.load_qml(QString::fromUtf8(kView), {{"desc", QString::fromStdString(text)}, {"emoji", emoji}}))
      return nullptr;
    h.grab();
    return qobject_cast<RichTextView*>(h.get("desc-text"));
  }
  // A point of the view over the link with this target.
  static std::optional<QPointF> point_of(RichTextView* view, const QString& target) {
    for (double y = 2; y < view->height(); y += 4)
      for (double x = 2; x < view->width(); x += 4)
        if (view->linkAt(x, y) == target) return QPointF(x, y);
    return std::nullopt;
  }
  void click_link(RichTextView* view, const QString& target) {
    const auto at = point_of(view, target);
    ASSERT_TRUE(at) << target.toStdString();
    h.click_at(view, *at);
  }
};

// The link targets of a document, in order.
std::vector<std::string> anchors(QTextDocument& doc) {
  std::vector<std::string> out;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isAnchor()) out.push_back(it.fragment().charFormat().anchorHref().toStdString());
  return out;
}

int images(QTextDocument& doc) {
  int n = 0;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) n += it.fragment().length();
  return n;
}

// Runs of white space as one space: paragraphs and line breaks are the view's business.
QString words(QString text) {
  text.replace(QChar(0x2028), ' ').replace(QChar(0x2029), ' ');
  return text.simplified();
}

TEST(RichTextView, EveryKindOfLinkGoesWhereItSays) {
  RichFixture f;
  // A Player over a fake engine, paused in a video, for the timestamp.
  test_cards::TestPlayer player(f.h);
  if (!player.player().paused()) player.player().toggle_pause();

  RichTextView* view = f.load(
      "Chapters: 1:05 intro, tagged #music\n"
      "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=30s\n"
      "https://www.youtube.com/playlist?list=PLrAXtmErZgOeiKm4sgNOknGvNjby9efdf\n"
      "https://www.youtube.com/channel/UCuAXFkgsw1L7xaCfnd5JJOw");
  ASSERT_TRUE(view);
  EXPECT_EQ(
      anchors(view->document()),
      (std::vector<std::string>{"kl-time:65", "kl-tag:%23music", "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=30s",
                                "https://www.youtube.com/playlist?list=PLrAXtmErZgOeiKm4sgNOknGvNjby9efdf",
                                "https://www.youtube.com/channel/UCuAXFkgsw1L7xaCfnd5JJOw"}));

  f.click_link(view, "kl-time:65");
  EXPECT_EQ(player.engine().commands_named("seek").back()[1], "65");
  EXPECT_FALSE(player.player().paused());
  EXPECT_EQ(player.engine().flags["pause"], false);

  f.click_link(view, "kl-tag:%23music");
  EXPECT_EQ(f.route(), Route(route::Search{"#music"}));
  // A video from its start, whatever time the address carries.
  f.click_link(view, "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=30s");
  EXPECT_EQ(f.route(), Route(route::Watch{"dQw4w9WgXcQ", std::nullopt, std::nullopt}));
  f.click_link(view, "https://www.youtube.com/playlist?list=PLrAXtmErZgOeiKm4sgNOknGvNjby9efdf");
  EXPECT_EQ(f.route(), Route(route::Playlist{"PLrAXtmErZgOeiKm4sgNOknGvNjby9efdf"}));
  f.click_link(view, "https://www.youtube.com/channel/UCuAXFkgsw1L7xaCfnd5JJOw");
  EXPECT_EQ(f.route(), Route(route::Channel{"UCuAXFkgsw1L7xaCfnd5JJOw"}));

  // A press beside the links follows nothing.
  f.h.click_at(view, QPointF(view->width() - 4, 4));
  EXPECT_EQ(f.route(), Route(route::Channel{"UCuAXFkgsw1L7xaCfnd5JJOw"}));
}

// Text from the data is only ever text: Markdown, HTML, images and local addresses in it show as
// typed, and the document asks for no resource.
TEST(RichTextView, TheTextCannotAddLinksMarkupOrImages) {
  RichFixture f;
  const std::string hostile =
      "[click me](https://evil.example/x) **bold** <a href=\"file:///etc/passwd\">here</a>\n"
      "<img src=\"file:///etc/hosts\"> ![pic](file:///etc/hosts) <b>b</b> &amp; `code` \\\\server\\share\n"
      "# not a heading\n- not a list";
  RichTextView* view = f.load(hostile);
  ASSERT_TRUE(view);
  QTextDocument& doc = view->document();
  EXPECT_EQ(anchors(doc), std::vector<std::string>{"https://evil.example/x"});  // found in the text itself
  EXPECT_EQ(images(doc), 0);
  EXPECT_EQ(view->document().refused(), 0);
  EXPECT_EQ(words(doc.toPlainText()), words(QString::fromStdString(hostile)));
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    EXPECT_EQ(b.blockFormat().headingLevel(), 0);
    EXPECT_FALSE(b.textList());
    for (auto it = b.begin(); !it.atEnd(); ++it) EXPECT_LE(it.fragment().charFormat().fontWeight(), QFont::Normal);
  }
}

// Regression: a link ending in a backslash escaped its own closing bracket and the description
// showed raw markup; the emoji placeholders' characters in the text itself were replaced too, so a
// text could put image tags inside a link.
TEST(RichTextView, ABackslashOrForgedPlaceholdersStayText) {
  RichFixture f;
  RichTextView* view = f.load("see https://x.example/a\\ and more");
  ASSERT_TRUE(view);
  EXPECT_EQ(anchors(view->document()), std::vector<std::string>{"https://x.example/a%5C"});
  EXPECT_EQ(view->document().toPlainText(), QStringLiteral("see https://x.example/a\\ and more"));

  const QVariantList emoji = {QVariantMap{{"shortcut", ":e:"}, {"image", "https://yt3.ggpht.com/e.png"}}};
  view = f.load("one :e: then \uE0000\uE001 and https://x.example/\uE0000\uE001/b", emoji);
  ASSERT_TRUE(view);
  EXPECT_EQ(images(view->document()), 1);  // the real one only
  ASSERT_EQ(anchors(view->document()).size(), 1u);
  EXPECT_EQ(anchors(view->document())[0].find("<img"), std::string::npos) << anchors(view->document())[0];
}

std::string png(int size, QColor c) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(c);
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return out.toStdString();
}

TEST(RichTextView, EmojiComeThroughTheImageCacheAndARightPressOffersTheTextMenu) {
  test::FakeServer server;
  server.on("GET", "/emoji/yt.png", test::FakeResponse{200, png(48, QColor(0xE5, 0x39, 0x35)), "image/png"});
  ScopedEndpoints hosts{endpoints_at(server.origin())};
  RichFixture f;
  const QString yt = QString::fromStdString(server.origin() + "/emoji/yt.png");
  const QVariantList emoji{QVariantMap{{"shortcut", ":yt:"}, {"image", yt}},
                           QVariantMap{{"shortcut", ":local:"}, {"image", "file:///etc/hosts"}},
                           QVariantMap{{"shortcut", ":unc:"}, {"image", "\\\\server\\share\\e.png"}}};
  const std::string text =
      "A rich description :yt: with its emoji twice :yt:, and two that stay text: :local: :unc:\n"
      "Links: https://example.com/one https://example.com/two https://example.com/three "
      "https://example.com/four\nAt 2:30 the part about #kelvarin starts.";
  RichTextView* view = f.load(text, emoji);
  ASSERT_TRUE(view);
  ASSERT_TRUE(f.h.run_until([&] { return view->emojiLoaded() == 1; }));
  EXPECT_EQ(server.requests_to("/emoji/yt.png").size(), 1u);
  EXPECT_EQ(images(view->document()), 2);
  const QString shown = view->document().toPlainText();
  EXPECT_TRUE(shown.contains(":local:"));
  EXPECT_TRUE(shown.contains(":unc:"));
  EXPECT_FALSE(shown.contains(":yt:"));
  EXPECT_EQ(view->document().refused(), 0);
  f.h.screenshot("rich-description");

  f.h.click_at(view, QPointF(20, 4), Qt::RightButton);
  EXPECT_EQ(f.menu_labels(),
            (std::vector<std::string>{"Copy all text", "Copy link https://example.com/one",
                                      "Copy link https://example.com/two", "Copy link https://example.com/three"}));
  EXPECT_EQ(f.route(), Route(route::Home{}));
  (*f.h.kit().menu()->items()[0].handler)();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), text);  // the text as given, emoji shortcuts too
}

TEST(RichTextView, RecordedDescriptionsAndCommentsShowWhole) {
  RichFixture f;
  int shown = 0;
  for (const auto& file : test::fixture_files("innertube/next")) {
    auto doc = JsonDocument::parse(test::read_fixture("innertube/next/" + file.filename().string()));
    ASSERT_TRUE(doc.ok()) << file;
    const WatchNext next = read_watch_next("anyVideoId1", doc->root());
    if (next.description.empty()) continue;
    RichTextView* view = f.load(next.description);
    ASSERT_TRUE(view);
    EXPECT_EQ(words(view->document().toPlainText()), words(QString::fromStdString(next.description))) << file;
    EXPECT_EQ(view->document().refused(), 0) << file;
    ++shown;
  }
  EXPECT_GE(shown, 4);

  int comments = 0;
  for (const auto& file : test::fixture_files("innertube/comments")) {
    auto doc = JsonDocument::parse(test::read_fixture("innertube/comments/" + file.filename().string()));
    ASSERT_TRUE(doc.ok()) << file;
    for (const Comment& c : read_comments_page(doc->root()).comments) {
      QVariantList emoji;
      QString expected = QString::fromStdString(c.text);
      for (const auto& e : c.emojis) {
        emoji.push_back(
            QVariantMap{{"shortcut", QString::fromStdString(e.text)}, {"image", QString::fromStdString(e.url)}});
        expected.replace(QString::fromStdString(e.text), QString(QChar::ObjectReplacementCharacter));
      }
      RichTextView* view = f.load(c.text, emoji);
      ASSERT_TRUE(view);
      EXPECT_EQ(words(view->document().toPlainText()), words(expected)) << file << " " << c.id;
      ++comments;
    }
  }
  EXPECT_GE(comments, 20);
}

TEST(TextPreview, ReadMoreAndShowLessAreOneToggleKeptForTheRun) {
  ScrollState state;
  TextPreview p(state);
  EXPECT_EQ(p.shortened("one\ntwo\nthree", 5, 400), "");
  EXPECT_EQ(p.shortened("1\n2\n3\n4\n5\n6\n7", 5, 400), QString("1\n2\n3\n4\n5…"));
  const int revision = p.revision();
  EXPECT_FALSE(p.isExpanded("comment-key-1"));
  p.toggle("comment-key-1");
  EXPECT_TRUE(p.isExpanded("comment-key-1"));
  EXPECT_GT(p.revision(), revision);
  p.toggle("comment-key-1");
  EXPECT_FALSE(p.isExpanded("comment-key-1"));
}

}  // namespace
}  // namespace kelvarin::ui
