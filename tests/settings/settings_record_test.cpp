// The Settings record: defaults, the exact compact and pretty texts, and the strict readers.
#include "settings/Settings.h"
#include "settings/SettingsJson.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace kelvarin {
namespace {

// The defaults with the machine-dependent download folder fixed.
Settings fixed_defaults() {
  // Without the fixed folder the expected text would depend on the machine and the user running
  // the test.
  Settings s = default_settings();
  s.download_dir = "D";
  return s;
}

// The whole record on one line, joined from adjacent literals, with no spaces between members. Key
// order is part of the expectation, and so is the form of the numbers: 1.0 for a float key, 1080
// for an integer. accent 16711731 is 0xFF0033. A new field or a changed default has to be entered
// here too.
constexpr std::string_view kDefaultsCompact =
    R"({"theme":"dark","app_language":"en","accent":16711731,"start_page":"home","grid_columns":0,)"
    R"("region":"US","language":"en","stream_backend":"auto","display_server":"auto","ytdlp_path":"",)"
    R"("proxy":"","theater_mode":false,"default_quality":1080,"codec_pref":"vp9","default_speed":1.0,)"
    R"("remember_speed_per_channel":true,"autoplay_next":true,"resume_playback":true,"volume":80.0,)"
    R"("hwdec":true,"audio_only":false,"captions_enabled":false,"captions_lang":"en","loop_video":false,)"
    R"("seek_step":5.0,"sponsorblock":true,"sponsorblock_server":"https://sponsor.ajay.app",)"
    R"("sb_actions":{"exclusive_access":"off","filler":"show","hook":"show","interaction":"skip",)"
    R"("intro":"show","music_offtopic":"show","outro":"show","poi_highlight":"show","preview":"show",)"
    R"("selfpromo":"skip","sponsor":"skip"},"sb_min_duration":0.0,"sb_notify":true,"dearrow_titles":false,)"
    R"("dearrow_thumbnails":false,"ryd":true,"hide_shorts":false,"hide_live":false,"hide_upcoming":false,)"
    R"("hide_comments":false,"hide_related":false,"hide_watched_in_feed":false,"hide_view_counts":false,)"
    R"("hide_description":false,"hide_channel_avatars":false,"hide_chapters":false,"hide_explore":false,)"
    R"("blocked_keywords":[],"blocked_channels":[],"history_enabled":true,"search_history_enabled":true,)"
    R"("check_updates":true,"feed_source":"full","feed_include_shorts":false,"feed_include_live":true,)"
    R"("download_dir":"D","download_dir_chosen":false,"download_format":"1080","external_player":"",)"
    R"("ui_scale":1.0,"density":"default","thumb_radius":12.0,"caption_size":40,"caption_background":true,)"
    R"("caption_font":"sans","caption_color":16777215,"caption_opacity":100,"caption_bg_color":0,)"
    R"("caption_bg_opacity":75,"caption_edge":"outline-shadow","controls_hide_ms":2500,)"
    R"("show_storyboard":true,"sb_user_id":"","show_heatmap":true,"jump_ahead":true,)"
    R"("enhanced_bitrate":false,"ipv4_only":true,"background_play":true,"ambient_mode":true,)"
    R"("shorts_in_player":false,"shorts_autoadvance":false,"shorts_yt_layout":false,"shorts_edge_nav":true,)"
    R"("shorts_show_subscribe":true,"shorts_show_dislike":true,"remember_quality":false,)"
    R"("exit_fullscreen_at_end":true,"controls_shade":"default","double_click_fullscreen":true,)"
    R"("original_audio":true,"hover_preview":true,"annotations":true,"always_scrollbars":false})";

// Parses JSON text and reads it strictly as the record.
Result<Settings> read_text(std::string_view json) {
  // The parsed value points into the parser, so both stay in this function and only the finished
  // record leaves it.
  simdjson::dom::parser parser;
  auto value = parse_settings_json_text(parser, json);
  // A parse error and a reader error come back the same way, so the callers can check either
  // through one Result.
  if (!value.ok()) return value.error();
  return read_settings_value(*value);
}

TEST(SettingsRecord, DefaultsMatchTheKeyTable) {
  Settings s = default_settings();
  EXPECT_EQ(s.sponsorblock_server, "https://sponsor.ajay.app");
  // Equal sizes, together with finding every table key below, mean that the map holds exactly the
  // table's keys. at() throws on an absent key.
  ASSERT_EQ(s.sb_actions.size(), kSponsorBlockCategories.size());
  for (const auto& c : kSponsorBlockCategories) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(s.sb_actions.at(std::string(c.key)), c.default_action);
  }
  // These three are spelled out as texts, so a changed action in the table is noticed even though
  // the loop above would follow it.
  EXPECT_EQ(s.sb_actions.at("selfpromo"), "skip");
  EXPECT_EQ(s.sb_actions.at("poi_highlight"), "show");
  EXPECT_EQ(s.sb_actions.at("exclusive_access"), "off");
  // The download folder is the Downloads folder's "Kelvarin", or empty when there is none.
  if (!s.download_dir.empty()) {
    // Only the ending is checked, because the folder before it depends on the machine.
    EXPECT_TRUE(s.download_dir.ends_with("Kelvarin")) << s.download_dir;
  }
  EXPECT_EQ(settings_to_compact_json(fixed_defaults()), kDefaultsCompact);
}

