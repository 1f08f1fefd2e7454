/*
 * Sends key events to a ShellKeys joined to a real Navigation, SearchBox, ScreenLayout and
 * PlayerBindings, with fakes standing in for their hosts, and checks which part reacted. One table
 * covers the order in which the shortcuts are tried for a given focus; the tests after it cover
 * sequences whose outcome depends on earlier keys, such as holding and releasing Space. A Shell
 * holds the whole arrangement, and its play() also records the engine's state, so a test can prove
 * that a key never reached the player.
 */
#include "ui/shell/ShellKeys.h"

#include "Fakes.h"
#include "PlayerHarness.h"
#include "ui/app/PlayerBindings.h"

#include <gtest/gtest.h>

#include <functional>

namespace kelvarin::ui {
namespace {

using kelvarin::test::test_video;

// Members are built in the order they are declared and destroyed in reverse, so each part has to
// stay below the ones it refers to; keys comes after everything it is given.
struct Shell {
  // The layout takes the window when it is built, so the pointer back can only be set once both
  // exist.
  Shell() { window.layout = &layout; }

  void open_tabs(int n) {
    // Counting starts at 1 because Navigation already has its Home tab: open_tabs(3) adds "tab1"
    // and "tab2" and leaves the first tab shown.
    for (int i = 1; i < n; ++i) nav.open_in_new_tab(route::Search{"tab" + std::to_string(i)}, false);
  }
  // A video 600 s long with two chapters, playing at 30 s.
  void play(bool is_short = false) {
    VideoItem video = test_video("dQw4w9WgXcQ");
    video.is_short = is_short;
    // The entry number rises with each call, so playing the same id twice still passes a different
    // entry.
    harness.open(video, std::nullopt, std::nullopt, ++entry);
    harness.property("duration", 600.0);
    harness.property("volume", 100.0);
    harness.property("speed", 1.0);
    // From the 30 s set below, a step forward lands on the second chapter at 120 s.
    harness.player->set_chapters({{"Intro", std::nullopt, 0}, {"Build", std::nullopt, 120}}, {});
    harness.playing_at(30);
    // Taken last, so that the commands sent while opening the video are not mistaken for the work
    // of the key under test.
    seen = engine_state();
  }
  // What the engine was told since the video opened (nothing: the player kept the key out).
  std::string engine_state() {
    // The same text that seen starts with, so untouched() also holds in a Shell that never played
    // anything.
    if (harness.engines.made.empty()) return "no engine";
    const auto& e = harness.engine();
    // Joins the command count with the value of each property set, so one more command or one
    // changed value makes the text differ. Two commands, a speed of 1 and a cleared flag "pause"
    // would read "2 speed=1.000000 pause-".
    std::string out = std::to_string(e.commands.size());
    for (const auto& [name, value] : e.doubles) out += " " + name + "=" + std::to_string(value);
    for (const auto& [name, value] : e.flags) out += " " + name + (value ? "+" : "-");
    return out;
  }
  // opened is checked as well because the next video goes out through a callback, which the
  // engine's state need not show.
  bool untouched() { return engine_state() == seen && opened.empty(); }

