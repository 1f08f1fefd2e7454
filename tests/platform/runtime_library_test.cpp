// Run-time library loading: bare names through the system's search only, absolute paths as given,
// anything else refused; symbols found or reported; the keep-awake request recorded per thread.
#include "platform/Platform.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

namespace kelvarin::platform {
namespace {

constexpr const char* kSystemLibrary = "libz.so.1";  // always present where curl and SQLite are

TEST(RuntimeLibrary, BareNameFindsTheSystemCopyAndItsSymbols) {
  auto lib = RuntimeLibrary::open(kSystemLibrary);
  ASSERT_TRUE(lib.ok()) << lib.error().to_string();
  auto version = (*lib)->symbol("zlibVersion");
  ASSERT_TRUE(version.ok());
  EXPECT_NE(*version, nullptr);

  auto missing = (*lib)->symbol("mpv_create");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().to_string().find("mpv_create"), std::string::npos);  // dlerror names it
}

TEST(RuntimeLibrary, NamesThatCouldComeFromTheCurrentFolderAreRefused) {
  const char* refused[] = {"./libz.so.1", "lib/libz.so.1", "..", ".", ""};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(is_loadable_library_name(name));
    auto lib = RuntimeLibrary::open(name);
    ASSERT_FALSE(lib.ok());
    EXPECT_EQ(lib.error().to_string(), "only a bare library name or an absolute path is loaded");
  }
  EXPECT_TRUE(is_loadable_library_name("libmpv.so.2"));
  EXPECT_TRUE(is_loadable_library_name("/usr/lib/libmpv.so.2"));
}

TEST(RuntimeLibrary, ABareNameIsNotTakenFromTheCurrentFolder) {
  test::TempDir dir;
  fs::copy_file(fs::path("/usr/lib/x86_64-linux-gnu") / kSystemLibrary, dir / "libkelvarin-planted.so");
  auto previous = fs::current_path();
  fs::current_path(dir.path());
  auto bare = RuntimeLibrary::open("libkelvarin-planted.so");
  fs::current_path(previous);
  EXPECT_FALSE(bare.ok());

  auto absolute = RuntimeLibrary::open(dir / "libkelvarin-planted.so");
  EXPECT_TRUE(absolute.ok()) << absolute.error().to_string();
}

TEST(RuntimeLibrary, AFileThatIsNoLibraryFailsWithTheLoadersText) {
  test::TempDir dir;
  auto fake = dir.write("libmpv.so.2", "not a shared object");
  auto lib = RuntimeLibrary::open(fake);
  ASSERT_FALSE(lib.ok());
  EXPECT_NE(lib.error().to_string().find(fake.string()), std::string::npos) << lib.error().to_string();
}

TEST(KeepAwake, TheRequestBelongsToTheThreadThatMadeIt) {
  EXPECT_EQ(thread_keep_awake(), KeepAwake::Nothing);
  set_thread_keep_awake(KeepAwake::SystemAndDisplay);
  KeepAwake other = KeepAwake::System;
  std::thread([&] { other = thread_keep_awake(); }).join();
  EXPECT_EQ(other, KeepAwake::Nothing);
  EXPECT_EQ(thread_keep_awake(), KeepAwake::SystemAndDisplay);
  set_thread_keep_awake(KeepAwake::Nothing);
  EXPECT_EQ(thread_keep_awake(), KeepAwake::Nothing);
}

}  // namespace
}  // namespace kelvarin::platform