#ifndef _WIN32
// Bug: a Downloads folder whose name is not valid Unicode went into download_dir as it was (and on
// Windows its conversion to text threw).
TEST(SettingsRecord, DownloadFolderWithoutAUnicodeNameGivesNoDefault) {
  test::TempDir dir;
  const char* saved_home = std::getenv("HOME");
  // Copied into a string because the pointer from getenv may no longer be valid once setenv
  // changes the variable. The optional keeps an unset HOME apart from an empty one.
  std::optional<std::string> home_before = saved_home ? std::optional<std::string>(saved_home) : std::nullopt;
  ::unsetenv("XDG_CONFIG_HOME");
  // A lone byte E9 is not valid UTF-8, so the path has no Unicode text and the default becomes
  // empty.
  ASSERT_EQ(::setenv("HOME", (dir.path() / "caf\xE9").c_str(), 1), 0);
  EXPECT_EQ(default_settings().download_dir, "");
  // The same name in valid UTF-8 is accepted. The test creates no such folder, so the default does
  // not depend on the folder existing.
  ASSERT_EQ(::setenv("HOME", (dir.path() / "café").c_str(), 1), 0);
  EXPECT_EQ(default_settings().download_dir, (dir.path() / "café" / "Downloads" / "Kelvarin").string());
  // Puts HOME back as it was, which means removing it again if it was not set before.
  if (home_before) {
    ::setenv("HOME", home_before->c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}
#endif

TEST(SettingsRecord, PrettyTextIsTheCompactTextIndented) {
  Settings s = fixed_defaults();
  // The default list is empty, so one channel is added to show how nested arrays are indented.
  s.blocked_channels = {{"UC1", "One"}};
  std::string pretty = settings_to_pretty_json(s);
  EXPECT_TRUE(pretty.starts_with("{\n  \"theme\": \"dark\",\n  \"app_language\": \"en\",\n  \"accent\": 16711731,\n"));
  EXPECT_NE(pretty.find("\n  \"sb_actions\": {\n    \"exclusive_access\": \"off\",\n    \"filler\": \"show\",\n"),
            std::string::npos);
  EXPECT_NE(pretty.find("\"sponsor\": \"skip\"\n  },\n  \"sb_min_duration\": 0.0,\n"), std::string::npos);
  // An empty list stays on one line, while each level of a filled one adds two spaces and puts
  // every element on its own line.
  EXPECT_NE(pretty.find("\n  \"blocked_keywords\": [],\n  \"blocked_channels\": [\n    [\n      \"UC1\",\n"
                        "      \"One\"\n    ]\n  ],\n"),
            std::string::npos);
  EXPECT_TRUE(pretty.ends_with("\n  \"always_scrollbars\": false\n}")) << "no newline after the closing brace";
  // Line ends are a bare \n on every platform.
  EXPECT_EQ(pretty.find('\r'), std::string::npos);
}

TEST(SettingsRecord, TextsAndFloatsAreWrittenInTheirExactForms) {
  Settings s = fixed_defaults();
  s.theme = "a\"b\\c\n\t\x01/é€";
  // A 32-bit field must be printed with its own digits. Widened to a double first, 0.9f would come
  // out as 0.8999999761581421.
  s.ui_scale = 0.9f;
  s.thumb_radius = 1.1f;
  s.default_speed = 1.25;
  // JSON has no NaN or infinity, so both are written as null. The strict reader refuses null for
  // volume, so such a record does not read back strictly.
  s.volume = std::numeric_limits<double>::quiet_NaN();
  s.seek_step = std::numeric_limits<double>::infinity();
  // The sum is not exactly 0.3, and its shortest exact text is 0.30000000000000004. Rounding the
  // output to fewer digits would fail here.
  s.sb_min_duration = 0.1 + 0.2;
  std::string compact = settings_to_compact_json(s);
  EXPECT_TRUE(compact.starts_with(R"({"theme":"a\"b\\c\n\t\u0001/é€",)")) << compact.substr(0, 40);
  s.theme = "\b\f\r\x1F\x7F";
  s.region = "bad \xFF text";
  compact = settings_to_compact_json(s);
  EXPECT_TRUE(compact.starts_with(R"({"theme":"\b\f\r\u001f)"
                                  "\x7F\","))
      << compact.substr(0, 40);
  // EF BF BD is U+FFFD, the replacement character. The lone FF byte would make the saved text
  // invalid UTF-8, and the settings parser refuses that.
  EXPECT_NE(compact.find(R"("region":"bad )"
                         "\xEF\xBF\xBD"
                         R"( text",)"),
            std::string::npos)
      << "text that is not UTF-8 is replaced, not written as it is";
  for (std::string_view part :
       {R"("ui_scale":0.9,)", R"("thumb_radius":1.1,)", R"("default_speed":1.25,)", R"("volume":null,)",
        R"("seek_step":null,)", R"("sb_min_duration":0.30000000000000004,)"}) {
    EXPECT_NE(compact.find(part), std::string::npos) << part;
  }
}

// Bug: numbers were printed by nlohmann, whose output is not always the shortest (1e23 came out as
// 9.999999999999999e+22, and some 32-bit floats with 17 digits instead of their own 7).
TEST(SettingsRecord, FloatsAreWrittenInTheirShortestForm) {
  // Besides the digits, the pairs fix where the notation changes: 1e15 is written out in full and
  // 1e16 is not, 0.00001 is plain and 1e-7 is not. Whole numbers keep a .0 and negative zero keeps
  // its sign. 5e-324 is the smallest positive double.
  const std::pair<double, std::string_view> doubles[] = {
      {1e23, "1e23"},       {-3.556169393814842e-26, "-3.556169393814842e-26"},
      {80.0, "80.0"},       {-0.0, "-0.0"},
      {123.456, "123.456"}, {1e15, "1000000000000000.0"},
      {1e16, "1e16"},       {0.00001, "0.00001"},
      {1e-7, "1e-7"},       {5e-324, "5e-324"},
  };
  for (const auto& [value, text] : doubles) {
    SCOPED_TRACE(text);
    // An indent of -1 asks for the compact form.
    EXPECT_EQ(settings_json_text(nlohmann::ordered_json(value), -1), text);
  }
  // These go through a float field of the record, because a JSON value holds its numbers as
  // doubles and the 32-bit width would be lost. 7.169654e7 has seven significant digits and is
  // padded with a zero to 71696540.0.
  const std::pair<float, std::string_view> floats[] = {{8.341629e19f, "8.341629e19"},
                                                       {6.6467647e-18f, "6.6467647e-18"},
                                                       {7.169654e7f, "71696540.0"},
                                                       {0.9f, "0.9"},
                                                       {12.0f, "12.0"}};
  for (const auto& [value, text] : floats) {
    SCOPED_TRACE(text);
    Settings s = fixed_defaults();
    s.thumb_radius = value;
    EXPECT_EQ(settings_json_text(settings_to_json_value(s)["thumb_radius"], -1), text);
  }

  // A sweep over bit patterns: every finite value reads back exactly, with no more significant digits
  // than its width needs.
  auto significant_digits = [](std::string_view text) {
    // The exponent is cut off first, as its digits do not count towards precision.
    std::string_view mantissa = text.substr(0, text.find_first_of("eE"));
    std::string digits;
    for (char c : mantissa) {
      // Sign, point and leading zeros are skipped here, and trailing zeros are dropped after the
      // loop. "71696540.0" therefore counts as 7 digits and "0.00001" as 1.
      if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits += c;
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    return digits.size();
  };
  // A fixed start makes the sweep the same on every run, so a failing value can be reproduced.
  uint64_t state = 0x9E3779B97F4A7C15u;
  int checked = 0;
  for (int i = 0; i < 20000; ++i) {
    // Unsigned arithmetic wraps around at 64 bits by definition, which this generator relies on.
    state = state * 6364136223846793005u + 1442695040888963407u;
    // Taking the bits as a number reaches all sizes, signs and subnormal values, which a sweep
    // over ordinary ranges would hardly touch.
    const double d = std::bit_cast<double>(state);
    // Uses the upper half, since the low bits of this kind of generator repeat after short
    // periods.
    const float f = std::bit_cast<float>(static_cast<uint32_t>(state >> 32));
    char buf[64];
    // NaN and infinities are written as null and have nothing to read back.
    if (std::isfinite(d)) {
      std::string text = settings_json_text(nlohmann::ordered_json(d), -1);
      double back = 0;
      std::from_chars(text.data(), text.data() + text.size(), back);
      // to_chars without a precision gives the shortest digits that read back exactly. Digit
      // counts are compared, not texts, because this one is always in exponent form and the
      // settings text is sometimes plain.
      auto shortest = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
      // Bits are compared because 0.0 == -0.0 would hide a lost sign.
      ASSERT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(d)) << text;
      ASSERT_EQ(significant_digits(text), significant_digits(std::string_view(buf, shortest.ptr))) << text;
      ++checked;
    }
    if (std::isfinite(f)) {
      Settings s = fixed_defaults();
      // As above, the float has to pass through a record field to be written with 32-bit
      // precision.
      s.ui_scale = f;
      std::string text = settings_json_text(settings_to_json_value(s)["ui_scale"], -1);
      float back = 0;
      std::from_chars(text.data(), text.data() + text.size(), back);
      auto shortest = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
      ASSERT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(f)) << text;
      ASSERT_EQ(significant_digits(text), significant_digits(std::string_view(buf, shortest.ptr))) << text;
      ++checked;
    }
  }
  // 20000 rounds give at most 40000 checks, a double and a float each. The floor shows that the
  // finite branches really ran.
  EXPECT_GT(checked, 30000);
}

