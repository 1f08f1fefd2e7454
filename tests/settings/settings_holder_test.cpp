// The settings holder: snapshots, the update routine and its persistence, the logging update.
#include "core/Log.h"
#include "settings/SettingsHolder.h"
#include "settings/SettingsJson.h"

#include "TempDir.h"
#include "TestRow.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kelvarin {
namespace {

using test::TempDir;
using test::TestRow;

// This goes through the free update_settings, which logs a failed save and gives the caller no
// Status. A test that needs the Status calls the holder's update itself.
void set_accent(SettingsHolder& holder, uint32_t rgb) {
  update_settings(holder, [rgb](Settings& s) { s.accent = rgb; });
}

// A holder over settings.json and a real SQLite row in a TempDir, installed as the process-wide one.
class SettingsHolderTest : public ::testing::Test {
 protected:
  // The m_holder initialiser already calls this, so it may use m_dir but none of the members
  // declared later.
  std::filesystem::path file() const { return m_dir / "settings.json"; }

  // The record as stored in each copy, read back.
  Settings from_file() const { return read_back(test::read_text(file())); }
  Settings from_row() { return read_back(m_row->row()); }

  // Reads with the strict reader, so a value of the wrong kind in a saved copy fails the test. The
  // lenient reader would hide it behind a default.
  static Settings read_back(const std::string& text) {
    // The parsed value points into the parser's memory, so the parser has to live until the record
    // has been read out of it.
    simdjson::dom::parser parser;
    auto value = parse_settings_json_text(parser, text);
    EXPECT_TRUE(value.ok()) << text;
    // EXPECT_TRUE does not leave the function, and ASSERT_TRUE cannot be used where a value is
    // returned, so the error case has to return before *value is touched.
    if (!value.ok()) return {};
    auto s = read_settings_value(*value);
    EXPECT_TRUE(s.ok());
    return s.ok() ? *s : Settings{};
  }

