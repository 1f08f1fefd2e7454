#include "platform/Platform.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace kelvarin::platform {
namespace {

TEST(DataProtector, RoundTripsAndNamesItsMethod) {
  for (std::string secret : {std::string("{\"access_token\":\"ya29.a0\"}"), std::string(), std::string("\0\x01\xff", 3)}) {
    auto stored = DataProtector::protect(secret);
    ASSERT_TRUE(stored.ok());
    EXPECT_TRUE(DataProtector::is_protected(*stored));
    EXPECT_EQ(stored->rfind("local:", 0), 0u) << *stored;
    if (secret.size() > 3) {
      EXPECT_EQ(stored->find(secret), std::string::npos) << "stored in the clear";
    }
    auto back = DataProtector::unprotect(*stored);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, secret);
  }
}

TEST(DataProtector, RefusesWhatItDidNotMake) {
  // A plain JSON value (written before protection existed) is told apart by is_protected.
  for (const char* other : {"{\"access_token\":\"x\"}", "", "local", "LOCAL:eA==", "dpapi:AQAAANCMnd8B"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(DataProtector::is_protected(other), std::string_view(other).rfind("dpapi:", 0) == 0);
    EXPECT_FALSE(DataProtector::unprotect(other).ok());
  }
  EXPECT_TRUE(DataProtector::is_protected("local:!!"));
  auto damaged = DataProtector::unprotect("local:!!");
  ASSERT_FALSE(damaged.ok());
  EXPECT_EQ(damaged.error().to_string(), "unprotect: damaged stored value");
}

TEST(OpenExternal, RefusesAnythingButWebLinksAndExistingFiles) {
  test::TempDir dir;
  for (std::string bad : {std::string(""), std::string("javascript:alert(1)"), std::string("file:///etc/passwd"),
                          std::string("ftp://example.com/x"), std::string("http://"), std::string("https:///path"),
                          std::string("https://a b.com"), std::string("https://example.com/\nx"),
                          std::string("relative/file.mp4"), std::string("--help"), (dir / "missing.mp4").string(),
                          std::string("ms-settings:privacy")}) {
    SCOPED_TRACE(bad);
    auto st = open_external(bad);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().message().rfind("can't open", 0), 0u) << st.error().to_string();
  }
}

TEST(OpenExternal, HandsLinksAndFilesToXdgOpen) {
  // A stand-in xdg-open first on PATH records what it was given.
  test::TempDir dir;
  auto bin = dir / "bin";
  auto log = dir / "opened";
  auto script = dir.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#:$1\" >> '" + log.string() + "'\n");
  ::chmod(script.c_str(), 0755);
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
  auto video = dir.write("my video.mp4", "x");
  std::vector<std::string> targets = {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=1", "HTTP://example.com",
                                      video.string(), dir.path().string()};
  for (const auto& t : targets) EXPECT_TRUE(open_external(t).ok()) << t;
  ::setenv("PATH", old_path.c_str(), 1);

  // The opener runs detached; wait until it has written all its lines.
  std::string expected;
  for (const auto& t : targets) expected += "1:" + t + "\n";
  for (int i = 0; i < 3000 && test::read_text(log).size() < expected.size(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto got = test::read_text(log);
  for (const auto& t : targets) EXPECT_NE(got.find("1:" + t + "\n"), std::string::npos) << got;
  EXPECT_EQ(got.size(), expected.size());
}

}  // namespace
}  // namespace kelvarin::platform
