// The player view's panels without a window: the settings menu's pages, the statistics rows over a
// table of engine properties, annotation boxes, annotation clicks, the error message, the
// SponsorBlock prompt, the picture-in-picture position and the slot's frames.
#include "ui/player/PanelRules.h"

#include <gtest/gtest.h>

#include <map>

namespace kelvarin::ui::view {
namespace {

// Checks the player's panel rules as plain functions: inputs are filled in by hand, one function
// is called, and the returned rows, boxes, texts or decisions are compared. Several tests change a
// field of the same input and call again, so later checks build on the earlier values. The menu
// tests find rows through `ids` and `row`, and the statistics test reads engine properties from
// two maps through callbacks. No player or window is needed, since time, sizes and hover state are
// arguments.
std::vector<std::string> ids(const MenuPage& page) {
  std::vector<std::string> out;
  for (const auto& r : page.rows) out.push_back(r.id);
  return out;
}

// The pointer leads into `page`, so a row of a temporary menu_page(...) may be used only within
// the same statement. A missing id gives nullptr, which the tests use to show that a row is
// absent.
const MenuRow* row(const MenuPage& page, std::string_view id) {
  for (const auto& r : page.rows) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

// A wide picture is named by the 16:9 height of its width: 2560 x 9 / 16 = 1440 and 3840 x 9 / 16
// = 2160, though the pictures are 1080 and 1600 high. A portrait one is turned first, so 1080x1920
// is 1080p. With width 0 the height decides alone, and 192 goes down to 144p; with height 0 the
// text is "Auto".
TEST(PanelRules, QualityAndSpeedTexts) {
  struct Case {
    double w, h;
    const char* text;
  } cases[] = {{1920, 1080, "1080p"}, {1080, 1920, "1080p"}, {2560, 1080, "1440p"}, {3840, 1600, "2160p"},
               {0, 720, "720p"},      {0, 192, "144p"},      {1920, 0, "Auto"}};
  for (const auto& c : cases) EXPECT_EQ(quality_value_text(false, c.w, c.h), c.text) << c.w << "x" << c.h;
  // Audio only takes precedence over a known picture size.
  EXPECT_EQ(quality_value_text(true, 1920, 1080), "Audio only");
  EXPECT_EQ(speed_text(1), "Normal");
  // Tiny deviations from 1 still read as normal speed, while 1.05 keeps its number. Trailing zeros
  // are dropped, so 2 is not "2.00".
  EXPECT_EQ(speed_text(1.0004), "Normal");
  EXPECT_EQ(speed_text(1.5), "1.5");
  EXPECT_EQ(speed_text(2), "2");
  EXPECT_EQ(speed_text(0.25), "0.25");
  EXPECT_EQ(speed_text(1.05), "1.05");
}

TEST(PanelRules, MainListWithoutAStream) {
  MenuInputs in;
  // The second argument picks the page: 0 the main list, 1 quality, 2 speed, 3 captions, 4 audio
  // tracks.
  MenuPage main = menu_page(in, 0);
  // Neither "m-a" nor "m-ann" is here: those rows need more than one audio track name and at least
  // one annotation.
  EXPECT_EQ(ids(main),
            (std::vector<std::string>{"m-q", "m-s", "m-c", "m-ao", "m-amb", "m-l", "m-stats", "m-shot", "m-ext"}));
  EXPECT_EQ(row(main, "m-q")->value, "Auto");
  EXPECT_EQ(row(main, "m-s")->value, "Normal");
  EXPECT_EQ(row(main, "m-c")->value, "Off");
  EXPECT_EQ(row(main, "m-shot")->label, "Screenshot");
  EXPECT_EQ(row(main, "m-ext")->label, "Open in external player");
  for (const auto& r : main.rows) EXPECT_FALSE(r.checked) << r.id;
  // An empty source leaves its place in the footer empty; the line itself stays.
  EXPECT_EQ(main.footer, "Source: , libmpv");
  EXPECT_FALSE(main.header);
  // The Quality page holds only its header, the captions page only "Off" (checked).
  MenuPage quality = menu_page(in, 1);
  EXPECT_EQ(quality.header, "Quality");
  EXPECT_TRUE(quality.rows.empty());
  MenuPage captions = menu_page(in, 3);
  ASSERT_EQ(ids(captions), (std::vector<std::string>{"cap-off"}));
  EXPECT_TRUE(captions.rows[0].checked);
}

TEST(PanelRules, MainListWithAStream) {
  MenuInputs in;
  in.has_stream = true;
  in.source = "innertube";
  in.video_width = 1920;
  in.video_height = 1080;
  in.speed = 1.05;
  // The flag marks an automatic caption track, and caption_track below is an index into this list,
  // so 1 selects German.
  in.captions = {{"English", false}, {"German", true}};
  in.caption_track = 1;
  in.audio_track_labels = {"English original"};
  in.annotation_count = 3;
  in.loop_video = true;
  MenuPage main = menu_page(in, 0);
  EXPECT_EQ(row(main, "m-a"), nullptr);  // one track name: no row
  EXPECT_EQ(row(main, "m-q")->value, "1080p");
  EXPECT_EQ(row(main, "m-s")->value, "1.05");
  EXPECT_EQ(row(main, "m-c")->value, "German");  // without the automatic suffix
  EXPECT_EQ(row(main, "m-l")->value, "On");
  EXPECT_TRUE(row(main, "m-l")->flag);
  EXPECT_NE(row(main, "m-ann"), nullptr);
  EXPECT_EQ(main.footer, "Source: innertube, libmpv");

  in.audio_track_labels = {"English", "German"};
  // With two names the row appears, and it reads "Default" until a track is chosen. The choice is
  // stored by name, not by index as for captions.
  EXPECT_EQ(row(menu_page(in, 0), "m-a")->value, "Default");
  in.audio_track = "German";
  EXPECT_EQ(row(menu_page(in, 0), "m-a")->value, "German");
  MenuPage tracks = menu_page(in, 4);
  EXPECT_EQ(ids(tracks), (std::vector<std::string>{"at-0", "at-1"}));
  EXPECT_FALSE(tracks.rows[0].checked);
  EXPECT_TRUE(tracks.rows[1].checked);
  EXPECT_EQ(tracks.rows[1].text, "German");

  // A caption index past the end: "Off" on the main list and nothing checked on the page.
  in.caption_track = 7;
  EXPECT_EQ(row(menu_page(in, 0), "m-c")->value, "Off");
  // The loop binds to a member of the temporary page, which keeps the whole page alive until the
  // loop ends.
  for (const auto& r : menu_page(in, 3).rows) EXPECT_FALSE(r.checked) << r.id;
}

TEST(PanelRules, QualityPage) {
  MenuInputs in;
  in.has_stream = true;
  in.quality_heights = {2160, 1080, 720, 480};
  // The cap is compared with the offered heights for an exact match. Here it checks the second
  // row, whose `number` carries the height 1080 for whoever handles the click.
  in.max_height = 1080;
  MenuPage page = menu_page(in, 1);
  EXPECT_EQ(ids(page), (std::vector<std::string>{"q-2160", "q-1080", "q-720", "q-480"}));
  // The suffix depends on the height: 4K at 2160, HD at 1080 and 720, none at 480.
  EXPECT_EQ(page.rows[0].label, "2160p 4K");
  EXPECT_EQ(page.rows[1].label, "1080p HD");
  EXPECT_EQ(page.rows[2].label, "720p HD");
  EXPECT_EQ(page.rows[3].label, "480p");
  EXPECT_TRUE(page.rows[1].checked);
  EXPECT_EQ(page.rows[1].number, 1080u);
  // A cap the stream does not offer checks nothing.
  in.quality_heights = {720, 480};
  for (const auto& r : menu_page(in, 1).rows) EXPECT_FALSE(r.checked);
}

TEST(PanelRules, SpeedPage) {
  MenuInputs in;
  MenuPage page = menu_page(in, 2);
  // The ids are made from the short speed text, so the number has no trailing zeros: "s-0.5", not
  // "s-0.50". The label of speed 1 is the word, but its id keeps the number.
  EXPECT_EQ(ids(page), (std::vector<std::string>{"s-0.25", "s-0.5", "s-0.75", "s-1", "s-1.25", "s-1.5", "s-1.75", "s-2",
                                                 "s-2.5", "s-3", "s-4"}));
  EXPECT_EQ(row(page, "s-1")->label, "Normal");
  EXPECT_TRUE(row(page, "s-1")->checked);
  EXPECT_EQ(row(page, "s-0.25")->label, "0.25");
  EXPECT_TRUE(page.speed_steps);
  // The text beside the step buttons has a fixed two decimals, unlike the row labels.
  EXPECT_EQ(page.speed_text, "1.00x");
  // 1.05 lies between the rows 1 and 1.25. It checks neither, since rows are not rounded to, and
  // the step text alone shows the real speed.
  in.speed = 1.05;
  MenuPage stepped = menu_page(in, 2);
  for (const auto& r : stepped.rows) EXPECT_FALSE(r.checked) << r.id;
  EXPECT_EQ(stepped.speed_text, "1.05x");
}

TEST(PanelRules, CaptionLabels) {
  MenuInputs in;
  in.captions = {{"English", true}, {"English (auto)", true}, {"Auto", true}, {"German", false}};
  MenuPage page = menu_page(in, 3);
  // "Off" comes before the four tracks. Row 4 is therefore track 3, and the number in its id is
  // the track's index, not the row's.
  ASSERT_EQ(page.rows.size(), 5u);
  EXPECT_EQ(page.rows[1].label, "English (auto-generated)");
  EXPECT_EQ(page.rows[2].label, "English (auto)");
  EXPECT_EQ(page.rows[3].label, "Auto (auto-generated)");  // the test is case-sensitive
  EXPECT_EQ(page.rows[4].label, "German");
  EXPECT_EQ(page.rows[4].id, "cap-3");
}

TEST(PanelRules, StatsRows) {
  // The transparent comparator lets find() take the string_view from the callbacks below without
  // building a std::string.
  std::map<std::string, double, std::less<>> numbers = {{"video-params/w", 1920},
                                                        {"video-params/h", 1080},
                                                        {"estimated-vf-fps", 23.976},
                                                        {"frame-drop-count", 2},
                                                        {"decoder-frame-drop-count", 1},
                                                        {"estimated-frame-number", 1200},
                                                        {"audio-params/samplerate", 44100},
                                                        {"audio-params/channel-count", 2},
                                                        {"video-bitrate", 0},
                                                        {"audio-bitrate", 131000},
                                                        {"demuxer-cache-duration", 12.3456},
                                                        {"cache-speed", 250000},
                                                        {"demuxer-cache-state/fw-bytes", 5242880},
                                                        {"avsync", -0.0123}};
  // "audio-codec-name" is present but empty, which must count as missing so that "audio-codec"
  // supplies the name.
  std::map<std::string, std::string, std::less<>> texts = {{"video-codec", "vp9"},
                                                           {"video-params/pixelformat", "yuv420p"},
                                                           {"hwdec-current", "no"},
                                                           {"video-params/colormatrix", "bt.709"},
                                                           {"video-params/gamma", "bt.1886"},
                                                           {"audio-codec-name", ""},
                                                           {"audio-codec", "aac"}};
  StatsInputs in;
  in.has_engine = true;
  in.video_id = "abcdefghijk";
  in.source = "innertube";
  in.volume = 35;
  in.muted = true;
  in.speed = 1.25;
  in.position = 12.34;
  in.duration = 60;
  // Both callbacks hold the maps by reference, so the edits further down show in the next
  // stats_rows() call without new callbacks. An absent property gives nullopt, which is different
  // from a stored 0.
  in.number = [&](std::string_view n) -> std::optional<double> {
    auto it = numbers.find(n);
    return it == numbers.end() ? std::nullopt : std::optional(it->second);
  };
  in.text = [&](std::string_view n) -> std::optional<std::string> {
    auto it = texts.find(n);
    return it == texts.end() ? std::nullopt : std::optional(it->second);
  };
  auto rows = stats_rows(in);
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& r : rows) got.emplace_back(r.label, r.value);
  // Derived values: 2 + 1 dropped frames give 3, and 23.976 fps rounds to 24. A video bitrate of 0
  // is left out, so only 131000 / 1000 = 131 kbps of audio remains. 250000 bytes/s x 8 / 1000 =
  // 2000 Kbps, 5242880 / 1048576 = 5.0 MB, and -0.0123 s is -12.3 ms. The order counts too,
  // because the vectors are compared as a whole.
  std::vector<std::pair<std::string, std::string>> want = {
      {"Video ID", "abcdefghijk, via innertube"},
      {"Resolution", "1920x1080@24"},
      {"Frames", "3 dropped of 1200"},
      {"Video codec", "vp9, yuv420p"},
      {"Hardware decoding", "off (software)"},
      {"Color", "bt.709 / bt.1886"},
      {"Audio codec", "aac, 44.1 kHz, 2 ch"},
      {"Bitrate", "audio 131 kbps"},
      {"Buffer health", "12.35 s"},
      {"Connection speed", "2000 Kbps"},
      {"Buffered data", "5.0 MB"},
      {"Volume", "35% (muted)"},
      {"Speed", "1.25x"},
      {"A/V sync", "-12.3 ms"},
      {"Position", "12.3 / 60.0 s"},
  };
  EXPECT_EQ(got, want);

  // A hardware pixel format wins; a working decoder is shown as named; sync 0 has its sign.
  texts["video-params/hw-pixelformat"] = "nv12";
  texts["hwdec-current"] = "vaapi";
  numbers["avsync"] = 0;
  // A missing frame rate does not drop the Resolution row; the rate is written as 0.
  numbers.erase("estimated-vf-fps");
  auto again = stats_rows(in);
  // Reads `again`, not a fresh result. A missing label gives "(none)", so a failed check prints
  // that text.
  auto value = [&](std::string_view label) {
    for (const auto& r : again) {
      if (r.label == label) return r.value;
    }
    return std::string("(none)");
  };
  EXPECT_EQ(value("Video codec"), "vp9, nv12");
  EXPECT_EQ(value("Hardware decoding"), "vaapi");
  EXPECT_EQ(value("A/V sync"), "+0.0 ms");
  EXPECT_EQ(value("Resolution"), "1920x1080@0");

  // Audio only: no video rows; no video: no id row; no engine: nothing at all.
  in.audio_only = true;
  // With the id row gone as well, the first row left is the audio codec, which shows that the rows
  // between them were dropped too.
  in.video_id.reset();
  auto audio = stats_rows(in);
  ASSERT_FALSE(audio.empty());
  EXPECT_EQ(audio.front().label, "Audio codec");
  for (const auto& r : audio) EXPECT_NE(r.label, "Frames");
  in.has_engine = false;
  EXPECT_TRUE(stats_rows(in).empty());
}

// Position and size are percentages of the picture. On 1280x720, x 10 is 128 px, y 20 is 144 px, w
// 30 is 384 px and h 10 is 72 px.
Annotation note(std::string id, double start, double end) {
  Annotation a;
  a.id = std::move(id);
  a.start_secs = start;
  a.end_secs = end;
  a.x = 10;
  a.y = 20;
  a.w = 30;
  a.h = 10;
  a.bg_alpha = 0.5f;
  a.text = "Hello";
  a.style = "speech";
  return a;
}

TEST(PanelRules, AnnotationBoxes) {
  // At 5 s all three are within their times, since the start is included. "b" is tied to "a"
  // below, and "c" becomes a highlight without width.
  std::vector<Annotation> list = {note("a", 0, 10), note("b", 5, 10), note("c", 0, 10)};
  list[1].relative_to = "a";
  list[2].w = 0;
  list[2].kind = AnnotationKind::Highlight;
  list[2].bg_alpha = 0.1f;
  list[0].link = AnnotationLink{AnnotationLink::Kind::Seek, 30, ""};
  // The arguments are the video's size, the layer's size, the time and the hovered annotation's
  // id. Both sizes are 16:9, so the picture fills the layer without bars.
  auto boxes = annotation_boxes(list, 1920, 1080, 1280, 720, 5, std::nullopt);
  ASSERT_EQ(boxes.size(), 2u);  // the relative one waits for its anchor's hover
  EXPECT_DOUBLE_EQ(boxes[0].x, 128);
  EXPECT_DOUBLE_EQ(boxes[0].y, 144);
  EXPECT_DOUBLE_EQ(boxes[0].w, 384);
  EXPECT_DOUBLE_EQ(boxes[0].h, 72);
  EXPECT_NEAR(boxes[0].font_px, 22.68, 1e-4);
  EXPECT_DOUBLE_EQ(boxes[0].fill_alpha, 0.5);
  EXPECT_GT(boxes[0].radius, 0);
  EXPECT_TRUE(boxes[0].clickable);
  EXPECT_DOUBLE_EQ(boxes[1].w, 1);  // a zero-width region is 1 px
  EXPECT_TRUE(boxes[1].highlight);
  EXPECT_DOUBLE_EQ(boxes[1].border_alpha, 0.25);
  EXPECT_EQ(boxes[1].border, 0x857F85u);

  // Hovering "a" raises its own fill from 0.5 to 0.9 and brings in "b". Boxes keep the list's
  // order, so "b" comes second and pushes the highlight to third; `index` points back into the
  // list.
  auto hovered = annotation_boxes(list, 1920, 1080, 1280, 720, 5, std::string("a"));
  ASSERT_EQ(hovered.size(), 3u);
  EXPECT_DOUBLE_EQ(hovered[0].fill_alpha, 0.9);
  EXPECT_EQ(hovered[1].index, 1u);
  // The relative box takes no pointer input and has no fill of its own.
  EXPECT_FALSE(hovered[1].listens);
  EXPECT_FALSE(hovered[1].clickable);
  EXPECT_DOUBLE_EQ(hovered[1].fill_alpha, 0);

  // Centred in a square layer; the 16:9 picture while the size is unknown; the end is excluded.
  auto square = annotation_boxes(list, 1920, 1080, 1000, 1000, 5, std::nullopt);
  // A 1000 px wide 16:9 picture is 562.5 px high, which leaves (1000 - 562.5) / 2 = 218.75 px
  // above it. The box starts 20% further down the picture, at 331.25.
  EXPECT_DOUBLE_EQ(square[0].y, 218.75 + 562.5 * 0.2);
  auto unknown = annotation_boxes(list, 0, 0, 1000, 1000, 5, std::nullopt);
  EXPECT_DOUBLE_EQ(unknown[0].y, square[0].y);
  EXPECT_TRUE(annotation_boxes(list, 1920, 1080, 1280, 720, 10, std::nullopt).empty());
  // A layer without a size yields no boxes at all.
  EXPECT_TRUE(annotation_boxes(list, 1920, 1080, 0, 0, 5, std::nullopt).empty());
  list[0].bg_alpha = 1.4f;
  // An opacity above 1 in the data is cut to 1.
  EXPECT_DOUBLE_EQ(annotation_boxes(list, 1920, 1080, 1280, 720, 5, std::nullopt)[0].fill_alpha, 1);
}

// Annotation texts come from a public archive: only http(s) addresses may reach the browser.
TEST(PanelRules, AnnotationClicksOpenOnlyWebAddresses) {
  // A simple substring test takes the place of the route check, which annotation_click receives as
  // a function.
  auto is_route = [](std::string_view text) { return text.find("youtube.com/watch") != std::string_view::npos; };
  auto click = [&](AnnotationLink::Kind kind, std::string address) {
    Annotation a;
    a.link = AnnotationLink{kind, 12, std::move(address)};
    return annotation_click(a, is_route);
  };
  using K = AnnotationClick::Kind;
  EXPECT_EQ(click(AnnotationLink::Kind::Seek, "").kind, K::Seek);
  EXPECT_EQ(click(AnnotationLink::Kind::Seek, "").seconds, 12);
  // A video link that the route check accepts stays in the app; one it refuses goes to the browser
  // if it is a web address.
  EXPECT_EQ(click(AnnotationLink::Kind::Video, "https://www.youtube.com/watch?v=abcdefghijk").kind, K::Navigate);
  EXPECT_EQ(click(AnnotationLink::Kind::Video, "https://example.com/page").kind, K::OpenExternal);
  // An external link also pauses playback, which the same address as a video link does not.
  EXPECT_EQ(click(AnnotationLink::Kind::External, "https://example.com/page").kind, K::PauseAndOpenExternal);
  // A local file, a network share, a system settings scheme, a script and a drive path: none
  // begins with http or https, so both kinds of link must ignore them.
  for (const char* bad : {"file:///etc/passwd", "\\\\server\\share\\x.exe", "ms-settings:privacy", "javascript:x",
                          "C:\\Windows\\calc.exe"}) {
    EXPECT_EQ(click(AnnotationLink::Kind::Video, bad).kind, K::Nothing) << bad;
    EXPECT_EQ(click(AnnotationLink::Kind::External, bad).kind, K::Nothing) << bad;
  }
  // An annotation without a link does nothing when clicked.
  EXPECT_EQ(annotation_click(Annotation{}, is_route).kind, K::Nothing);
}

TEST(PanelRules, ErrorMessages) {
  // The match ignores ASCII case. The second argument tells whether an account is in use and
  // chooses between the two explanations.
  const std::string anon = playback_error_message("ERROR: Sign In To Confirm you're NOT A BOT", false);
  EXPECT_NE(anon.find("blocked anonymous playback"), std::string::npos);
  const std::string account = playback_error_message("sign in to confirm your age", true);
  EXPECT_NE(account.find("even with your account"), std::string::npos);
  // "not a bot" alone is not blocked; non-ASCII capitals are not folded.
  EXPECT_EQ(playback_error_message("not a bot", false).find("blocked"), std::string::npos);
  EXPECT_EQ(playback_error_message("SİGN IN TO CONFIRM not a bot", false).find("blocked"), std::string::npos);
  // An error that is not recognised is shown unchanged.
  EXPECT_EQ(playback_error_message("No playable stream found", false), "No playable stream found");
}

TEST(PanelRules, SponsorBlockPrompt) {
  SkipSegment highlight{45, 45, "poi_highlight", "poi", ""};
  SkipSegment sponsor{10, 20, "sponsor", "skip", ""};
  std::vector<SkipSegment> list = {sponsor, highlight};
  // The highlight at 45 s is offered at 29.9 s but no longer at 30 s, although it still lies
  // ahead. `skip` is false because this prompt offers a jump to a point, not the skipping of a
  // segment.
  EXPECT_FALSE(sponsorblock_prompt(list, std::nullopt, 29.9)->skip);
  EXPECT_FALSE(sponsorblock_prompt(list, std::nullopt, 30));
  EXPECT_TRUE(sponsorblock_prompt(list, sponsor, 29.9)->skip);      // a pending skip wins
  std::vector<SkipSegment> early = {{10, 10, "other", "poi", ""}};  // "poi" counts whatever the category
  // At 12 s the point at 10 s has already passed, so there is nothing left to jump to.
  EXPECT_FALSE(sponsorblock_prompt(early, std::nullopt, 12));
  EXPECT_TRUE(sponsorblock_prompt(early, std::nullopt, 5));
  // A sponsor segment in the list raises no prompt by itself; it has to be passed as the pending
  // skip.
  EXPECT_FALSE(sponsorblock_prompt({sponsor}, std::nullopt, 0));
}

TEST(PanelRules, PipOriginAndSlotFrames) {
  // The corner lies 504 px from the screen's right edge and 342 px above its bottom: 1920 - 504 =
  // 1416 and 1080 - 342 = 738. On a screen to the left, its own x is added: -1920 + 1416 = -504.
  // Without a known screen the fixed place 80, 80 is used.
  EXPECT_EQ(pip_origin(ScreenRect{0, 0, 1920, 1080}), std::make_pair(1416.0, 738.0));
  EXPECT_EQ(pip_origin(ScreenRect{-1920, 0, 1920, 1080}), std::make_pair(-504.0, 738.0));
  EXPECT_EQ(pip_origin(std::nullopt), std::make_pair(80.0, 80.0));

  using Size = std::pair<double, double>;
  // The arguments are whether the slot has been placed, the size of the last frame if there is
  // one, and the slot's size now. An unplaced slot draws nothing even though the frame fits
  // exactly, and asks for another.
  SlotFrame unplaced = slot_frame(false, Size{640, 360}, 640, 360);
  EXPECT_FALSE(unplaced.draw);
  EXPECT_TRUE(unplaced.another_frame);
  SlotFrame first = slot_frame(true, std::nullopt, 640, 360);
  EXPECT_FALSE(first.draw);
  EXPECT_TRUE(first.another_frame);
  SlotFrame steady = slot_frame(true, Size{640, 360}, 640, 360);
  EXPECT_TRUE(steady.draw);
  EXPECT_FALSE(steady.another_frame);
  // 1280x720 and 1200x675 have the same 16:9 shape, so the old frame can be scaled into the slot
  // while one of the right size is on its way.
  SlotFrame resized = slot_frame(true, Size{1280, 720}, 1200, 675);
  EXPECT_TRUE(resized.draw);
  EXPECT_TRUE(resized.another_frame);
  // The shape has turned from landscape to portrait. Drawing the old frame would distort it, so
  // nothing is drawn until a new one arrives.
  SlotFrame flipped = slot_frame(true, Size{640, 360}, 360, 640);
  EXPECT_FALSE(flipped.draw);
  EXPECT_TRUE(flipped.another_frame);
}

}  // namespace
}  // namespace kelvarin::ui::view
