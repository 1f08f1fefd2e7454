#pragma once
// The files below a folder served over http on 127.0.0.1, ranges honoured: the program's player
// opens only http(s) addresses, so tests and benchmarks that play ffmpeg-made files go through it.
// A file is read on its first request and kept. Header-only, POSIX.

#include "TestUpstream.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

namespace kelvarin::test {

class FileServer {
 public:
  explicit FileServer(std::filesystem::path folder)
      : m_folder(std::move(folder)), m_server([this](const UpstreamRequest& r) { return answer(r); }) {}

  // The address of a file below the folder.
  std::string url(const std::filesystem::path& file) const {
    return m_server.origin() + "/" + std::filesystem::relative(file, m_folder).generic_string();
  }

 private:
  UpstreamReply answer(const UpstreamRequest& r) {
    const std::string path = r.target.substr(1, r.target.find('?') - 1);
    std::lock_guard lock(m_mutex);
    auto it = m_bodies.find(path);
    if (it == m_bodies.end()) {
      std::ifstream in(m_folder / path, std::ios::binary);
      if (path.find("..") != std::string::npos || !in) return TestUpstream::status_only(404, "Not Found");
      std::stringstream content;
      content << in.rdbuf();
      it = m_bodies.emplace(path, content.str()).first;
    }
    const bool playlist = path.ends_with(".m3u8");
    return TestUpstream::serve_bytes(r, it->second, playlist ? "application/vnd.apple.mpegurl" : "video/mp4");
  }

  std::filesystem::path m_folder;
  std::mutex m_mutex;
  std::map<std::string, std::string> m_bodies;  // never erased: answers point into them
  TestUpstream m_server;                        // last: stops before the bodies go
};

}  // namespace kelvarin::test
