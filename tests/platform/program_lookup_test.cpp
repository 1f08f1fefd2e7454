// Finding a program on PATH, runnable files, files created only when new, and path texts checked for
// Unicode: the system edge the layers above reach through the platform layer.
#include "platform/Platform.h"

#include "ScopedEnv.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <fstream>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

void make_file(const fs::path& path, bool runnable) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
  ::chmod(path.c_str(), runnable ? 0755 : 0644);
}

TEST(ProgramLookup, TheFirstRunnableFileInPathOrderWins) {
  test::TempDir dir;
  make_file(dir / "a" / "tool", false);        // there, but not runnable
  fs::create_directories(dir / "b" / "tool");  // a folder of that name
  make_file(dir / "c" / "tool", true);
  make_file(dir / "d" / "tool", true);
  const std::string path =
      (dir / "a").string() + "::" + (dir / "b").string() + ":" + (dir / "c").string() + ":" + (dir / "d").string();
  {
    test::ScopedEnv env("PATH", path);
    EXPECT_EQ(platform::find_program_on_path("tool"), dir / "c" / "tool");
    EXPECT_EQ(platform::find_program_on_path("absent"), std::nullopt);
    EXPECT_EQ(platform::environment_variable("PATH"), path);
  }
  {
    test::ScopedEnv env("PATH", std::nullopt);
    EXPECT_EQ(platform::find_program_on_path("tool"), std::nullopt);
    EXPECT_EQ(platform::environment_variable("PATH"), std::nullopt);
  }
  EXPECT_FALSE(platform::is_executable_file(dir / "a" / "tool"));
  EXPECT_FALSE(platform::is_executable_file(dir / "b" / "tool"));
  EXPECT_TRUE(platform::is_executable_file(dir / "c" / "tool"));
}

// A program planted in the current folder ran when PATH had an empty, "." or other relative entry:
// the search and the start of a bare name take absolute folders only.
TEST(ProgramLookup, TheCurrentFolderIsNeverSearched) {
  test::TempDir dir;
  make_file(dir / "tool", true);  // planted where the program runs
  make_file(dir / "sub" / "tool", true);
  make_file(dir / "real" / "tool", true);
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  const std::string real = (dir / "real").string();
  const struct {
    std::string path;
    std::optional<fs::path> found;
  } cases[] = {
      {":" + real, dir / "real" / "tool"},  // empty entry first
      {real + ":", dir / "real" / "tool"},  // empty entry last
      {".:" + real, dir / "real" / "tool"},
      {"./:" + real, dir / "real" / "tool"},
      {"sub:" + real, dir / "real" / "tool"},  // relative
      {"", std::nullopt},
      {".", std::nullopt},
      {"::", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("PATH=" + c.path);
    test::ScopedEnv env("PATH", c.path);
    EXPECT_EQ(platform::find_program_on_path("tool"), c.found);
    auto started = platform::spawn_process({.program = "tool"});
    EXPECT_EQ(started.ok(), c.found.has_value());
    if (!started.ok()) EXPECT_EQ(started.error().to_string(), "start tool: No such file or directory");
    else EXPECT_EQ((*started)->wait(), 0);
  }
  fs::current_path(previous);
}

TEST(ProgramLookup, BareNames) {
  EXPECT_TRUE(platform::is_bare_program_name("yt-dlp"));
  EXPECT_TRUE(platform::is_bare_program_name("ffmpeg.exe"));
  EXPECT_FALSE(platform::is_bare_program_name("./yt-dlp"));
  EXPECT_FALSE(platform::is_bare_program_name("bin/yt-dlp"));
  EXPECT_FALSE(platform::is_bare_program_name("/usr/bin/yt-dlp"));
  EXPECT_FALSE(platform::is_bare_program_name(""));
}

TEST(NewFile, IsCreatedOnlyWhenNothingIsThere) {
  test::TempDir dir;
  std::FILE* file = platform::create_new_file(dir / "out.bin");
  ASSERT_NE(file, nullptr);
  std::fputs("first", file);
  std::fclose(file);
  errno = 0;
  EXPECT_EQ(platform::create_new_file(dir / "out.bin"), nullptr);
  EXPECT_EQ(errno, EEXIST);
  std::ifstream in(dir / "out.bin");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "first") << "the file already there is left as it was";
}

TEST(UnicodePath, OnlyValidUtf8Counts) {
  EXPECT_TRUE(platform::is_unicode_path(fs::path("/home/me/Téléchargements/Kelvarin")));
  EXPECT_FALSE(platform::is_unicode_path(fs::path(std::string("/home/me/\xff\xfe"))));
  EXPECT_FALSE(platform::is_unicode_path(fs::path(std::string("/x/\xed\xa0\x80"))));  // a surrogate in UTF-8
}

}  // namespace
}  // namespace kelvarin