TEST(SettingsRecord, EveryFieldRoundTripsThroughTheCompactText) {
  Settings s = fixed_defaults();
  s.theme = "light";
  s.app_language = AppLanguage::ZhTW;
  // The largest 32-bit value, which a signed 32-bit integer on the way would not hold.
  s.accent = 0xFFFFFFFF;
  s.grid_columns = 6;
  s.proxy = "socks5://127.0.0.1:9050";
  s.theater_mode = true;
  s.default_speed = 1.75;
  s.volume = 33.3;
  // The defaults have 11 actions. Reading back a single one shows that the stored map replaces the
  // default map and is not merged into it.
  s.sb_actions = {{"sponsor", "ask"}};
  // Case, surrounding spaces and, in the next list, a repeated channel id must all survive:
  // neither writer nor reader tidies the lists.
  s.blocked_keywords = {"a", "A", " spaced "};
  s.blocked_channels = {{"UC1", "Один"}, {"UC1", "dup"}};
  s.ui_scale = 1.25f;
  // The largest finite float. One rounding step upwards on the way out or in would turn it into
  // infinity.
  s.thumb_radius = 3.4028235e38f;
  // The largest unsigned 64-bit value, which passing through a double would round to 2^64.
  s.controls_hide_ms = std::numeric_limits<uint64_t>::max();
  s.sb_user_id = "secret";
  s.always_scrollbars = true;
  auto back = read_text(settings_to_compact_json(s));
  ASSERT_TRUE(back.ok()) << back.error().to_string();
  EXPECT_EQ(*back, s);
  // The object value is the same form, and reads back the same even through nlohmann's own printing.
  EXPECT_EQ(settings_json_text(settings_to_json_value(s), -1), settings_to_compact_json(s));
  // dump() may print more digits or another notation than the settings writer. The values must
  // still read back to the same bits.
  auto via_dump = read_text(settings_to_json_value(s).dump());
  ASSERT_TRUE(via_dump.ok()) << via_dump.error().to_string();
  EXPECT_EQ(*via_dump, s);
}

