// Engine configuration: the main and preview option lists (order, volume rounding, hardware
// decoding, the proxy rule, the log file last), the caption look as properties, and the box
// colour cleared where the engine lacks the box style property.
#include "player/controller/EngineSetup.h"

#include "FakeEngine.h"

#include <gtest/gtest.h>

namespace kelvarin::player {
namespace {

std::optional<std::string> option(const EngineOptions& o, const std::string& name) {
  for (const auto& [k, v] : o)
    if (k == name) return v;
  return std::nullopt;
}

TEST(EngineSetup, ProxyRule) {
  struct Case {
    const char* proxy;
    bool passed;
  } cases[] = {
      {"http://p:1", true}, {"  HTTPS://user:pw@p:1", true}, {"socks5://p:1", false}, {"", false}, {"   ", false},
      {"httpx://p", false}, {"\thttp://p\n", true}};
  for (const auto& c : cases) EXPECT_EQ(mpv_proxy_option(c.proxy), c.passed) << c.proxy;
}

TEST(EngineSetup, MainOptions) {
  PlaybackSettings s = default_playback_settings();
  auto base = main_engine_options(s, std::nullopt);
  ASSERT_EQ(base.size(), 37u);
  EXPECT_EQ(base.front(), (std::pair<std::string, std::string>{"vo", "libmpv"}));
  EXPECT_EQ(base[32], (std::pair<std::string, std::string>{"framedrop", "vo"}));
  EXPECT_EQ(base[33], (std::pair<std::string, std::string>{"audio-fallback-to-null", "yes"}));
  EXPECT_EQ(EngineOptions(base.end() - 3, base.end()), restricted_loading_options());
  EXPECT_EQ(option(base, "hwdec"), "auto-copy");
  EXPECT_EQ(option(base, "volume"), "80");

  s.hwdec = false;
  s.volume = 72.5;
  s.proxy = "  HTTPS://user:secret@proxy:8080";
  auto all = main_engine_options(s, std::string("/tmp/mpv.log"));
  ASSERT_EQ(all.size(), 39u);
  EXPECT_EQ(option(all, "hwdec"), "no");
  EXPECT_EQ(option(all, "volume"), "73");
  // The proxy as written, set before the log file opens.
  EXPECT_EQ(all[37], (std::pair<std::string, std::string>{"http-proxy", "  HTTPS://user:secret@proxy:8080"}));
  EXPECT_EQ(all[38], (std::pair<std::string, std::string>{"log-file", "/tmp/mpv.log"}));

  s.proxy = "socks5://proxy:1080";
  EXPECT_EQ(main_engine_options(s, std::nullopt).size(), 37u);
}

TEST(EngineSetup, PreviewOptions) {
  PlaybackSettings s = default_playback_settings();
  s.proxy = "socks5://p:1";
  auto o = preview_engine_options(s);
  ASSERT_EQ(o.size(), 23u);
  EXPECT_EQ(o[2], (std::pair<std::string, std::string>{"mute", "yes"}));
  EXPECT_EQ(o[15], (std::pair<std::string, std::string>{"hls-bitrate", "min"}));
  EXPECT_EQ(EngineOptions(o.end() - 3, o.end()), restricted_loading_options());
  s.proxy = "HTTP://p:1";
  o = preview_engine_options(s);
  ASSERT_EQ(o.size(), 24u);
  EXPECT_EQ(o.back(), (std::pair<std::string, std::string>{"http-proxy", "HTTP://p:1"}));
}

TEST(EngineSetup, Colours) {
  EXPECT_EQ(mpv_color(0xFFFFFF, 75), "#BFFFFFFF");
  EXPECT_EQ(mpv_color(0x000000, 100), "#FF000000");
  EXPECT_EQ(mpv_color(0x12AB34, 50), "#8012AB34");
  EXPECT_EQ(mpv_color(0xFF123456, 0), "#00123456");
  EXPECT_EQ(mpv_color(0x000000, 250), "#FF000000");
}

TEST(EngineSetup, CaptionLook) {
  PlaybackSettings s = default_playback_settings();
  auto boxed = caption_style_properties(s);
  PropertyList want_boxed = {
      {"sub-font-size", "40"},         {"sub-font", "Segoe UI"},   {"sub-bold", "no"},
      {"sub-margin-y", "40"},          {"sub-color", "#FFFFFFFF"}, {"sub-border-style", "background-box"},
      {"sub-back-color", "#BF000000"}, {"sub-border-size", "2"},   {"sub-shadow-offset", "0"}};
  EXPECT_EQ(boxed, want_boxed);

  struct Case {
    const char* edge;
    const char* border;
    const char* shadow;
  } edges[] = {{"none", "0", "0"},
               {"shadow", "0", "2"},
               {"outline", "2.5", "0"},
               {"outline-shadow", "2.5", "1"},
               {"x", "2.5", "1"}};
  s.caption_background = false;
  for (const auto& e : edges) {
    s.caption_edge = e.edge;
    auto p = caption_style_properties(s);
    ASSERT_EQ(p.size(), 10u);
    EXPECT_EQ(p[5].second, "outline-and-shadow");
    EXPECT_EQ(p[6], (std::pair<std::string, std::string>{"sub-border-color", "#FF000000"}));
    EXPECT_EQ(p[8].second, e.border) << e.edge;
    EXPECT_EQ(p[9].second, e.shadow) << e.edge;
  }
  struct Font {
    const char* setting;
    const char* font;
  } fonts[] = {{"mono", "Consolas"},
               {"casual", "Comic Sans MS"},
               {"serif", "Georgia"},
               {"Mono", "Segoe UI"},
               {"sans", "Segoe UI"}};
  for (const auto& f : fonts) {
    s.caption_font = f.setting;
    EXPECT_EQ(caption_style_properties(s)[1].second, f.font);
  }
}

// libmpv 0.35 has no "sub-border-style"; there the box follows "sub-back-color" alone, so turning
// the caption background off left the box on screen.
TEST(EngineSetup, WithoutTheBoxStylePropertyTheBoxColourIsCleared) {
  test::FakeEngine engine;
  engine.refused_properties.insert("sub-border-style");
  PlaybackSettings s = default_playback_settings();
  s.caption_background = false;
  apply_caption_style(engine, s);
  EXPECT_EQ(engine.strings["sub-back-color"], "#00000000");

  test::FakeEngine boxed;
  boxed.refused_properties.insert("sub-border-style");
  s.caption_background = true;
  apply_caption_style(boxed, s);
  EXPECT_EQ(boxed.strings["sub-back-color"], "#BF000000");

  test::FakeEngine newer;
  s.caption_background = false;
  apply_caption_style(newer, s);
  EXPECT_EQ(newer.strings.count("sub-back-color"), 0u);
  EXPECT_EQ(newer.strings["sub-border-style"], "outline-and-shadow");
}

}  // namespace
}  // namespace kelvarin::player