  // The order of these four members matters. Each one uses those above it, and destruction runs
  // backwards: the holder is uninstalled, then destroyed, and the database object goes before its
  // folder object.
  TempDir m_dir;
  // Shared, because the holder takes the row as well and some tests load further holders over the
  // same one.
  std::shared_ptr<TestRow> m_row = std::make_shared<TestRow>(m_dir / "kelvarin.db");
  // The folder is still empty here, so the holder starts from the defaults. That is why the tests
  // expect accent 0xFF0033 before their first change.
  std::unique_ptr<SettingsHolder> m_holder = SettingsHolder::load({file(), m_row});
  ScopedSettingsHolder m_scope{*m_holder};
};

TEST_F(SettingsHolderTest, UpdateSavesBothCopiesBeforePublishing) {
  std::shared_ptr<const Settings> before = current_settings();
  // The row is written while readers still see the old snapshot, and the file is already written.
  bool checked = false;
  // The hook runs inside the update, just before the row is stored. Reading current_settings()
  // there also shows that readers do not wait for an update in progress.
  m_row->before_write = [&] {
    EXPECT_EQ(current_settings()->accent, 0xFF0033u);
    EXPECT_EQ(from_file().accent, 0x2BA640u);
    checked = true;
  };
  set_accent(*m_holder, 0x2BA640);
  // Without this, a hook that was not called would let its two expectations go unchecked.
  EXPECT_TRUE(checked);
  EXPECT_EQ(current_settings()->accent, 0x2BA640u);
  EXPECT_EQ(before->accent, 0xFF0033u) << "a snapshot taken earlier keeps its values";
  EXPECT_EQ(from_file(), *current_settings());
  EXPECT_EQ(from_row(), *current_settings());
  // Comparing records would accept any layout. The texts are compared too, because the row holds
  // the compact form and the file the indented one.
  EXPECT_EQ(m_row->row(), settings_to_compact_json(*current_settings()));
  EXPECT_EQ(test::read_text(file()), settings_to_pretty_json(*current_settings()));
}

TEST_F(SettingsHolderTest, EveryUpdateRewritesBothCopiesEvenOneThatChangesNothing) {
  update_settings(*m_holder, [](Settings& s) {
    s.blocked_keywords = {"Cats", "cats"};
    s.blocked_channels = {{"UC1", "One"}};
    s.default_quality = 500;
    s.region = "DE";
  });
  // A rewrite with the same content could not be told from no write at all, so the file is removed
  // first and has to come back.
  std::filesystem::remove(file());
  update_settings(*m_holder, [](Settings&) {});
  EXPECT_TRUE(std::filesystem::exists(file())) << "an update that changes nothing still rewrites the file";
  auto s = current_settings();
  EXPECT_EQ(s->default_quality, 500u) << "set as given, not snapped";
  EXPECT_EQ(s->blocked_keywords, (std::vector<std::string>{"Cats", "cats"}));
  EXPECT_EQ(from_file(), *s);
  EXPECT_EQ(from_row(), *s);
}

TEST_F(SettingsHolderTest, UpdatesChangeTheHolderTheyAreGivenAndNoOther) {
  // Built from a record alone, with no file or row to save to. Its updates live in memory.
  SettingsHolder other(default_settings());
  set_accent(other, 0x2BA640);
  update_settings(other, [](Settings& s) { s.theater_mode = !s.theater_mode; });
  EXPECT_EQ(other.current()->accent, 0x2BA640u);
  EXPECT_TRUE(other.current()->theater_mode);
  EXPECT_EQ(current_settings()->accent, 0xFF0033u) << "the installed holder is left alone";
  EXPECT_FALSE(current_settings()->theater_mode);
  EXPECT_FALSE(std::filesystem::exists(file())) << "nor is its file written";
}

TEST_F(SettingsHolderTest, ReplaceSettingsKeepsValuesUncorrectedUntilTheNextStart) {
  Settings imported = default_settings();
  imported.default_quality = 500;
  imported.theme = "light";
  update_settings(*m_holder, [&imported](Settings& s) { s = imported; });
  EXPECT_EQ(current_settings()->default_quality, 500u);
  EXPECT_EQ(from_row().theme, "light");
  // A second holder over the same file stands in for the next start. The file holds 500, and
  // loading turns it into 1080.
  EXPECT_EQ(SettingsHolder::load({file(), m_row})->current()->default_quality, 1080u);
}

TEST_F(SettingsHolderTest, FailedWritesAreDroppedAndTheChangeStillApplies) {
  // The file cannot be replaced: its folder is gone.
  SettingsHolder lost_file(default_settings(), {m_dir / "missing" / "settings.json", m_row});
  {
    // This holder shares m_row with m_holder, so the row now says 0x00BFA5 while m_holder still
    // has its own snapshot.
    set_accent(lost_file, 0x00BFA5);
    EXPECT_EQ(lost_file.current()->accent, 0x00BFA5u);
  }
  EXPECT_EQ(from_row().accent, 0x00BFA5u) << "the row is written even when the file failed";

  // TestRow returns the error before it touches the database, so the row keeps the 0x00BFA5 from
  // above while the file moves on to 0xFFA000.
  m_row->fail_writes = true;
  set_accent(*m_holder, 0xFFA000);
  EXPECT_EQ(current_settings()->accent, 0xFFA000u);
  EXPECT_EQ(from_file().accent, 0xFFA000u);
  EXPECT_EQ(from_row().accent, 0x00BFA5u) << "the row keeps its previous text";
  // The next start prefers the readable file.
  EXPECT_EQ(SettingsHolder::load({file(), m_row})->current()->accent, 0xFFA000u);
}

TEST_F(SettingsHolderTest, ConcurrentUpdatesLoseNothingAndReadersSeeWholeSnapshots) {
  // 6 writers with 20 updates each must leave exactly 120 keywords. Two updates built on the same
  // old snapshot would lose one.
  constexpr int kWriters = 6, kEach = 20;
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    size_t last = 0;
    while (!done) {
      // One snapshot is taken per round and both fields are read from it. 80.0 is the starting
      // volume, held while the keyword list is still empty.
      auto s = current_settings();
      // Every update adds one keyword and sets the volume to the new count, in the same change.
      if (s->volume != 80.0 && s->volume != static_cast<double>(s->blocked_keywords.size())) ++torn;
      // Keywords are only added, so a shorter list than in the round before would mean that an
      // older snapshot had come back.
      if (s->blocked_keywords.size() < last) ++torn;
      last = s->blocked_keywords.size();
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    // w is captured by value because the loop variable changes while the threads run.
    writers.emplace_back([w] {
      for (int i = 0; i < kEach; ++i) {
        // The form without a holder argument updates the installed one, here m_holder.
        update_settings([&](Settings& s) {
          s.blocked_keywords.push_back(fmt::format("w{}-{}", w, i));
          s.volume = static_cast<double>(s.blocked_keywords.size());
        });
      }
    });
  }
  // The writers are joined before done is set, so the reader keeps checking for as long as updates
  // can arrive.
  for (auto& t : writers) t.join();
  done = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
  auto s = current_settings();
  ASSERT_EQ(s->blocked_keywords.size(), size_t(kWriters * kEach));
  for (int w = 0; w < kWriters; ++w) {
    // Each writer's own entries keep its order.
    auto first = std::find(s->blocked_keywords.begin(), s->blocked_keywords.end(), fmt::format("w{}-0", w));
    auto last = std::find(s->blocked_keywords.begin(), s->blocked_keywords.end(), fmt::format("w{}-{}", w, kEach - 1));
    EXPECT_LT(first, last);
  }
  EXPECT_EQ(from_file(), *s);
  EXPECT_EQ(from_row(), *s);
}

TEST(ConfiguredProxy, BlankMeansNoneAndOtherTextIsKeptAsStored) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"", std::nullopt},
      {" \t\r\n", std::nullopt},
      {"\u00A0\u3000\u2003", std::nullopt},  // Unicode spaces
      {" socks5://127.0.0.1:9050 ", " socks5://127.0.0.1:9050 "},
      {"\u200B", "\u200B"},  // a zero-width space is not white space
  };
  for (const auto& [proxy, expected] : cases) {
    SCOPED_TRACE(proxy);
    Settings s = default_settings();
    s.proxy = std::string(proxy);
    ScopedSettings scope(s);
    EXPECT_EQ(configured_proxy(), expected);
  }
}

