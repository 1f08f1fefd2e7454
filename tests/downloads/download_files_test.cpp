// The files of finished downloads: the id in a file name, which file "Open" opens (the stored one,
// or a media file found again by the id), and deleting one.
#include "downloads/DownloadFiles.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace kelvarin::test {
namespace {

namespace fs = std::filesystem;

TEST(DownloadFiles, TheIdComesFromTheLastBracketedGroup) {
  const struct Case {
    const char* name;
    std::optional<std::string> id;
  } cases[] = {
      {"Title [live] [abcdefghijk].mp4", "abcdefghijk"},
      {"[abcdefghijk] then [x", std::nullopt},  // earlier groups are not tried
      {"no brackets.mp4", std::nullopt},
      {"a]b[c", std::nullopt},
      {"[].mp4", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(video_id_in_file_name(c.name), c.id) << c.name;
}

TEST(DownloadFiles, OpenTheStoredFileOrAMediaFileFoundAgain) {
  // Regression: a file found again by the id in its name was opened whatever it was, so a program
  // or a shortcut named like a download in the download folder was started by "Open".
  TempDir dir;
  const std::string stored = (dir / "Clip [abcdefghijk].mp4").string();
  EXPECT_EQ(file_to_open(stored), std::nullopt);
  dir.write("Clip [abcdefghijk].mp4.part", std::string(900, 'p'));
  dir.write("Clip [abcdefghijk].exe", std::string(900, 'x'));
  dir.write("Clip [abcdefghijk].desktop", std::string(900, 'x'));
  EXPECT_EQ(file_to_open(stored), std::nullopt) << "only partial and non-media files";
  dir.write("Renamed [abcdefghijk].MKV", "v");
  EXPECT_EQ(file_to_open(stored), dir / "Renamed [abcdefghijk].MKV");
  // The stored path itself opens as it is, whatever its name.
  const fs::path notes = dir.write("notes [abcdefghijk].txt", "t");
  EXPECT_EQ(file_to_open(notes.string()), notes);
  EXPECT_EQ(file_to_open((dir / "moved [x").string()), std::nullopt);
  EXPECT_EQ(file_to_open((dir / "moved [../../etc]").string()), std::nullopt);
}

TEST(DownloadFiles, Deleting) {
  TempDir dir;
  const fs::path file = dir.write("Clip [abcdefghijk].mp4", "v");
  EXPECT_EQ(delete_download_file(file.string()).kind, DeleteOutcome::Deleted);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(delete_download_file(file.string()).kind, DeleteOutcome::Missing);
  const fs::path not_a_folder = dir.write("plain", "");
  auto failed = delete_download_file((not_a_folder / "x.mp4").string());
  EXPECT_EQ(failed.kind, DeleteOutcome::Failed);
  EXPECT_FALSE(failed.error.empty());
  fs::create_directories(dir / "folder");
  EXPECT_EQ(delete_download_file((dir / "folder").string()).kind, DeleteOutcome::Failed) << "only files";
  EXPECT_TRUE(fs::exists(dir / "folder"));
}

}  // namespace
}  // namespace kelvarin::test