  fakes::FakeNavigationHost nav_host;
  fakes::FakeWindow window;
  ScreenLayout layout{window, [] {}};
  Navigation nav{nav_host, layout, route::Home{}};
  fakes::FakeSearchHost search_host;
  SearchBox search{search_host};
  kelvarin::test::PlayerHarness harness;
  std::vector<Route> opened;  // what the player opened (the next video)
  // The next video is fixed, so Shift+N has a known result, and the route it opens is only
  // recorded, not followed.
  PlayerBindings player{harness.player.get(),
                        {[] { return std::optional<VideoItem>(test_video("next0000001")); },
                         [this](const Route& r) { opened.push_back(r); }}};
  fakes::FakePlayerKeysHost player_host;
  fakes::FakeShellKeysHost host;
  ShellKeys keys{nav, search, layout, player, player_host, host};
  int64_t entry = 0;
  std::string seen = "no engine";
};

// "ctrl+shift+tab", "alt+left", "n" ...: the last part is the key.
KeyEvent key(std::string chord, bool held = false) {
  KeyEvent e;
  e.held = held;
  // Takes one modifier off the front per turn: "ctrl+shift+tab" sets ctrl, then shift, and leaves
  // "tab". The size check keeps a plus sign at the very end as the key itself, so "ctrl++" is ctrl
  // with "+". An unknown modifier is dropped without a message.
  for (size_t plus; (plus = chord.find('+')) != std::string::npos && plus + 1 < chord.size();) {
    std::string mod = chord.substr(0, plus);
    chord.erase(0, plus + 1);
    e.ctrl |= mod == "ctrl";
    e.alt |= mod == "alt";
    e.shift |= mod == "shift";
    e.platform |= mod == "win";
  }
  e.key = chord;
  return e;
}

// The third flag is set for each focus that is a text field; the first two single out the search
// box and the prompt. kPageInput is a field that is neither, and kRoot is no field at all.
const KeyFocus kRoot{};
const KeyFocus kSearch{true, false, true};
const KeyFocus kPrompt{false, true, true};
const KeyFocus kPageInput{false, false, true};

TEST(ShellKeys, RoutesEachKeyToTheFirstRuleThatTakesIt) {
  struct Case {
    // setup may be null, and the key is then pressed in a fresh Shell showing Home with nothing
    // loaded.
    const char* what;
    std::function<void(Shell&)> setup;
    const char* key;
    KeyFocus focus;
    std::function<void(Shell&)> check;
  };
  // Some setups capture this by reference, so it has to outlive the table.
  const route::Watch watch{"dQw4w9WgXcQ", std::nullopt, std::nullopt};
  // The Escape rows open several layers at once to prove their order: one press closes just the
  // topmost. A tab digit beyond the last tab is held to the last one, so Ctrl+5 with three tabs
  // shows index 2, and the Ctrl+9 row also holds Shift to show that it makes no difference.
  const Case cases[] = {
      {"F5 reloads, even in the search box", nullptr, "f5", kSearch,
       [](Shell& s) { EXPECT_EQ(s.nav_host.pages_made, 2); }},
      {"Ctrl+R reloads", nullptr, "ctrl+r", kPageInput, [](Shell& s) { EXPECT_EQ(s.nav_host.pages_made, 2); }},
      {"Ctrl+R in the search box is the field's", nullptr, "ctrl+r", kSearch,
       [](Shell& s) { EXPECT_EQ(s.nav_host.pages_made, 1); }},
      {"Ctrl+T opens Home in a new shown tab", nullptr, "ctrl+t", kRoot,
       [](Shell& s) {
         EXPECT_EQ(s.nav.tabs().size(), 2u);
         // Unlike the tabs made by open_tabs, this one is shown at once.
         EXPECT_EQ(s.nav.active_tab(), 1u);
       }},
      {"Ctrl+W with one tab does nothing", nullptr, "ctrl+w", kRoot,
       [](Shell& s) { EXPECT_EQ(s.nav.tabs().size(), 1u); }},
      {"Ctrl+W closes the shown tab", [](Shell& s) { s.open_tabs(2); }, "ctrl+w", kRoot,
       [](Shell& s) { EXPECT_EQ(s.nav.tabs().size(), 1u); }},
      {"Ctrl+Tab cycles", [](Shell& s) { s.open_tabs(3); }, "ctrl+tab", kRoot,
       [](Shell& s) { EXPECT_EQ(s.nav.active_tab(), 1u); }},
      {"Ctrl+Shift+Tab cycles back", [](Shell& s) { s.open_tabs(3); }, "ctrl+shift+tab", kRoot,
       [](Shell& s) { EXPECT_EQ(s.nav.active_tab(), 2u); }},
      {"Ctrl+PageUp goes to the previous tab", [](Shell& s) { s.open_tabs(3); }, "ctrl+pageup", kPageInput,
       [](Shell& s) { EXPECT_EQ(s.nav.active_tab(), 2u); }},
      {"Ctrl+PageDown to the next", [](Shell& s) { s.open_tabs(3); }, "ctrl+pagedown", kRoot,
       [](Shell& s) { EXPECT_EQ(s.nav.active_tab(), 1u); }},
      {"Ctrl+1 with one tab does nothing", nullptr, "ctrl+1", kRoot,
       [](Shell& s) { EXPECT_EQ(s.nav_host.changes, 0); }},
      {"Ctrl+5 with three tabs shows the third", [](Shell& s) { s.open_tabs(3); }, "ctrl+5", kRoot,
       [](Shell& s) { EXPECT_EQ(s.nav.active_tab(), 2u); }},
      {"Ctrl+9 shows the last", [](Shell& s) { s.open_tabs(4); }, "ctrl+shift+9", kRoot,
       [](Shell& s) { EXPECT_EQ(s.nav.active_tab(), 3u); }},
      {"Escape closes the downloads pop-over first",
       [](Shell& s) { s.host.downloads = s.host.dialog = s.host.menu = true; }, "escape", kSearch,
       [](Shell& s) {
         EXPECT_FALSE(s.host.downloads);
         // Still open: the same press must not go on to the next layer.
         EXPECT_TRUE(s.host.dialog);
       }},
      {"then the dialog", [](Shell& s) { s.host.dialog = s.host.menu = true; }, "escape", kPrompt,
       [](Shell& s) {
         EXPECT_FALSE(s.host.dialog);
         EXPECT_TRUE(s.host.menu);
       }},
      {"then the context menu", [](Shell& s) { s.host.menu = true; }, "escape", kSearch,
       [](Shell& s) {
         EXPECT_FALSE(s.host.menu);
         // Closing the menu leaves the focus in the search box. Only the suggestions' turn, in the
         // next case, moves it to the root.
         EXPECT_EQ(s.search_host.focus_root_calls, 0);
       }},
      {"then the suggestions", [](Shell& s) { s.search.on_focus_gained(""); }, "escape", kSearch,
       [](Shell& s) {
         EXPECT_FALSE(s.search.suggestions_open());
         EXPECT_EQ(s.search_host.focus_root_calls, 1);
       }},
      {"then fullscreen",
       [&](Shell& s) {
         s.nav.navigate(watch);
         s.layout.toggle_fullscreen();
       },
       "escape", kRoot, [](Shell& s) { EXPECT_FALSE(s.layout.fullscreen()); }},
      {"Down in the search box highlights; the page never scrolls",
       [](Shell& s) {
         // The arrow needs rows to move over, as an empty list takes no highlight.
         s.search_host.history = {"a", "b"};
         s.search.on_focus_gained("");
       },
       "down", kSearch,
       [](Shell& s) {
         EXPECT_EQ(s.search.suggestion_highlight(), 0u);
         EXPECT_TRUE(s.host.scrolls.empty());
       }},
      {"letters in the search box stay there", [](Shell& s) { s.play(); }, "k", kSearch,
       [](Shell& s) { EXPECT_TRUE(s.untouched()); }},
      {"Alt+Left in the prompt stays there", [](Shell& s) { s.nav.navigate(route::History{}); }, "alt+left", kPrompt,
       [](Shell& s) { EXPECT_EQ(s.nav.route(), Route(route::History{})); }},
      {"Alt+Left goes back, also from a page's filter box", [](Shell& s) { s.nav.navigate(route::History{}); },
       "alt+left", kPageInput, [](Shell& s) { EXPECT_EQ(s.nav.route(), Route(route::Home{})); }},
      {"Alt+Right goes forward",
       [](Shell& s) {
         s.nav.navigate(route::History{});
         // Going back from History to Home is what gives Alt+Right a page to go forward to.
         s.nav.go_back();
       },
       "alt+right", kRoot, [](Shell& s) { EXPECT_EQ(s.nav.route(), Route(route::History{})); }},
      {"/ focuses the search box", nullptr, "/", kRoot, [](Shell& s) { EXPECT_EQ(s.host.search_focus_requests, 1); }},
      {"Ctrl+K focuses the search box", nullptr, "ctrl+k", kPageInput,
       [](Shell& s) { EXPECT_EQ(s.host.search_focus_requests, 1); }},
      {"Ctrl+Right steps a chapter", [](Shell& s) { s.play(); }, "ctrl+right", kRoot,
       [](Shell& s) { EXPECT_EQ(s.harness.player->position(), 120); }},
      {"Ctrl+Left without a video does nothing", nullptr, "ctrl+left", kRoot,
       [](Shell& s) { EXPECT_TRUE(s.untouched()); }},
      {"Ctrl+Right in a page's field is not a chapter step", [](Shell& s) { s.play(); }, "ctrl+right", kPageInput,
       [](Shell& s) { EXPECT_TRUE(s.untouched()); }},
      {"other Ctrl keys do nothing", [](Shell& s) { s.play(); }, "ctrl+m", kRoot,
       [](Shell& s) { EXPECT_TRUE(s.untouched()); }},
      {"Down on the Shorts page steps to the next short", [](Shell& s) { s.nav.navigate(route::Shorts{}); }, "down",
       kPageInput, [](Shell& s) { EXPECT_EQ(fakes::as_fake(s.nav.page()).shorts_steps, std::vector<int>{1}); }},
      {"a page's own field keeps single keys", [](Shell& s) { s.play(); }, "k", kPageInput,
       [](Shell& s) { EXPECT_TRUE(s.untouched()); }},
      {"Space on Home with nothing loaded scrolls", nullptr, "space", kRoot,
       [](Shell& s) {
         EXPECT_EQ(s.host.scrolls, std::vector<std::string>{"space"});
         // The page took the press, so the player must not be waiting for its release.
         EXPECT_FALSE(s.keys.player_space_down());
       }},
      {"Space on Home with a video loaded goes to the player", [](Shell& s) { s.play(); }, "space", kRoot,
       [](Shell& s) {
         // The same page and key as in the case before, but a loaded video puts the player ahead
         // of scrolling.
         EXPECT_TRUE(s.host.scrolls.empty());
         EXPECT_TRUE(s.keys.player_space_down());
       }},
      {"Shift+PageDown scrolls the page", [](Shell& s) { s.play(); }, "shift+pagedown", kRoot,
       [](Shell& s) {
         EXPECT_EQ(s.host.scrolls, std::vector<std::string>{"pagedown+shift"});
         EXPECT_TRUE(s.untouched());
       }},
      {"Up with no scroll area goes on to the player",
       [](Shell& s) {
         s.play();
         // The host now declines to scroll, so the key goes on to the player and raises the volume
         // from the 100 set in play() by 5 to 105.
         s.host.scrolls_page = false;
       },
       "up", kRoot, [](Shell& s) { EXPECT_EQ(s.harness.player->volume(), 105); }},
      {"Up on the watch page goes straight to the player",
       [&](Shell& s) {
         s.play();
         // On this page the host is not even asked to scroll, which is why the case checks the
         // recorded scrolls and not the volume.
         s.nav.navigate(watch);
       },
       "up", kRoot, [](Shell& s) { EXPECT_TRUE(s.host.scrolls.empty()); }},
      {"' fills the window", [](Shell& s) { s.play(); }, "'", kRoot,
       [](Shell& s) { EXPECT_TRUE(s.layout.window_fill()); }},
      {"f toggles fullscreen", [](Shell& s) { s.play(); }, "f", kRoot,
       [](Shell& s) { EXPECT_TRUE(s.layout.fullscreen()); }},
      {"f without a video does nothing", nullptr, "f", kRoot, [](Shell& s) { EXPECT_FALSE(s.layout.fullscreen()); }},
      {"t flips theater mode", [](Shell& s) { s.play(); }, "t", kRoot,
       [](Shell& s) { EXPECT_EQ(s.host.theater_toggles, 1); }},
      {"Shift+T is not theater mode", [](Shell& s) { s.play(); }, "shift+t", kRoot,
       [](Shell& s) { EXPECT_EQ(s.host.theater_toggles, 0); }},
      {"Shift+N plays the next video", [](Shell& s) { s.play(); }, "shift+n", kRoot,
       [](Shell& s) {
         const std::vector<Route> next{route::Watch{"next0000001", std::nullopt, std::nullopt}};
         EXPECT_EQ(s.opened, next);
       }},
      {"Shift+N without a video does nothing", nullptr, "shift+n", kRoot, [](Shell& s) { EXPECT_TRUE(s.untouched()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Shell s;
    if (c.setup) c.setup(s);
    // Setups navigate and open tabs too, so the change count starts again here and shows only what
    // the key did. pages_made is not reset: it stands at 1 for the first Home page, so a reload
    // makes it 2.
    s.nav_host.changes = 0;
    s.host.scrolls.clear();
    s.keys.on_key_down(key(c.key), c.focus);
    c.check(s);
  }
}

TEST(ShellKeys, IGoesToTheMiniPlayerAndBackToTheVideo) {
  Shell s;
  s.play();
  // play() drives only the player harness, so the navigation host has to be told separately which
  // video is playing.
  s.nav_host.playing = "dQw4w9WgXcQ";
  // A watch page with an empty back stack: the first page of a new tab.
  s.nav.open_in_new_tab(route::Watch{"dQw4w9WgXcQ", std::nullopt, std::nullopt}, true);
  // There is nothing to go back to in this tab, so leaving the video has to open Home instead.
  s.keys.on_key_down(key("i"), kRoot);
  EXPECT_EQ(s.nav.route(), Route(route::Home{}));  // the video plays on in the mini player
  // Away from the video's page the same key opens that page again, which puts Home on the back
  // stack.
  s.keys.on_key_down(key("i"), kRoot);
  EXPECT_EQ(s.nav.route(), Route(route::Watch{"dQw4w9WgXcQ", std::nullopt, std::nullopt}));
  s.keys.on_key_down(key("i"), kRoot);
  EXPECT_EQ(s.nav.route(), Route(route::Home{}));  // back, since there is history now

  // Played as a short, the same id leads to the Shorts page, until shorts_in_player_setting below
  // asks for the ordinary watch page.
  s.play(true);
  s.keys.on_key_down(key("i"), kRoot);
  EXPECT_EQ(s.nav.route(), Route(route::Shorts{"dQw4w9WgXcQ"}));
  // Moves off the video's page, so that the next press has to open it again.
  s.nav.navigate(route::History{});
  s.host.shorts_in_player_setting = true;
  s.keys.on_key_down(key("i"), kRoot);
  EXPECT_EQ(s.nav.route(), Route(route::Watch{"dQw4w9WgXcQ", std::nullopt, std::nullopt}));
}

TEST(ShellKeys, SpaceReleaseEndsTheHoldOrTogglesPause) {
  Shell s;
  s.play();
  // The press alone decides nothing. A repeat with held set makes it a hold, which plays at speed
  // 2 until the release restores 1; a release without a repeat is a tap and toggles pause.
  s.keys.on_key_down(key("space"), kRoot);
  s.keys.on_key_down(key("space", true), kRoot);
  EXPECT_EQ(s.harness.engine().doubles["speed"], 2);
  s.keys.on_key_up("space");
  s.keys.on_key_up("space");  // a second release without a press does nothing
  EXPECT_EQ(s.harness.engine().doubles["speed"], 1);
  // The release that ended the hold must not count as a tap too.
  EXPECT_FALSE(s.harness.player->paused());

  s.keys.on_key_down(key("space"), kRoot);
  // Drops the pending press, so the release below finds nothing to finish.
  s.keys.on_window_deactivated();  // the window lost the activation: no toggle on a later release
  s.keys.on_key_up("space");
  EXPECT_FALSE(s.harness.player->paused());
  s.keys.on_key_down(key("space"), kRoot);
  s.keys.on_key_up("space");  // a tap
  EXPECT_TRUE(s.harness.player->paused());
}

TEST(ShellKeys, EnterMiniPlayerLeavesFullscreenAndThePage) {
  Shell s;
  s.play();
  // Home stays on the back stack under this page, and that is where leaving it ends.
  s.nav.navigate(route::Watch{"dQw4w9WgXcQ", std::nullopt, std::nullopt});
  s.layout.toggle_fullscreen();
  s.keys.enter_mini_player();
  EXPECT_FALSE(s.layout.fullscreen());
  EXPECT_EQ(s.nav.route(), Route(route::Home{}));
}

}  // namespace
}  // namespace kelvarin::ui
