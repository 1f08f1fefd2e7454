#pragma once
// Linux: what happens to the files of a folder, as inotify reports it. inotify sees every open and
// read whatever the file system's access-time rules, so a test can show that nothing was touched.

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kelvarin::test {

// Every open, read, write or new file in a folder, as inotify reports them.
class FolderWatch {
 public:
  explicit FolderWatch(const std::filesystem::path& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(m_fd, 0);
    EXPECT_GE(inotify_add_watch(m_fd, folder.c_str(), IN_OPEN | IN_ACCESS | IN_MODIFY | IN_CREATE), 0);
  }
  ~FolderWatch() { ::close(m_fd); }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // The names of the files touched since the last call.
  std::vector<std::string> touched() {
    std::vector<std::string> names;
    alignas(inotify_event) char buf[8192];
    for (;;) {
      ssize_t n = ::read(m_fd, buf, sizeof buf);
      if (n <= 0) return names;
      for (char* p = buf; p < buf + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        names.emplace_back(e->len ? e->name : "");
        p += sizeof(inotify_event) + e->len;
      }
    }
  }

 private:
  int m_fd;
};

}  // namespace kelvarin::test
