// The player view's rules without a window: time texts, the controls' hide delay, the control bar's
// width classes and buttons, the seek bar's segments, fills, marks, heat map and preview, and the
// click, menu and hold gestures, and the mini player's progress line.
#include "ui/player/ProgressLine.h"
#include "ui/player/ViewRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelvarin::ui::view {
namespace {

using namespace std::chrono_literals;

TEST(ViewRules, TimeTexts) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {{0, "0:00"},
               {65, "1:05"},
               {65.9, "1:05"},
               {3599, "59:59"},
               {3600, "1:00:00"},
               {4000, "1:06:40"},
               {-5, "0:00"},
               {nan, "0:00"},
               {-0.5, "0:00"},
               {36000, "10:00:00"},
               {1e300, "2500000000000:00:00"}};
  for (const auto& c : cases) EXPECT_EQ(format_time(c.seconds), c.text) << c.seconds;
}

TEST(ViewRules, HideDelayHasAFloorAndACap) {
  EXPECT_EQ(controls_hide_delay(0), 800ms);
  EXPECT_EQ(controls_hide_delay(500), 800ms);
  EXPECT_EQ(controls_hide_delay(800), 800ms);
  EXPECT_EQ(controls_hide_delay(801), 801ms);
  EXPECT_EQ(controls_hide_delay(2500), 2500ms);
  // A huge setting cannot overflow the deadline.
  auto huge = controls_hide_delay(std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(huge, std::chrono::milliseconds(24 * 3600 * 1000));
  Instant now{};
  EXPECT_GT(now + huge, now);
}

TEST(ViewRules, ControlsVisibility) {
  Instant t0{};
  Instant deadline = t0 + 1s;
  EXPECT_TRUE(controls_visible(false, kMenuClosed, false, t0, deadline));
  EXPECT_FALSE(controls_visible(false, kMenuClosed, false, deadline, deadline));
  EXPECT_TRUE(controls_visible(true, kMenuClosed, false, deadline + 1h, deadline));  // paused
  EXPECT_TRUE(controls_visible(false, kMenuMain, false, deadline + 1h, deadline));   // menu open
  EXPECT_TRUE(controls_visible(false, kMenuClosed, true, deadline + 1h, deadline));  // dragging
}

// The mini player's progress line moves in whole device pixels, and only then draws again.
TEST(ViewRules, ProgressLinePlayedPartInWholeDevicePixels) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double progress;
    qreal width, ratio, played;
  } cases[] = {{0, 400, 1, 0},
               {0.5, 400, 1, 200},
               {0.5012, 400, 1, 200},
               {0.5013, 400, 1, 201},
               {1, 400, 1, 400},
               {1.5, 400, 1, 400},
               {-0.2, 400, 1, 0},
               {nan, 400, 1, 0},
               {0.5007, 400, 2, 200.5},
               {1, 399.5, 2, 399.5},
               {0.3333, 100, 1.5, 100.0 / 3},
               {0.5, 0, 1, 0},
               {0.5, 400, 0, 0}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(played_width(c.progress, c.width, c.ratio), c.played)
        << c.progress << " of " << c.width << " at " << c.ratio;
}

TEST(ViewRules, PointerFractionAndHoverBand) {
  Bounds bar{100, 500, 400, 3};
  EXPECT_FLOAT_EQ(pointer_fraction(300, bar), 0.5f);
  EXPECT_FLOAT_EQ(pointer_fraction(50, bar), 0.0f);
  EXPECT_FLOAT_EQ(pointer_fraction(900, bar), 1.0f);
  EXPECT_FLOAT_EQ(pointer_fraction(300, Bounds{}), 0.0f);
  // 12 px above and 8 px below the drawn bar.
  EXPECT_TRUE(seek_hover_at(300, 490, bar));   // 10 above
  EXPECT_TRUE(seek_hover_at(300, 488, bar));   // 12 above
  EXPECT_FALSE(seek_hover_at(300, 487, bar));  // 13 above
  EXPECT_TRUE(seek_hover_at(300, 511, bar));   // 8 below
  EXPECT_FALSE(seek_hover_at(300, 512, bar));  // 9 below
  EXPECT_FALSE(seek_hover_at(99, 500, bar));
  EXPECT_FLOAT_EQ(*seek_hover_at(200, 500, bar), 0.25f);
}

