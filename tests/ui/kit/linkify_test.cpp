// Link detection and the Markdown markup of plain texts.
#include "ui/kit/Linkify.h"

#include <gtest/gtest.h>

namespace kelvarin::ui {
namespace {

// The linked substrings with a kind letter: U(rl), T(ime)=seconds, #, @.
std::vector<std::string> found(std::string_view text) {
  std::vector<std::string> out;
  for (const auto& l : linkify(text)) {
    std::string s(text.substr(l.start, l.end - l.start));
    switch (l.kind) {
      case TextLink::Kind::Url: out.push_back("U " + s); break;
      case TextLink::Kind::Time: out.push_back("T " + s + "=" + std::to_string(static_cast<int>(l.seconds))); break;
      case TextLink::Kind::Tag: out.push_back("# " + s); break;
      case TextLink::Kind::Handle: out.push_back("@ " + s); break;
    }
  }
  return out;
}

TEST(Linkify, Table) {
  using V = std::vector<std::string>;
  struct Case {
    const char* text;
    V links;
  };
  const Case cases[] = {
      {"HTTPS://example.com", {}},
      {"seehttps://example.com/a", {"U https://example.com/a"}},
      {"go to https://x.io/a.,!?!. now", {"U https://x.io/a"}},
      {"(https://x.io/a)", {"U https://x.io/a"}},
      {"(https://x.io/a(b)c)", {"U https://x.io/a(b"}},
      {"\"https://x.io/q\"", {"U https://x.io/q"}},
      {"10:30 and 1:02:03", {"T 10:30=630", "T 1:02:03=3723"}},
      {"12:5 1: 1::30", {}},
      {"at 1:30pm", {"T 1:30=90"}},
      {"1:02:03:04", {"T 02:03:04=7384"}},
      {"1:1:12:34", {"T 1:12:34=4354"}},
      {"1:2:3:45 5:4:3:2:1", {"T 3:45=225"}},
      {"a1:30 x#tag C# me@mail.com", {}},
      {"#music... and @Some.Handle.", {"# #music", "@ @Some.Handle"}},
      {"# @ #. end", {}},
      {"tail #end", {"# #end"}},
      {"день #тег @имя", {"# #тег", "@ @имя"}},
      {"plain text", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(found(c.text), c.links) << c.text;
  EXPECT_EQ(linkify_plain("at 2:00 and 3:00"), 120.0);
  EXPECT_FALSE(linkify_plain("none here").has_value());
}

// Regression: each digit after a colon started the reading of the whole digit-and-colon run again,
// so a description of a million "1:" took hours to show.
TEST(Linkify, ALongRunOfDigitsAndColonsIsReadInOnePass) {
  std::string text;
  for (int i = 0; i < 1 << 19; ++i) text += "1:";
  text += "12:34 and 2:00";
  EXPECT_EQ(found(text), (std::vector<std::string>{"T 1:12:34=4354", "T 2:00=120"}));
}

TEST(Linkify, Markup) {
  EXPECT_EQ(rich_text_runs("at 1:05!"), "at [1\\:05](kl-time:65)\\!");
  EXPECT_EQ(rich_text_runs("#music"), "[\\#music](kl-tag:%23music)");
  EXPECT_EQ(rich_text_runs("@me"), "[\\@me](kl-handle:%40me)");
  EXPECT_EQ(rich_text_runs("see https://x.io/a_b"), "see [https\\:\\/\\/x\\.io\\/a\\_b](<https://x.io/a_b>)");
  EXPECT_EQ(rich_text_runs("a*b\r\nc\nd"), "a\\*b  \nc  \nd");
  EXPECT_EQ(rich_text_runs("é [x]"), "é \\[x\\]");
  EXPECT_EQ(rich_text_runs("https://x.io/a\\"), "[https\\:\\/\\/x\\.io\\/a\\\\](<https://x.io/a%5C>)");
}

// linkify and the markup ran on every render of every comment.
TEST(RichTextCache, ComputesEachTextOnceAndStaysBounded) {
  RichTextCache cache(2);
  const std::string a = "first #a", b = "second 1:00", c = "third";
  EXPECT_EQ(cache.markup(a), rich_text_runs(a));
  cache.markup(a);
  cache.markup(b);
  cache.markup(a);
  EXPECT_EQ(cache.computed(), 2u);
  cache.markup(c);  // evicts b, the least recently used
  EXPECT_EQ(cache.size(), 2u);
  cache.markup(a);
  EXPECT_EQ(cache.computed(), 3u);
  EXPECT_EQ(cache.markup(b), rich_text_runs(b));
  EXPECT_EQ(cache.computed(), 4u);
}

}  // namespace
}  // namespace kelvarin::ui