TEST(SettingsRecord, FieldIndexMatchesNamesExactly) {
  // The index counts from 1, so the last of the 90 keys has index 90.
  EXPECT_EQ(settings_field_index("theme"), 1u);
  EXPECT_EQ(settings_field_index("always_scrollbars"), 90u);
  EXPECT_EQ(settings_field_index("sb_actions"), 28u);
  // Wrong case, added spaces, a prefix and a longer word all find nothing: the whole name must
  // match.
  for (std::string_view name : {"Theme", " theme", "theme ", "", "them", "themes"}) {
    EXPECT_FALSE(settings_field_index(name).has_value()) << name;
  }
}

// One text for the strict reader and whether it is accepted. The check runs for accepted texts,
// and the default one is for cases with nothing more to ask.
struct ReadCase {
  std::string_view json;
  bool ok;
  std::function<bool(const Settings&)> check = [](const Settings&) { return true; };
};

TEST(SettingsRecord, ObjectReaderAcceptsOnlyEachKeysKinds) {
  // A key of the wrong kind refuses the whole record here, while the lenient reader gives up just
  // that key. 4294967296 is 2^32, one more than accent can hold. 1080.0 and 1e3 are refused for an
  // integer key although they are whole, but 80 is fine for a float key. Unknown keys are skipped.
  const ReadCase cases[] = {
      {R"({"accent":1.5})", false},
      {R"({"accent":-1})", false},
      {R"({"accent":4294967296})", false},
      {R"({"accent":4294967295})", true, [](const Settings& s) { return s.accent == 0xFFFFFFFFu; }},
      {R"({"default_quality":1080.0})", false},
      {R"({"default_quality":1e3})", false},
      {R"({"controls_hide_ms":18446744073709551615})", true,
       [](const Settings& s) { return s.controls_hide_ms == std::numeric_limits<uint64_t>::max(); }},
      {R"({"volume":80})", true, [](const Settings& s) { return s.volume == 80.0; }},
      {R"({"volume":null})", false},
      {R"({"theme":null})", false},
      {R"({"theme":5})", false},
      {R"({"theme":""})", true, [](const Settings& s) { return s.theme.empty(); }},
      {R"({"hwdec":1})", false},
      {R"({"hwdec":"true"})", false},
      {R"({"ui_scale":1})", true, [](const Settings& s) { return s.ui_scale == 1.0f; }},
      {R"({"thumb_radius":1e39})", true, [](const Settings& s) { return std::isinf(s.thumb_radius); }},
      {R"({"app_language":"zh-CN"})", true, [](const Settings& s) { return s.app_language == AppLanguage::ZhCN; }},
      {R"({"app_language":"zh-cn"})", false},
      {R"({"app_language":"EN"})", false},
      {R"({"app_language":{"fr":null}})", true, [](const Settings& s) { return s.app_language == AppLanguage::Fr; }},
      {R"({"app_language":{"fr":null,"de":null}})", false},
      {R"({"app_language":{"fr":1}})", false},
      {R"({"app_language":{}})", false},
      {R"({"blocked_channels":[["UC1","One"]]})", true,
       [](const Settings& s) {
         return s.blocked_channels == std::vector<BlockedChannel>{{"UC1", "One"}};
       }},
      {R"({"blocked_channels":[["UC1"]]})", false},
      {R"({"blocked_channels":[["UC1","One","x"]]})", false},
      {R"({"blocked_channels":[{"id":"UC1"}]})", false},
      {R"({"blocked_channels":[["UC1",2]]})", false},
      {R"({"blocked_keywords":["a",1]})", false},
      {R"({"sb_actions":{"sponsor":"ask"}})", true,
       [](const Settings& s) {
         return s.sb_actions == SbActionMap{{"sponsor", "ask"}};
       }},
      {R"({"sb_actions":{"sponsor":"ask","intro":1}})", false},
      {R"({"Theme":5,"unknown":[1,2]})", true, [](const Settings& s) { return s.theme == "dark"; }},
      {R"({"theme":"light","theme":"system"})", true, [](const Settings& s) { return s.theme == "system"; }},
      {R"(5)", false},
      {R"("settings")", false},
      {R"(["light","ru",255])", true,
       [](const Settings& s) {
         // The array fills the record in key order: theme, app_language, accent. The keys beyond
         // its end keep their defaults.
         Settings expected = default_settings();
         expected.theme = "light";
         expected.app_language = AppLanguage::Ru;
         expected.accent = 255;
         return s == expected;
       }},
      {R"([])", true, [](const Settings& s) { return s == default_settings(); }},
      {R"(["light",5])", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto r = read_text(c.json);
    // Stops at the first case with the wrong outcome. The message asks for the error text only
    // when there is one.
    ASSERT_EQ(r.ok(), c.ok) << (r.ok() ? "read" : r.error().to_string());
    if (r.ok()) {
      EXPECT_TRUE(c.check(*r));
    }
  }
  auto scalar = read_text("true");
  ASSERT_FALSE(scalar.ok());
  // For a bare value the error says what was expected instead.
  EXPECT_NE(scalar.error().to_string().find("struct Settings"), std::string::npos);
}

// Bug: a member repeated inside `app_language` or `sb_actions` was judged by its first value, not by
// the last one that a parsed JSON object keeps.
TEST(SettingsRecord, RepeatedInnerMembersCountWithTheirLastValue) {
  // Each pair of cases has the same two members in opposite order, so the outcome depends on which
  // one counts. A last value that is bad refuses the record even after a good one.
  const ReadCase cases[] = {
      {R"({"app_language":{"fr":1,"fr":null}})", true,
       [](const Settings& s) { return s.app_language == AppLanguage::Fr; }},
      {R"({"app_language":{"fr":null,"fr":1}})", false},
      {R"({"sb_actions":{"sponsor":1,"sponsor":"ask"}})", true,
       [](const Settings& s) {
         return s.sb_actions == SbActionMap{{"sponsor", "ask"}};
       }},
      {R"({"sb_actions":{"sponsor":"ask","sponsor":1}})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto r = read_text(c.json);
    ASSERT_EQ(r.ok(), c.ok) << (r.ok() ? "read" : r.error().to_string());
    if (r.ok()) {
      EXPECT_TRUE(c.check(*r));
    }
  }
}

TEST(SettingsRecord, PositionalFormStopsAtNinetyElements) {
  // The values alone, in order, make a valid 90-element array.
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  // Named, because items() refers to the object it was called on, and a temporary could be gone
  // while the loop still runs.
  const nlohmann::ordered_json object = settings_to_json_value(default_settings());
  // ordered_json keeps the order in which keys were added, so the values land in the positions the
  // array form expects. A sorted object would mix them up.
  for (const auto& [key, value] : object.items()) array.push_back(value);
  ASSERT_EQ(array.size(), 90u);
  EXPECT_TRUE(read_text(array.dump()).ok());
  // The 91st element has no field to go to. It is an error, while an array that is too short is
  // accepted.
  array.push_back(true);
  auto too_long = read_text(array.dump());
  ASSERT_FALSE(too_long.ok());
  EXPECT_NE(too_long.error().to_string().find("invalid length"), std::string::npos);
}

TEST(AppLanguage, CodesAreExactAndRoundTrip) {
  // Goes through the list of languages, so one that is added there is covered without a change
  // here.
  for (AppLanguage l : kAppLanguages) {
    SCOPED_TRACE(language_code(l));
    EXPECT_EQ(*language_from_code(language_code(l)), l);
    EXPECT_EQ(*deserialize_app_language(serialize_app_language(l)), l);
  }
  EXPECT_EQ(*language_from_code("zh-CN"), AppLanguage::ZhCN);
  // Pins the number behind the enumerator. Inserting a language before it would shift the value
  // and fail here.
  EXPECT_EQ(static_cast<int>(AppLanguage::ZhCN), 9);
  EXPECT_EQ(serialize_app_language(AppLanguage::ZhTW), "\"zh-TW\"");
  for (std::string_view bad : {"zh-cn", "EN", "", "en "}) {
    auto r = language_from_code(bad);
    ASSERT_FALSE(r.ok()) << bad;
    // zh-TW is not among the bad inputs, so finding it shows that the message names the accepted
    // codes and does not merely repeat the input.
    EXPECT_NE(r.error().to_string().find("zh-TW"), std::string::npos) << "the error lists the codes";
  }
  // Besides the plain string, an object with a single member whose value is null is accepted. Two
  // members, or another value, are not.
  EXPECT_EQ(*deserialize_app_language(R"({"fr":null})"), AppLanguage::Fr);
  EXPECT_FALSE(deserialize_app_language(R"({"fr":null,"de":null})").ok());
  EXPECT_FALSE(deserialize_app_language(R"({"fr":"x"})").ok());
  // Languages are stored by code, so a number is refused even though the enumerators have numbers.
  EXPECT_FALSE(deserialize_app_language("6").ok());
}

TEST(SponsorBlockCategories, TableLooksUpByKey) {
  // Stops the test on null, since the next lines use the pointer.
  ASSERT_NE(find_sponsorblock_category("music_offtopic"), nullptr);
  EXPECT_EQ(find_sponsorblock_category("music_offtopic")->label, "Music: Non-Music");
  EXPECT_EQ(find_sponsorblock_category("music_offtopic")->color, 0xFF9900u);
  EXPECT_EQ(find_sponsorblock_category("Sponsor"), nullptr);
}

TEST(BlockedLists, RemoveEveryExactMatchAndKeepOrder) {
  // Both "a" entries go, while "A" and " a" stay because neither case nor spaces are evened out.
  std::vector<std::string> keywords = {"a", "b", "A", "a", " a", "c"};
  remove_blocked_keyword(keywords, "a");
  EXPECT_EQ(keywords, (std::vector<std::string>{"b", "A", " a", "c"}));
  remove_blocked_keyword(keywords, "zzz");
  EXPECT_EQ(keywords.size(), 4u);
  std::vector<std::string> empty;
  remove_blocked_keyword(empty, "a");
  EXPECT_TRUE(empty.empty());

  // Channels are matched by id alone. The second entry has "UC1" as its name and stays, and "uc1"
  // differs in case and stays too.
  std::vector<BlockedChannel> channels = {{"UC1", "x"}, {"UC2", "UC1"}, {"UC1", "y"}, {"uc1", "z"}};
  remove_blocked_channel(channels, "UC1");
  EXPECT_EQ(channels, (std::vector<BlockedChannel>{{"UC2", "UC1"}, {"uc1", "z"}}));
}

}  // namespace
}  // namespace kelvarin
