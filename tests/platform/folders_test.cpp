/*
 * Checks where the user's standard folders are found, with HOME and the XDG variables pointed at
 * temporary folders for the length of each test. The first tests cover the variables and the
 * defaults under the home folder. The last one writes a series of user-dirs.dirs files and
 * compares the three user folders read from each.
 */
#include "platform/Platform.h"

#include "ScopedEnv.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace kelvarin::platform {
namespace {

using test::ScopedEnv;

// Reports a failed lookup and returns an empty path, so the caller's comparison fails too instead
// of dereferencing an error.
fs::path folder(KnownFolder f) {
  auto r = known_folder(f);
  EXPECT_TRUE(r.ok()) << r.error().to_string();
  return r.ok() ? *r : fs::path();
}

TEST(KnownFolder, FallsBackUnderHomeWithoutXdgSettings) {
  test::TempDir home;
  ScopedEnv h("HOME", home.path().string());
  ScopedEnv x("XDG_CONFIG_HOME", std::nullopt);
  // A relative path doesn't count, so the data folder falls back to ~/.local/share.
  ScopedEnv d("XDG_DATA_HOME", "relative/data");
  EXPECT_EQ(folder(KnownFolder::RoamingAppData), home / ".config");
  EXPECT_EQ(folder(KnownFolder::LocalAppData), home / ".local/share");
  EXPECT_EQ(folder(KnownFolder::Downloads), home / "Downloads");
  EXPECT_EQ(folder(KnownFolder::Documents), home / "Documents");
  EXPECT_EQ(folder(KnownFolder::Pictures), home / "Pictures");
}

TEST(KnownFolder, XdgConfigHomeCountsOnlyWhenAbsolute) {
  test::TempDir home, config;
  ScopedEnv h("HOME", home.path().string());
  {
    // In a block of its own, so this setting is gone before the loop below sets others.
    ScopedEnv x("XDG_CONFIG_HOME", config.path().string());
    EXPECT_EQ(folder(KnownFolder::RoamingAppData), config.path());
  }
  for (const char* bad : {"relative/config", ""}) {
    SCOPED_TRACE(bad);
    ScopedEnv x("XDG_CONFIG_HOME", bad);
    EXPECT_EQ(folder(KnownFolder::RoamingAppData), home / ".config");
  }
}

TEST(KnownFolder, ReadsUserDirsFromTheConfigFolder) {
  test::TempDir home, config;
  ScopedEnv h("HOME", home.path().string());
  ScopedEnv x("XDG_CONFIG_HOME", config.path().string());
  const std::string h_ = home.path().string();
  struct Case {
    const char* name;
    std::string file;
    fs::path downloads, documents, pictures;
  } cases[] = {
      {"as written by xdg-user-dirs-update",
       "# This file is written by xdg-user-dirs-update\n"
       "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n"
       "XDG_DOCUMENTS_DIR=\"$HOME/Docs/Work\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       h_ + "/Téléchargements", h_ + "/Docs/Work", h_ + "/Bilder"},
      {"absolute paths, escapes, spaces around '=', trailing slash",
       "  XDG_DOWNLOAD_DIR = \"/data/my \\\"dl\\\"\"\nXDG_DOCUMENTS_DIR=\"/srv/docs/\"\n"
       "XDG_PICTURES_DIR=\"/p\\\\q\"\n",
       "/data/my \"dl\"", "/srv/docs", "/p\\q"},
      {"$HOME alone is the home folder",
       "XDG_DOWNLOAD_DIR=\"$HOME\"\nXDG_DOCUMENTS_DIR=\"$HOME/\"\n", h_, h_, h_ + "/Pictures"},
      {"the last assignment wins",
       "XDG_DOWNLOAD_DIR=\"$HOME/one\"\nXDG_DOWNLOAD_DIR=\"$HOME/two\"\n", h_ + "/two", h_ + "/Documents",
       h_ + "/Pictures"},
      {"malformed lines fall back",
       "XDG_DOWNLOAD_DIR=relative/unquoted\nXDG_DOCUMENTS_DIR=\"not/absolute\"\n"
       "XDG_PICTURES_DIR=\"$HOME/unterminated\nXDG_DOWNLOAD_DIRX=\"/wrong/key\"\n#XDG_DOWNLOAD_DIR=\"/commented\"\n"
       "XDG_DOCUMENTS_DIR=\"$HOMEWARD/x\"\n",
       h_ + "/Downloads", h_ + "/Documents", h_ + "/Pictures"},
      {"no newline at the end, Windows line ends", "XDG_PICTURES_DIR=\"$HOME/Pics\"\r\nXDG_DOWNLOAD_DIR=\"/dl\"",
       "/dl", h_ + "/Documents", h_ + "/Pics"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same file is rewritten for each case within one process, so a result remembered from an
    // earlier case would fail here.
    config.write("user-dirs.dirs", c.file);
    EXPECT_EQ(folder(KnownFolder::Downloads), c.downloads);
    EXPECT_EQ(folder(KnownFolder::Documents), c.documents);
    EXPECT_EQ(folder(KnownFolder::Pictures), c.pictures);
  }
}

}  // namespace
}  // namespace kelvarin::platform
