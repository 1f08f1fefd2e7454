// The downloads' settings over a real settings holder: what they copy from a snapshot, and that every
// update is seen at the next read while a snapshot's struct is made once.
#include "downloads/DownloadSettings.h"

#include "settings/Settings.h"
#include "settings/SettingsHolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace kelvarin {
namespace {

TEST(DownloadSettings, TheDefaultsAreAFreshRecords) {
  const Settings d = default_settings();
  const DownloadSettings s = default_download_settings();
  EXPECT_EQ(s.download_dir, d.download_dir);
  EXPECT_EQ(s.download_format, d.download_format);
  EXPECT_EQ(s.default_quality, d.default_quality);
  EXPECT_EQ(s.ipv4_only, d.ipv4_only);
}

// Each field read from a snapshot: a record changed in that field alone gives a struct whose field
// is the new value (a field left out, or copied from another, fails its row).
TEST(DownloadSettings, EachFieldIsTheSnapshots) {
  struct Case {
    const char* name;
    std::function<void(Settings&)> change;
    std::function<bool(const DownloadSettings&)> seen;
  } cases[] = {
      {"download_dir", [](Settings& s) { s.download_dir = "/d"; },
       [](const DownloadSettings& d) { return d.download_dir == "/d"; }},
      {"download_dir_chosen", [](Settings& s) { s.download_dir_chosen = true; },
       [](const DownloadSettings& d) { return d.download_dir_chosen; }},
      {"download_format", [](Settings& s) { s.download_format = "audio"; },
       [](const DownloadSettings& d) { return d.download_format == "audio"; }},
      {"ytdlp_path", [](Settings& s) { s.ytdlp_path = "/y"; },
       [](const DownloadSettings& d) { return d.ytdlp_path == "/y"; }},
      {"sponsorblock", [](Settings& s) { s.sponsorblock = false; },
       [](const DownloadSettings& d) { return !d.sponsorblock; }},
      {"ipv4_only", [](Settings& s) { s.ipv4_only = false; }, [](const DownloadSettings& d) { return !d.ipv4_only; }},
      {"proxy", [](Settings& s) { s.proxy = "http://p:1"; },
       [](const DownloadSettings& d) { return d.proxy == "http://p:1"; }},
      {"language", [](Settings& s) { s.language = "de"; },
       [](const DownloadSettings& d) { return d.language == "de"; }},
      {"region", [](Settings& s) { s.region = "AT"; }, [](const DownloadSettings& d) { return d.region == "AT"; }},
      {"default_quality", [](Settings& s) { s.default_quality = 480; },
       [](const DownloadSettings& d) { return d.default_quality == 480; }},
      {"external_player", [](Settings& s) { s.external_player = "/usr/bin/mpv"; },
       [](const DownloadSettings& d) { return d.external_player == "/usr/bin/mpv"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsHolder holder;
    const DownloadSettingsPort port(&holder);
    ASSERT_FALSE(c.seen(*port.current()));
    ASSERT_TRUE(holder.update(c.change));
    EXPECT_TRUE(c.seen(*port.current()));
  }
}

TEST(DownloadSettings, ASnapshotsStructIsMadeOnceAndEveryUpdateIsSeen) {
  SettingsHolder holder;
  const DownloadSettingsPort port(&holder);
  const DownloadSettingsPort copy = port;
  const auto first = port.current();
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(copy.current().get(), first.get()) << i;
  for (uint32_t q = 1; q <= 2000; ++q) {
    ASSERT_TRUE(holder.update([q](Settings& s) { s.default_quality = q; }));
    ASSERT_EQ(port.current()->default_quality, q);
    ASSERT_EQ(copy.current()->default_quality, q);
  }
  EXPECT_EQ(first->default_quality, default_settings().default_quality);
}

TEST(DownloadSettings, APortWithoutSettingsEndsTheProcessSayingSo) {
  EXPECT_DEATH((void)DownloadSettingsPort().current(), "handed no settings");
}

}  // namespace
}  // namespace kelvarin
