// The rules of rich text as tables: the markup with custom emoji, which emoji images may be shown,
// what a click on each kind of link does, the handles that may become an address, and the preview
// of long texts.
#include "ui/widgets/RichTextRules.h"

#include <gtest/gtest.h>

namespace kelvarin::ui {
namespace {

TEST(RichTextRules, EmojiBecomeInlineImages) {
  const RichMarkup m = rich_description_markup("Hi :yt-heart: and :yt-heart: at 1:05",
                                               {{":yt-heart:", " https://yt3.ggpht.com/e.png "}});
  const std::string img = "<img src=\"https://yt3.ggpht.com/e.png\" alt=\"yt-heart\" width=\"18\" height=\"18\" />";
  EXPECT_EQ(m.markup, "Hi " + img + " and " + img + " at [1\\:05](kl-time:65)");
  EXPECT_EQ(m.images, std::vector<std::string>{"https://yt3.ggpht.com/e.png"});
  // Without emoji the markup is the plain rich text.
  EXPECT_EQ(rich_description_markup("see https://a.example/x.", {}).markup,
            "see [https\\:\\/\\/a\\.example\\/x](<https://a.example/x>)\\.");
  EXPECT_EQ(rich_description_markup("see https://a.example/x.", {}).links,
            std::vector<std::string>{"https://a.example/x"});
}

// An emoji's src from the data went straight into <img>, which loads local files and UNC paths.
TEST(RichTextRules, OnlyWebImagesBecomeEmoji) {
  struct Case {
    std::string src;
    std::optional<std::string> accepted;
  } cases[] = {
      {"https://yt3.ggpht.com/a.png", "https://yt3.ggpht.com/a.png"},
      {"  HTTP://example.com/a b.png\n", "HTTP://example.com/ab.png"},
      {"https://x/\"onerror=\"<b>", "https://x/onerror=b"},
      {"file:///etc/passwd", std::nullopt},
      {"\\\\server\\share\\a.png", std::nullopt},
      {"//server/share/a.png", std::nullopt},
      {"a.png", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"data:image/png;base64,AAAA", std::nullopt},
      {"qrc:/icons/x.svg", std::nullopt},
      {"https://", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(accepted_emoji_src(c.src), c.accepted) << c.src;
    const RichMarkup m = rich_description_markup("x :e: y", {{":e:", c.src}});
    if (c.accepted) {
      EXPECT_NE(m.markup.find("<img src=\"" + *c.accepted + "\""), std::string::npos) << c.src;
    } else {
      EXPECT_EQ(m.markup, "x \\:e\\: y") << c.src;  // the shortcut stays text
      EXPECT_TRUE(m.images.empty());
    }
  }
  // An emoji without a shortcut replaces nothing.
  EXPECT_EQ(rich_description_markup("ab", {{"", "https://x/a.png"}}).markup, "ab");
}

TEST(RichTextRules, WhatALinkDoes) {
  using namespace link_action;
  struct Case {
    std::string target;
    LinkAction want;
  } cases[] = {
      {"kl-time:65", Seek{65}},
      {"kl-time:abc", Seek{0}},
      {"kl-time:nan", Seek{0}},
      {"kl-tag:%23music", Search{"#music"}},
      {"kl-tag:%23%D0%BC%D1%83%D0%B7", Search{"#муз"}},
      {"kl-handle:%40Veritasium", OpenHandle{"https://www.youtube.com/@Veritasium"}},
      {"kl-handle:%40t%C3%BCrk.ce_x-1", OpenHandle{"https://www.youtube.com/@t%C3%BCrk.ce_x-1"}},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=90",
       Navigate{route::Watch{"dQw4w9WgXcQ", std::nullopt, std::nullopt}}},
      {"https://youtu.be/dQw4w9WgXcQ?t=5", Navigate{route::Watch{"dQw4w9WgXcQ", std::nullopt, std::nullopt}}},
      {"https://www.youtube.com/playlist?list=PL123", Navigate{route::Playlist{"PL123"}}},
      {"https://www.youtube.com/channel/UCabc", Navigate{route::Channel{"UCabc"}}},
      {"https://example.com/a?b", External{"https://example.com/a?b"}},
      {"file:///etc/passwd", External{"file:///etc/passwd"}},  // open_external_url refuses it
  };
  for (const auto& c : cases) EXPECT_EQ(rich_link_action(c.target), c.want) << c.target;
}

// A kl-handle: target was decoded and pasted into an address: "@x/../../y", "@x?a" or a host could
// lead anywhere.
TEST(RichTextRules, OnlyRealHandlesBecomeChannelAddresses) {
  for (const std::string bad :
       {"kl-handle:%40x%2F..%2F..%2Fwatch", "kl-handle:%40x%3Fa%3Db", "kl-handle:%40x%23frag", "kl-handle:%40",
        "kl-handle:x", "kl-handle:%40%40x", "kl-handle:%40x.", "kl-handle:%40x%20y", "kl-handle:%40evil.com%2Fx",
        "kl-handle:%40x%00y", "kl-handle:https%3A%2F%2Fevil"})
    EXPECT_EQ(rich_link_action(bad), LinkAction(link_action::Ignore{})) << bad;
  EXPECT_EQ(handle_channel_address("@a.b"), "https://www.youtube.com/@a.b");
  EXPECT_EQ(handle_channel_address("@名前"), "https://www.youtube.com/@%E5%90%8D%E5%89%8D");
  EXPECT_EQ(handle_channel_address("@"), std::nullopt);
}

TEST(RichTextRules, TextPreview) {
  const std::string para = std::string(250, 'a') + " " + std::string(300, 'b');
  struct Case {
    std::string text;
    size_t lines, chars;
    std::optional<std::string> want;
  } cases[] = {
      {"a\nb\nc", 5, 400, std::nullopt},
      {"1\n2\n3\n4\n5\n6\n7", 5, 400, "1\n2\n3\n4\n5…"},
      {"1\n2\n3\n4\n5\n", 5, 400, std::nullopt},  // a final line feed makes no sixth line
      {"1\r\n2\r\n3", 2, 400, "1\n2…"},
      {para, 5, 400, std::string(250, 'a') + "…"},    // the space lies past the 200th byte
      {std::string(400, 'x'), 5, 400, std::nullopt},  // exactly 400: shown whole
      {std::string(401, 'x'), 5, 400, std::string(400, 'x') + "…"},
      {std::string(100, 'a') + " " + std::string(400, 'b'), 5, 400,
       std::string(100, 'a') + " " + std::string(299, 'b') + "…"},
      {"word   \nnext\nthird", 1, 400, "word…"},  // trailing white space goes
      {"", 5, 400, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(text_preview(c.text, c.lines, c.chars), c.want) << c.text.substr(0, 40);
  // Characters, not bytes: 180 Cyrillic letters fit.
  std::string cyr;
  for (int i = 0; i < 180; ++i) cyr += "\xD0\xB6";
  EXPECT_EQ(text_preview(cyr, 2, 180), std::nullopt);
  EXPECT_EQ(text_preview(cyr + "\xD0\xB6", 2, 180), cyr + "…");
}

// A long text in pieces of bounded length, whole lines kept together, nothing lost.
TEST(RichTextRules, TextPieces) {
  using Pieces = std::vector<std::string>;
  EXPECT_EQ(text_pieces(""), Pieces{""});
  EXPECT_EQ(text_pieces("one\ntwo"), Pieces{"one\ntwo"});
  EXPECT_EQ(text_pieces("aaaa\nbbbb\ncc", 10), (Pieces{"aaaa\nbbbb", "cc"}));
  EXPECT_EQ(text_pieces("\n\naaaa\n\n", 10), Pieces{"\n\naaaa\n\n"});  // empty lines stay
  // A line longer than a piece: cut after its last space past the middle, else at the bound.
  EXPECT_EQ(text_pieces("aaaa bbbb cccc", 10), (Pieces{"aaaa bbbb ", "cccc"}));
  EXPECT_EQ(text_pieces(std::string(25, 'x'), 10),
            (Pieces{std::string(10, 'x'), std::string(10, 'x'), std::string(5, 'x')}));
  // Characters, not bytes: never inside one.
  EXPECT_EQ(text_pieces("\u00e9\u00e9\u00e9", 2), (Pieces{"\u00e9\u00e9", "\u00e9"}));
  std::string paragraph;
  for (int i = 0; paragraph.size() < 100'000; ++i) paragraph += std::to_string(i) + ":00 ";
  const Pieces pieces = text_pieces(paragraph);
  EXPECT_GE(pieces.size(), 25u);
  std::string joined;
  for (const auto& p : pieces) {
    EXPECT_LE(p.size(), kTextPieceChars);
    joined += p;
  }
  EXPECT_EQ(joined, paragraph);
}

}  // namespace
}  // namespace kelvarin::ui