// Regression: with no holder installed the readers got a second holder of defaults that kept
// nothing. The texts still read as written; a reader of the settings ends the process saying why.
TEST(NoSettingsHolder, TheTextsReadAsWrittenAndAReaderEndsTheProcessSayingWhy) {
  // The checks below mean something only while nothing is installed, so the test stops here
  // otherwise.
  ASSERT_EQ(installed<SettingsHolder>(), nullptr);
  EXPECT_EQ(current_language(), AppLanguage::En);
  // The threadsafe style runs the test program again for each death test instead of continuing in
  // a forked copy.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* said = "no settings holder is installed";
  // The statement runs in a child process, which must exit with code 1 and print the text to
  // stderr. The test's own process carries on.
  EXPECT_EXIT((void)current_settings(), testing::ExitedWithCode(1), said);
  EXPECT_EXIT(update_settings([](Settings& s) { s.accent = 1; }), testing::ExitedWithCode(1), said);
  EXPECT_EXIT((void)configured_proxy(), testing::ExitedWithCode(1), said);
}

TEST(ScopedSettings, ReplacesTheProcessHolderForItsLifetime) {
  Settings s = default_settings();
  s.app_language = AppLanguage::Kk;
  {
    ScopedSettings outer(s);
    EXPECT_EQ(current_language(), AppLanguage::Kk);
    {
      ScopedSettings inner;
      EXPECT_EQ(current_language(), AppLanguage::En);
      // This reaches the inner holder, as the last one installed. The outer record still has
      // accent 0xFF0033 once the inner scope ends.
      update_settings([](Settings& x) { x.accent = 1; });
      EXPECT_EQ(current_settings()->accent, 1u);
    }
    EXPECT_EQ(current_language(), AppLanguage::Kk);
    EXPECT_EQ(current_settings()->accent, 0xFF0033u);
  }
}

TEST_F(SettingsHolderTest, ObserversHearWhichKeysChangedAfterThePublish) {
  std::vector<std::vector<std::string_view>> heard;
  // The observer is registered for as long as sub is held. Resetting it below ends the calls.
  auto sub = m_holder->observe([&](const SettingsChange& c) {
    EXPECT_EQ(current_settings(), c.settings) << "heard once published";
    heard.push_back(c.fields);
    // The nested update changes volume alone, so changed("theme") is false on the second call and
    // the recursion stops. The push above comes first, which keeps the outer change ahead of the
    // nested one.
    if (c.changed("theme") && c.settings->theme == "light")
      update_settings(*m_holder, [](Settings& s) { s.volume = 42.0; });  // may update again
  });
  set_accent(*m_holder, 0x00BFA5);
  set_accent(*m_holder, 0x00BFA5);
  update_settings([](Settings&) {});
  update_settings([](Settings& s) {
    s.volume = 10;
    s.theme = "light";
  });
  // Five updates are made directly and one by the observer, but three are heard. The fields come
  // as theme, volume although volume was set first.
  EXPECT_EQ(heard, (std::vector<std::vector<std::string_view>>{{"accent"}, {"theme", "volume"}, {"volume"}}))
      << "an update that changes nothing is not heard";
  EXPECT_EQ(current_settings()->volume, 42.0);
  sub.reset();
  set_accent(*m_holder, 0xFFA000);
  EXPECT_EQ(heard.size(), 3u);
}

TEST_F(SettingsHolderTest, AnUpdateWhoseCopyFailedSaysSoAndTheLoggingUpdateLogsIt) {
  // Bug: a settings change that could not be saved was dropped without a trace.
  m_row->fail_writes = true;
  int heard = 0;
  auto sub = m_holder->observe([&](const SettingsChange&) { ++heard; });
  // The holder's own update returns the Status that the free function turns into a log line.
  Status st = m_holder->update([](Settings& s) { s.accent = 0x2BA640; });
  ASSERT_FALSE(st.ok());
  EXPECT_NE(st.error().to_string().find("database is locked"), std::string::npos) << st.error().to_string();
  EXPECT_EQ(current_settings()->accent, 0x2BA640u) << "the change holds in memory";
  EXPECT_EQ(heard, 1);

  std::vector<std::string> lines;
  {
    // The sink has its own block, so it is gone before lines is checked. Records of other
    // categories are skipped, so they cannot upset the count.
    ScopedLogSink sink([&](const LogRecord& r) {
      if (r.category == "settings") lines.emplace_back(r.message);
    });
    set_accent(*m_holder, 0x00BFA5);
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("database is locked"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace kelvarin
