// Loading the settings: settings.json, else the key/value row, else the defaults, read leniently.
#include "settings/Settings.h"
#include "settings/SettingsHolder.h"
#include "settings/SettingsJson.h"

#include "TempDir.h"
#include "TestRow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvarin {
namespace {

using test::sql_quote;
using test::TempDir;
using test::TestRow;

// Parses the text and reads it leniently. Text that does not parse fails the test, so this helper
// suits valid JSON whose values may be wrong. The record owns its values and may outlive the local
// parser.
Settings lenient(std::string_view json) {
  simdjson::dom::parser parser;
  auto value = parse_settings_json_text(parser, json);
  EXPECT_TRUE(value.ok()) << json;
  return value.ok() ? parse_settings_lenient(*value) : Settings{};
}

TEST(SettingsLenientRead, EachKeyKeepsItsOwnGoodValue) {
  // theme has the wrong kind, "Theme" is unknown because keys are matched by case, and accent is
  // negative. Only volume and hwdec get through, and comparing the whole record shows that nothing
  // else moved.
  Settings s = lenient(R"({"theme":5,"volume":50,"Theme":"light","hwdec":false,"accent":-3})");
  Settings expected = default_settings();
  expected.volume = 50.0;
  expected.hwdec = false;
  EXPECT_EQ(s, expected);

  struct Case {
    std::string_view json;
    std::function<bool(const Settings&)> check;
  };
  // Each check looks at the fields its own case is about. 1e39 is above the largest float, about
  // 3.4e38, so it becomes infinity and is kept. In ["light",5] the second element is bad, so the
  // good theme before it is dropped as well.
  const Case cases[] = {
      {R"({"default_quality":1080.0,"grid_columns":4})",
       [](const Settings& s) { return s.default_quality == 1080 && s.grid_columns == 4; }},
      {R"({"default_quality":720})", [](const Settings& s) { return s.default_quality == 720; }},
      {R"({"volume":75})", [](const Settings& s) { return s.volume == 75.0; }},
      {R"({"ui_scale":1})", [](const Settings& s) { return s.ui_scale == 1.0f; }},
      {R"({"thumb_radius":1e39})", [](const Settings& s) { return std::isinf(s.thumb_radius); }},
      {R"({"region":null,"language":"de"})", [](const Settings& s) { return s.region == "US" && s.language == "de"; }},
      // A bad member rejects the whole map; its good members are not taken one by one.
      {R"({"sb_actions":{"sponsor":"ask","intro":1}})",
       [](const Settings& s) { return s.sb_actions == default_settings().sb_actions; }},
      {R"({"sb_actions":{"sponsor":"ask"}})", [](const Settings& s) { return s.sb_actions.size() == 1; }},
      {R"({"app_language":"EN"})", [](const Settings& s) { return s.app_language == AppLanguage::En; }},
      {R"({"app_language":"uk"})", [](const Settings& s) { return s.app_language == AppLanguage::Uk; }},
      {R"({"theme":"light","theme":"system"})", [](const Settings& s) { return s.theme == "system"; }},
      {R"({"blocked_channels":[["a","b"],["c"]],"blocked_keywords":["x"]})",
       [](const Settings& s) { return s.blocked_channels.empty() && s.blocked_keywords.size() == 1; }},
      // The positional form is all or nothing.
      {R"(["light","ru",255])", [](const Settings& s) { return s.theme == "light" && s.accent == 255; }},
      {R"(["light",5])", [](const Settings& s) { return s == default_settings(); }},
      {R"("light")", [](const Settings& s) { return s == default_settings(); }},
      {R"(null)", [](const Settings& s) { return s == default_settings(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_TRUE(c.check(lenient(c.json)));
  }
}

TEST(SettingsLenientRead, RefusesAByteOrderMark) {
  // One parser can serve all the calls, because just the outcome is looked at and no parsed value
  // is kept across them.
  simdjson::dom::parser parser;
  EXPECT_FALSE(parse_settings_json_text(parser, "\xEF\xBB\xBF{}").ok());
  EXPECT_FALSE(parse_settings_json_text(parser, "{} {}").ok());
  EXPECT_FALSE(parse_settings_json_text(parser, "{} x").ok());
  EXPECT_TRUE(parse_settings_json_text(parser, " {}\r\n\t ").ok());
}

// These tests call load_settings directly or load a holder of their own. No holder is installed
// for the process.
class SettingsLoad : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return m_dir / "settings.json"; }
  std::string file_text() const { return test::read_text(file()); }

  // A row holding the given settings object text.
  void put_row(std::string_view json) { m_row.put_raw(sql_quote(json)); }

  // Declared before m_row, which opens its database inside this folder.
  TempDir m_dir;
  TestRow m_row{m_dir / "kelvarin.db"};
};

TEST_F(SettingsLoad, NothingStoredGivesDefaultsAndWritesNothing) {
  EXPECT_EQ(load_settings(file(), &m_row), default_settings());
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_EQ(m_row.row(), "<none>");
  // The row is optional: a null pointer counts as nothing stored.
  EXPECT_EQ(load_settings(file(), nullptr), default_settings());
}

TEST_F(SettingsLoad, RowIsUsedAndRecreatesTheMissingFile) {
  put_row(R"({"theme":"light","volume":55})");
  Settings s = load_settings(file(), &m_row);
  EXPECT_EQ(s.theme, "light");
  EXPECT_EQ(s.volume, 55.0);
  EXPECT_EQ(file_text(), settings_to_pretty_json(s));
  // The recreated file is readable and writable by its owner and by nobody else, mode 0600.
  EXPECT_EQ(std::filesystem::status(file()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The next load takes the file and does not need the row.
  m_row.put_raw(sql_quote(R"({"theme":"system"})"));
  // The row now says "system", so "light" can come only from the file written by the first load.
  EXPECT_EQ(load_settings(file(), &m_row).theme, "light");
}

TEST_F(SettingsLoad, FileWinsOverRow) {
  m_dir.write("settings.json", R"({"theme":"light","accent":1,"accent":2})");
  put_row(R"({"theme":"system"})");
  // The counter goes up when the loader reads through TestRow. row() goes past it, so it can be
  // used freely without changing the count.
  int reads = m_row.reads;
  Settings s = load_settings(file(), &m_row);
  EXPECT_EQ(s.theme, "light");
  EXPECT_EQ(s.accent, 2u) << "a repeated member counts with its last value";
  EXPECT_EQ(m_row.reads, reads) << "the row is not read when the file is usable";
}

// Bug: an integer beyond 64 bits made the JSON reader refuse the whole file, so every other key was
// lost with it instead of only that value keeping its default.
TEST_F(SettingsLoad, IntegersBeyondSixtyFourBitsOnlyLoseTheirOwnKey) {
  // 18446744073709551616 is 2^64 and -9223372036854775809 is one below the smallest signed 64-bit
  // integer. 18446744073709551615 still fits 64 bits but not grid_columns, so that key keeps its
  // default 0 as well.
  m_dir.write("settings.json",
              R"({"theme":"light","controls_hide_ms":18446744073709551616,"accent":-9223372036854775809,)"
              R"("volume":100000000000000000000000,"sb_user_id":"123456789012345678901234567890",)"
              R"("grid_columns":18446744073709551615,"caption_size":52})");
  // The row is a marker: theme "system" would show that the file had been refused as a whole.
  put_row(R"({"theme":"system"})");
  Settings s = load_settings(file(), &m_row);
  EXPECT_EQ(s.theme, "light") << "the file is used";
  EXPECT_EQ(s.controls_hide_ms, 2500u);
  EXPECT_EQ(s.accent, 0xFF0033u);
  EXPECT_EQ(s.grid_columns, 0u);
  EXPECT_EQ(s.volume, 1e23) << "a float key takes the number";
  EXPECT_EQ(s.sb_user_id, "123456789012345678901234567890") << "digits inside a text are left alone";
  EXPECT_EQ(s.caption_size, 52u);

  // Text that is not JSON for other reasons stays unusable.
  for (std::string_view bad : {R"({"accent":01})", R"({"volume":1e400})", R"({"accent":1)"}) {
    // A leading zero, a number beyond the range of a double and an unclosed object each make the
    // whole file unusable, so the row's "system" comes through.
    SCOPED_TRACE(bad);
    m_dir.write("settings.json", std::string(bad));
    EXPECT_EQ(load_settings(file(), &m_row).theme, "system");
  }
}

TEST_F(SettingsLoad, UnusableFileFallsBackToRowAndStaysUntouched) {
  // The first five are valid JSON but not an object, and a file must hold an object. Even
  // ["light"], which is accepted from the row, is refused here. The rest do not parse, the last
  // because its bytes are not valid UTF-8.
  const std::string files[] = {"[\"light\"]",
                               "true",
                               "42",
                               "\"{}\"",
                               "null",
                               "{\"theme\":",
                               "",
                               "\xEF\xBB\xBF{\"theme\":\"dark\"}",
                               "{\"theme\":\"\xC3\x28\"}"};
  put_row(R"({"theme":"system"})");
  for (const auto& content : files) {
    SCOPED_TRACE(content);
    m_dir.write("settings.json", content);
    EXPECT_EQ(load_settings(file(), &m_row).theme, "system");
    EXPECT_EQ(file_text(), content) << "an unusable file stays as it is until the next change";
  }
}

TEST_F(SettingsLoad, RowForms) {
  struct Case {
    std::string sql_value;
    // The two flags are separate because defaults can come about in two ways. A row that parses as
    // JSON but gives no usable record still has the defaults written to the file. A row that does
    // not parse, or is not text, leaves the file absent.
    bool defaults;      // the load gives the default record
    bool file_written;  // and the missing file is created
    std::string_view theme = "dark";
  };
  const Case cases[] = {
      // A JSON string holding the settings object is unwrapped once.
      {sql_quote(R"("{\"theme\":\"light\"}")"), false, true, "light"},
      // ... but its content must parse: otherwise the defaults, still written to the file.
      {sql_quote(R"("{not json")"), true, true},
      {sql_quote(R"(["light"])"), false, true, "light"},
      {sql_quote(R"(["light",5])"), true, true},
      {sql_quote("null"), true, true},
      {sql_quote("17"), true, true},
      {sql_quote("{not json"), true, false},
      {sql_quote("\xEF\xBB\xBF{}"), true, false},
      {sql_quote("{\"theme\":\"\xFF\"}"), true, false},
      {"X'7B7D'", true, false},  // not text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql_value);
    // An earlier case may have written the file, which would then win over the row. Removing a
    // file that is not there is no error.
    std::filesystem::remove(file());
    // The value goes in as an SQL expression, which is how the last case can store a blob instead
    // of a text.
    m_row.put_raw(c.sql_value);
    Settings s = load_settings(file(), &m_row);
    if (c.defaults) {
      EXPECT_EQ(s, default_settings());
    } else {
      EXPECT_EQ(s.theme, c.theme);
    }
    EXPECT_EQ(std::filesystem::exists(file()), c.file_written);
    if (c.file_written) {
      EXPECT_EQ(file_text(), settings_to_pretty_json(s));
    }
  }
}

TEST_F(SettingsLoad, HolderCorrectsQualityAndScaleInMemoryOnly) {
  struct Case {
    uint32_t stored, loaded;
  };
  // The known heights listed here load as they are. Among the others, those below 720 become 1080,
  // 720 to 1079 become 720, 1080 to 1439 become 1080, and anything higher becomes 1440. So 719
  // gives 1080 but 1079 gives 720.
  const Case qualities[] = {{500, 1080}, {900, 720},   {1200, 1080}, {2000, 1440}, {5000, 1440},
                            {0, 1080},   {719, 1080},  {1079, 720},  {1439, 1080}, {144, 144},
                            {480, 480},  {2160, 2160}, {4320, 4320}, {1440, 1440}, {4294967295u, 1440}};
  for (const auto& c : qualities) {
    SCOPED_TRACE(c.stored);
    // Doubled braces stand for single ones in a format string, so 500 gives
    // {"default_quality":500}.
    std::string text = fmt::format(R"({{"default_quality":{}}})", c.stored);
    m_dir.write("settings.json", text);
    auto holder = SettingsHolder::load({file(), nullptr});
    EXPECT_EQ(holder->current()->default_quality, c.loaded);
    EXPECT_EQ(file_text(), text) << "the correction is not written back by loading";
  }
  // The scale is held between 0.75 and 1.5. 1e39 is infinite as a float and still ends at the
  // upper limit, while 1.1 lies inside and is kept.
  const std::pair<std::string_view, float> scales[] = {{"2.0", 1.5f},    {"0.5", 0.75f},  {"1e39", 1.5f},
                                                       {"-1e39", 0.75f}, {"0.75", 0.75f}, {"1.1", 1.1f}};
  for (const auto& [stored, loaded] : scales) {
    SCOPED_TRACE(stored);
    m_dir.write("settings.json", fmt::format(R"({{"ui_scale":{}}})", stored));
    auto holder = SettingsHolder::load({file(), nullptr});
    EXPECT_EQ(holder->current()->ui_scale, loaded);
  }
}

TEST_F(SettingsLoad, HolderLoadsFromTheRowAndKeepsTheUncorrectedFile) {
  put_row(R"({"ui_scale":2.0,"default_quality":500})");
  // The fixture owns m_row as a plain member, so the shared pointer gets a deleter that does
  // nothing. The holder is local to the test and is gone before the member.
  auto holder = SettingsHolder::load({file(), std::shared_ptr<SettingsRowStore>(&m_row, [](auto*) {})});
  EXPECT_EQ(holder->current()->ui_scale, 1.5f);
  EXPECT_EQ(holder->current()->default_quality, 1080u);
  // The load recreated the file from the record as stored, before the correction, so file and
  // memory differ at this point.
  EXPECT_NE(file_text().find("\"ui_scale\": 2.0,"), std::string::npos);
  EXPECT_NE(file_text().find("\"default_quality\": 500,"), std::string::npos);
  // Any update writes the corrected record.
  EXPECT_TRUE(holder->update([](Settings&) {}));
  // The update changed nothing itself, yet it saves the snapshot in memory, which already holds
  // 1.5 and 1080.
  EXPECT_NE(file_text().find("\"ui_scale\": 1.5,"), std::string::npos);
  EXPECT_NE(m_row.row().find("\"default_quality\":1080,"), std::string::npos);
}

}  // namespace
}  // namespace kelvarin
