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
