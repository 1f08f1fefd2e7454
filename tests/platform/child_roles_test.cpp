// The child side of the process tests (see ChildRoles.h). Runs from a static initialiser, so a
// child never reaches GoogleTest.
#include "ChildRoles.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kelvarin::test {
namespace {

bool write_all(int fd, const std::string& s) {
  size_t off = 0;
  while (off < s.size()) {
    ssize_t n = ::write(fd, s.data() + off, s.size() - off);
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
  }
  return true;
}

std::string read_all(int fd) {
  std::string out;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return out;
    out.append(buf, static_cast<size_t>(n));
  }
}

int role_argv() {
  int fd = ::open("/proc/self/cmdline", O_RDONLY);
  std::string all = read_all(fd);
  ::close(fd);
  // Drop the program name; every argument already ends in its NUL.
  return write_all(1, all.substr(all.find('\0') + 1)) ? 0 : 1;
}

int role_fds() {
  DIR* d = ::opendir("/proc/self/fd");
  if (d == nullptr) return 1;
  std::vector<int> fds;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    int fd = std::atoi(e->d_name);
    if (fd != ::dirfd(d)) fds.push_back(fd);
  }
  ::closedir(d);
  std::sort(fds.begin(), fds.end());
  std::string out;
  for (int fd : fds) out += (out.empty() ? "" : " ") + std::to_string(fd);
  return write_all(1, out) ? 0 : 1;
}

int role_pipes() {
  std::string got = read_all(3);
  return write_all(4, "got:" + got) ? 0 : 1;
}

int role_flood() {
  const char* n = std::getenv("KELVARIN_TEST_BYTES");
  size_t left = n ? std::strtoull(n, nullptr, 10) : 0;
  const std::string out(65536, 'o'), err(65536, 'e');
  while (left > 0) {
    size_t k = std::min(left, out.size());
    if (!write_all(1, out.substr(0, k)) || !write_all(2, err.substr(0, k))) return 1;
    left -= k;
  }
  return 7;
}

int role_stdin() { return write_all(1, std::to_string(read_all(0).size())) ? 0 : 1; }

int run_role(const std::string& role) {
  if (role == "argv") return role_argv();
  if (role == "fds") return role_fds();
  if (role == "pipes") return role_pipes();
  if (role == "flood") return role_flood();
  if (role == "stdin") return role_stdin();
  return 100;
}

// _exit: no GoogleTest, no leak check, no static destructors in the child.
const int kRoleDone = [] {
  if (const char* role = std::getenv(kChildRoleVar)) ::_exit(run_role(role));
  return 0;
}();

}  // namespace
}  // namespace kelvarin::test
