/*
 * Makes a uniquely named folder, writes and reads test files, and deletes the folder in the
 * destructor, which keeps file errors in an error code.
 */
#include "TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace kelvarin::test {

TempDir::TempDir() {
  auto base = std::filesystem::temp_directory_path() / "kelvarin-test-XXXXXX";
  std::string tmpl = base.string();
  // mkdtemp replaces the six X in place, so it needs a writable buffer, and tmpl then holds the
  // real name.
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_path = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Runs before the iterator steps into the folder, which it could not do without these rights.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& contents) const {
  auto p = m_path / name;
  std::filesystem::create_directories(p.parent_path());
  // The unnamed stream closes at the end of this statement, so the contents are written out before
  // the path is returned.
  std::ofstream(p, std::ios::binary) << contents;
  return p;
}

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace kelvarin::test