TEST(ViewRules, WidthClassThresholds) {
  struct Case {
    float w;
    WidthClass c;
  } cases[] = {
      {0, {false, false, false, false}},  {379, {true, true, false, false}},  {380, {true, true, true, false}},
      {559, {true, true, true, false}},   {560, {false, true, true, false}},  {759, {false, true, true, false}},
      {760, {false, false, true, false}}, {899, {false, false, true, false}}, {900, {false, false, true, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(width_class(c.w), c.c) << c.w;
}

TEST(ViewRules, JumpAheadTarget) {
  std::vector<HeatmapPoint> heat = {{0, 10, 1.0f}, {10, 10, 0.2f}, {20, 10, 0.5f}, {30, 10, 0.9f}, {40, 10, 0.3f}};
  // From 0 s: points after 5 s; the strongest is 0.9 at 30 s, reached as a peak.
  EXPECT_EQ(jump_ahead_target(heat, 0), 30);
  // From 26 s: only the point at 40 s is more than 5 s ahead.
  EXPECT_EQ(jump_ahead_target(heat, 26), 40);
  EXPECT_EQ(jump_ahead_target(heat, 36), std::nullopt);
  std::vector<HeatmapPoint> flat = {{10, 10, 0}, {20, 10, 0}};
  EXPECT_EQ(jump_ahead_target(flat, 0), std::nullopt);
  // A rising slope: the first point at 80 % of the peak whose follower is not higher.
  std::vector<HeatmapPoint> rise = {{10, 5, 0.85f}, {15, 5, 0.9f}, {20, 5, 1.0f}, {25, 5, 0.2f}};
  EXPECT_EQ(jump_ahead_target(rise, 0), 20);
  std::vector<HeatmapPoint> with_nan = {{10, 5, std::nanf("")}, {20, 5, 0.5f}};
  EXPECT_EQ(jump_ahead_target(with_nan, 0), 20);
}

// The mini overlay's darkening is drawn into the picture only when the picture is all it covers.
TEST(ViewRules, TheMiniOverlaysShadeGoesIntoThePictureOnlyWhenNothingElseIsUnderIt) {
  struct Case {
    bool overlay, frame, loading, error, hold;
    double picture, layer;
  } cases[] = {
      {false, true, false, false, false, 0, 0},   {true, true, false, false, false, 0.4, 0},
      {true, false, false, false, false, 0, 0.4}, {true, true, true, false, false, 0, 0.4},
      {true, true, false, true, false, 0, 0.4},   {true, true, false, false, true, 0, 0.4},
      {false, false, true, true, true, 0, 0},
  };
  for (const Case& c : cases) {
    const OverlayShade shade = mini_overlay_shade(c.overlay, c.frame, c.loading, c.error, c.hold);
    EXPECT_EQ(shade, (OverlayShade{c.picture, c.layer})) << c.overlay << c.frame << c.loading << c.error << c.hold;
  }
}

TEST(ViewRules, VolumeLookAndShade) {
  EXPECT_EQ(volume_look(true, 80).icon, "volume-x");
  EXPECT_EQ(volume_look(true, 80).level, 0);
  EXPECT_EQ(volume_look(false, 120).icon, "volume-2");
  EXPECT_EQ(volume_look(false, 120).level, 1);
  EXPECT_EQ(volume_look(false, 30).icon, "volume-1");
  EXPECT_EQ(volume_look(false, 0).icon, "volume-x");
  EXPECT_EQ(volume_look(false, 50).icon, "volume-2");
  EXPECT_EQ(shade_alpha("strong"), 0.92);
  EXPECT_EQ(shade_alpha("light"), 0.45);
  EXPECT_EQ(shade_alpha("Strong"), 0.75);
  EXPECT_EQ(shade_alpha("default"), 0.75);
}

TEST(ViewRules, ControlBarButtons) {
  ControlInputs in;
  in.bar_width = 1000;
  in.jump_target = 42;
  in.chapter = "Intro";
  in.captions_available = true;
  ControlBar wide = control_bar(in);
  EXPECT_TRUE(wide.jump && wide.jump_label && wide.shot && wide.mini && wide.pip && wide.theater && wide.wfs &&
              wide.fs);
  EXPECT_TRUE(wide.chapter && wide.slider && wide.time && wide.cc);
  EXPECT_EQ(wide.cc_icon, "captions-off");
  EXPECT_EQ(wide.button_size, 40);

  // Not laid out yet: wide buttons, but no jump-ahead button.
  in.bar_width = 0;
  ControlBar unlaid = control_bar(in);
  EXPECT_EQ(unlaid.button_size, 40);
  EXPECT_FALSE(unlaid.jump);
  EXPECT_TRUE(unlaid.shot);

  // Narrow: the slider only while the group is hovered, and the time gives way below 400 px.
  in.bar_width = 390;
  ControlBar narrow = control_bar(in);
  EXPECT_FALSE(narrow.slider);
  EXPECT_TRUE(narrow.time);
  EXPECT_FALSE(narrow.shot || narrow.mini || narrow.pip || narrow.theater || narrow.wfs || narrow.chapter);
  EXPECT_TRUE(narrow.fs && narrow.jump && !narrow.jump_label);
  EXPECT_EQ(narrow.button_size, 32);
  EXPECT_EQ(narrow.icon_size, 20);
  EXPECT_EQ(narrow.slider_width, 40);
  in.volume_hover = true;
  ControlBar hovered = control_bar(in);
  EXPECT_TRUE(hovered.slider);
  EXPECT_FALSE(hovered.time);
  in.bar_width = 450;
  EXPECT_TRUE(control_bar(in).time);
  in.volume_hover = false;

  // The picture-in-picture window never shows the window-placement buttons.
  in.bar_width = 1000;
  in.in_pip = true;
  ControlBar pip = control_bar(in);
  EXPECT_FALSE(pip.mini || pip.pip || pip.theater || pip.wfs || pip.fs);
  EXPECT_TRUE(pip.shot && pip.jump);
  in.in_pip = false;

  // Fullscreen: no theater button, the minimise icon; the mini view never jumps ahead.
  in.fullscreen = true;
  in.window_fill = true;
  ControlBar fs = control_bar(in);
  EXPECT_FALSE(fs.theater);
  EXPECT_EQ(fs.fs_icon, "minimize");
  EXPECT_EQ(fs.wfs_icon, "shrink");
  in.mini = true;
  EXPECT_FALSE(control_bar(in).jump);
  in.mini = false;

  in.audio_only = true;
  EXPECT_FALSE(control_bar(in).shot);
  in.live = true;
  EXPECT_TRUE(control_bar(in).time_text.empty());
  in.live = false;
  in.shown_position = 65;
  in.duration = 3600;
  EXPECT_EQ(control_bar(in).time_text, "1:05 / 1:00:00");
  in.hide_chapters = true;
  EXPECT_FALSE(control_bar(in).chapter);
}

TEST(ViewRules, ChapterSegments) {
  using V = std::vector<Segment>;
  std::vector<Chapter> late = {{"A", {}, 30}, {"B", {}, 60}};
  EXPECT_EQ(chapter_segments(120, late, false), (V{{0, 0.5}, {0.5, 1}}));  // starts at the left end
  std::vector<Chapter> same = {{"A", {}, 0}, {"B", {}, 0}, {"C", {}, 60}};
  EXPECT_EQ(chapter_segments(120, same, false), (V{{0, 0.5}, {0.5, 1}}));  // no zero-width segment
  EXPECT_EQ(chapter_segments(120, late, true), (V{{0, 1}}));
  EXPECT_EQ(chapter_segments(0, late, false), (V{{0, 1}}));
  std::vector<Chapter> one = {{"A", {}, 0}};
  EXPECT_EQ(chapter_segments(120, one, false), (V{{0, 1}}));
  std::vector<Chapter> past = {{"A", {}, 0}, {"B", {}, 200}};
  EXPECT_EQ(chapter_segments(120, past, false), (V{{0, 1}}));
  // A chapter start that is not a number is skipped.
  std::vector<Chapter> bad = {{"A", {}, 0}, {"B", {}, std::nan("")}, {"C", {}, 60}};
  EXPECT_EQ(chapter_segments(120, bad, false), (V{{0, 0.5}, {0.5, 1}}));
  EXPECT_DOUBLE_EQ(segment_fill({0.5, 1}, 0.75), 0.5);
  EXPECT_DOUBLE_EQ(segment_fill({0.5, 1}, 0.2), 0);
  EXPECT_DOUBLE_EQ(segment_fill({0.5, 1}, 2), 1);
}

TEST(ViewRules, SeekBarLook) {
  std::vector<Chapter> chapters = {{"Intro", {}, 0}, {"Main", {}, 1800}};
  std::vector<HeatmapPoint> heat = {{0, 36, 0}, {36, 36, 0.5f}, {72, 36, std::nanf("")}};
  std::vector<SkipSegment> segments = {
      {100, 100.1, "sponsor", "skip", ""}, {200, 300, "intro", "skip", ""}, {400, 500, "custom", "skip", ""}};
  SbActionMap actions = {{"sponsor", "skip"}, {"intro", "off"}};
  SeekInputs in;
  in.duration = 3600;
  in.shown_position = 900;
  in.cached_until = 1800;
  in.chapters = &chapters;
  in.heatmap = &heat;
  in.segments = &segments;
  in.sb_actions = &actions;
  in.bar_width = 1000;

  SeekBar rest = seek_bar(in);
  EXPECT_FALSE(rest.expanded);
  EXPECT_EQ(rest.thickness, 3);
  ASSERT_EQ(rest.segments.size(), 2u);
  EXPECT_TRUE(rest.segments[0].gap);
  EXPECT_FALSE(rest.segments[1].gap);
  EXPECT_DOUBLE_EQ(rest.segments[0].progress, 0.5);
  EXPECT_DOUBLE_EQ(rest.segments[0].buffered, 1);
  EXPECT_DOUBLE_EQ(rest.segments[1].buffered, 0);
  EXPECT_TRUE(rest.heat.empty());  // only while expanded
  EXPECT_FALSE(rest.preview);
  // A 0.1 s segment of an hour is still 0.4 % wide; "off" and unknown categories draw nothing.
  ASSERT_EQ(rest.marks.size(), 1u);
  EXPECT_DOUBLE_EQ(rest.marks[0].width, 0.004);
  EXPECT_EQ(rest.marks[0].color, 0x00D400u);

  in.seek_hover = 0.75f;
  in.hovered = true;
  SeekBar hover = seek_bar(in);
  EXPECT_TRUE(hover.expanded);
  EXPECT_EQ(hover.thickness, 5);
  EXPECT_EQ(hover.segments[0].height, 5);
  EXPECT_EQ(hover.segments[1].height, 9);  // the chapter under the pointer grows
  EXPECT_DOUBLE_EQ(hover.segments[1].hover, 0.5);
  ASSERT_EQ(hover.heat.size(), 2u);  // the not-a-number point is skipped
  EXPECT_DOUBLE_EQ(hover.heat[0].height, 0.04);
  EXPECT_DOUBLE_EQ(hover.heat[1].left, 0.01);
  ASSERT_TRUE(hover.preview);
  EXPECT_EQ(hover.preview->time_text, "45:00");
  EXPECT_EQ(hover.preview->chapter_title, "Main");
  EXPECT_DOUBLE_EQ(hover.preview->width, 192);
  EXPECT_DOUBLE_EQ(hover.preview->left, 750 + 12 - 96);

  // Hover at the very start and end stays inside the bar.
  in.seek_hover = 0.0f;
  EXPECT_DOUBLE_EQ(seek_bar(in).preview->left, 96 + 12 - 96);
  EXPECT_EQ(seek_bar(in).preview->time_text, "0:00");
  in.seek_hover = 1.0f;
  EXPECT_DOUBLE_EQ(seek_bar(in).preview->left, 1000 - 96 + 12 - 96);

  // Hidden chapters: no chapter title; sponsorblock off: no marks; no duration: nothing.
  in.hide_chapters = true;
  in.sponsorblock = false;
  SeekBar plain = seek_bar(in);
  EXPECT_FALSE(plain.preview->chapter_title);
  EXPECT_TRUE(plain.marks.empty());
  in.duration = 0;
  SeekBar empty = seek_bar(in);
  EXPECT_FALSE(empty.preview);
  EXPECT_EQ(empty.segments.size(), 1u);
  EXPECT_EQ(empty.segments[0].progress, 0);
  EXPECT_TRUE(empty.heat.empty());

  // Beyond the end: full fills, the knob at the position's fraction.
  in.duration = 100;
  in.shown_position = 150;
  in.seek_hover.reset();
  SeekBar past = seek_bar(in);
  EXPECT_DOUBLE_EQ(past.progress, 1.5);
  EXPECT_DOUBLE_EQ(past.segments[0].progress, 1);
}

TEST(ViewRules, StoryboardPreview) {
  SheetLayout sheet{"https://i.ytimg.com/sb/$M.jpg", 160, 90, 100, 10, 10, 0};
  SeekInputs in;
  in.duration = 100;
  in.bar_width = 1000;
  in.hovered = true;
  in.seek_hover = 0.5f;
  in.storyboard = &sheet;
  SeekBar bar = seek_bar(in);
  ASSERT_TRUE(bar.preview && bar.preview->storyboard);
  const auto& sb = *bar.preview->storyboard;
  EXPECT_DOUBLE_EQ(sb.frame_w, 192);
  EXPECT_DOUBLE_EQ(sb.frame_h, 108);
  EXPECT_DOUBLE_EQ(sb.sheet_w, 1920);
  EXPECT_DOUBLE_EQ(sb.sheet_h, 1080);
  EXPECT_DOUBLE_EQ(sb.offset_x, 0);        // frame 50: column 0
  EXPECT_DOUBLE_EQ(sb.offset_y, 5 * 108);  // row 5
  in.show_storyboard = false;
  EXPECT_FALSE(seek_bar(in).preview->storyboard);
  EXPECT_DOUBLE_EQ(seek_bar(in).preview->width, 192);
}

TEST(ViewRules, HoldSpeed) {
  EXPECT_EQ(hold_speed(1.0), 2.0);
  EXPECT_EQ(hold_speed(0.5), 2.0);
  EXPECT_EQ(hold_speed(0.25), 2.0);
  EXPECT_EQ(hold_speed(1.5), 3.0);
  EXPECT_EQ(hold_speed(2.0), 4.0);
  EXPECT_EQ(hold_speed(3.0), 4.0);
}

TEST(ViewRules, VideoClickGuards) {
  Instant t{};
  t += 1h;
  {
    Gestures g;
    EXPECT_EQ(g.video_clicked(t, false, true), VideoClick::TogglePause);
    // Within 300 ms: a double click toggles fullscreen too; after it a new single click.
    EXPECT_EQ(g.video_clicked(t + 200ms, false, true), VideoClick::TogglePauseAndFullscreen);
    EXPECT_EQ(g.video_clicked(t + 600ms, false, true), VideoClick::TogglePause);
    EXPECT_EQ(g.video_clicked(t + 700ms, false, false), VideoClick::TogglePause);
  }
  {
    Gestures g;  // the release of a hold is swallowed once
    g.hold_active = true;
    EXPECT_EQ(g.video_clicked(t, false, true), VideoClick::Ignore);
    EXPECT_FALSE(g.hold_active);
    EXPECT_EQ(g.video_clicked(t + 1s, false, true), VideoClick::TogglePause);
  }
  {
    Gestures g;  // a click ending a drag started on the video
    g.scrub_started_at = t;
    EXPECT_EQ(g.video_clicked(t + 500ms, false, true), VideoClick::Ignore);
    EXPECT_FALSE(g.scrub_started_at);
    g.scrub_started_at = t;
    EXPECT_EQ(g.video_clicked(t + 900ms, false, true), VideoClick::TogglePause);
  }
  {
    Gestures g;  // the menu: a press outside closes it and the click that follows changes nothing
    g.menu_page = kMenuMain;
    EXPECT_TRUE(g.press_outside_menu(t));
    EXPECT_FALSE(g.press_outside_menu(t));
    EXPECT_EQ(g.video_clicked(t + 50ms, false, true), VideoClick::Ignore);
    EXPECT_EQ(g.video_clicked(t + 500ms, false, true), VideoClick::TogglePause);
    g.menu_page = kMenuSpeed;
    EXPECT_EQ(g.video_clicked(t + 2s, false, true), VideoClick::CloseMenu);
    EXPECT_EQ(g.menu_page, kMenuClosed);
  }
  {
    Gestures g;  // the mini player opens the page; a clock that went back counts as "just now"
    EXPECT_EQ(g.video_clicked(t, true, true), VideoClick::OpenPage);
    g.scrub_started_at = t + 1s;
    EXPECT_EQ(g.video_clicked(t, false, true), VideoClick::Ignore);
  }
}

TEST(ViewRules, SettingsButton) {
  Instant t{};
  t += 1h;
  Gestures g;
  g.menu_closed_at = t - 5s;
  g.settings_clicked(t);
  EXPECT_EQ(g.menu_page, kMenuMain);
  // The gear while open: its press closed the menu, its click keeps it closed.
  EXPECT_TRUE(g.press_outside_menu(t + 1s));
  g.settings_clicked(t + 1s + 100ms);
  EXPECT_EQ(g.menu_page, kMenuClosed);
  g.settings_clicked(t + 2s);
  EXPECT_EQ(g.menu_page, kMenuMain);
  g.settings_clicked(t + 3s);  // open without a press outside: closes
  EXPECT_EQ(g.menu_page, kMenuClosed);
}

TEST(ViewRules, EscapeClosesTheSubPageThenTheMenu) {
  Instant t{};
  t += 1h;
  Gestures g;
  EXPECT_FALSE(g.escape_menu());  // closed: the key is someone else's
  for (uint8_t page : {kMenuQuality, kMenuSpeed, kMenuCaptions, kMenuAudioTrack}) {
    g.menu_page = page;
    EXPECT_TRUE(g.escape_menu());
    EXPECT_EQ(g.menu_page, kMenuMain);
  }
  EXPECT_TRUE(g.escape_menu());
  EXPECT_EQ(g.menu_page, kMenuClosed);
  EXPECT_FALSE(g.escape_menu());
  g.settings_clicked(t);  // unlike a press outside, the gear right after Escape opens the menu again
  EXPECT_EQ(g.menu_page, kMenuMain);
}

TEST(ViewRules, HoldEndsOnlyForTheArmedPress) {
  Gestures g;
  EXPECT_FALSE(g.take_press_ending_hold());
  g.pressed_at = Instant{};
  EXPECT_FALSE(g.take_press_ending_hold());  // a quick click: no hold to end
  g.pressed_at = Instant{};
  g.hold_active = true;
  EXPECT_TRUE(g.take_press_ending_hold());
  EXPECT_FALSE(g.pressed_at);
  EXPECT_TRUE(g.hold_active);  // the click that follows clears it
  EXPECT_FALSE(g.take_press_ending_hold());
}

TEST(ViewRules, SponsorColours) {
  EXPECT_EQ(sponsor_category_color("sponsor"), 0x00D400u);
  EXPECT_EQ(sponsor_category_color("exclusive_access"), 0x008A5Cu);
  EXPECT_EQ(sponsor_category_color("Sponsor"), 0xAAAAAAu);
  EXPECT_EQ(sponsor_category_color(""), 0xAAAAAAu);
}

}  // namespace
}  // namespace kelvarin::ui::view
