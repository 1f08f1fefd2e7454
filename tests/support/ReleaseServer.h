#pragma once
// A fake GitHub on 127.0.0.1 for the fetch and update tests: release answers in GitHub's shape whose
// assets' files the same server serves, with right or wrong digests, cut bodies or no size; and
// archives made in the test with libarchive (zip, or tar.xz), members of any name and kind.

#include "FakeServer.h"

#include "core/Crypto.h"
#include "core/Endpoints.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::test {

// One member of a test archive.
struct Member {
  enum Kind { File, Folder, Symlink, Hardlink };
  std::string name;
  std::string data;  // a file's bytes, or a link's target
  Kind kind = File;
  int perm = 0644;
};
inline Member exe(std::string name, std::string data) { return {std::move(name), std::move(data), Member::File, 0755}; }

// Writes the members into a zip (`zip`) or an xz-compressed tar.
inline void write_archive(const std::filesystem::path& path, const std::vector<Member>& members, bool zip) {
  struct archive* a = archive_write_new();
  if (zip) {
    archive_write_set_format_zip(a);
  } else {
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_xz(a);
  }
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK) << archive_error_string(a);
  for (const Member& m : members) {
    struct archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.name.c_str());
    archive_entry_set_perm(e, m.kind == Member::Folder ? 0755 : m.perm);
    switch (m.kind) {
      case Member::File:
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size()));
        break;
      case Member::Folder: archive_entry_set_filetype(e, AE_IFDIR); break;
      case Member::Symlink:
        archive_entry_set_filetype(e, AE_IFLNK);
        archive_entry_set_symlink(e, m.data.c_str());
        break;
      case Member::Hardlink:
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_hardlink(e, m.data.c_str());
        break;
    }
    ASSERT_EQ(archive_write_header(a, e), ARCHIVE_OK) << m.name << ": " << archive_error_string(a);
    if (m.kind == Member::File && !m.data.empty()) {
      ASSERT_EQ(archive_write_data(a, m.data.data(), m.data.size()), static_cast<la_ssize_t>(m.data.size()));
    }
    archive_entry_free(e);
  }
  ASSERT_EQ(archive_write_close(a), ARCHIVE_OK);
  archive_write_free(a);
}

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A release asset as the fake GitHub publishes it.
struct Asset {
  std::string name;
  std::string bytes;
  std::optional<std::string> digest;  // default: "sha256:" and the bytes' digest
  std::optional<std::string> url;     // default: the release file on this server
  std::optional<int64_t> size;        // default: the bytes' length; set to -1 for none
  bool cut = false;                   // the file's body breaks off half way
  bool endless = false;               // the file's body never ends (the bytes over and over)
};

class ReleaseServer {
 public:
  ReleaseServer() : m_endpoints(endpoints_at(server.origin())) {}

  FakeServer server;

  std::string file_url(const std::string& repo, const std::string& tag, const std::string& name) const {
    return server.origin() + "/" + repo + "/releases/download/" + tag + "/" + name;
  }

  // The asset's JSON object, its file served.
  nlohmann::json publish(const std::string& repo, const std::string& tag, const Asset& asset) {
    const std::string path = "/" + repo + "/releases/download/" + tag + "/" + asset.name;
    FakeResponse file;
    file.body = asset.bytes;
    file.content_type = "application/octet-stream";
    file.cut_body = asset.cut;
    file.endless = asset.endless;
    server.on("GET", path, file);
    nlohmann::json json{{"name", asset.name},
                        {"content_type", "application/octet-stream"},
                        {"state", "uploaded"},
                        {"browser_download_url", asset.url.value_or(file_url(repo, tag, asset.name))},
                        {"digest", asset.digest.value_or("sha256:" + sha256_hex(asset.bytes))}};
    const int64_t size = asset.size.value_or(static_cast<int64_t>(asset.bytes.size()));
    if (size >= 0) json["size"] = size;
    return json;
  }

  // Answers GET /repos/{repo}/releases/{release} with a release of those assets.
  void release(const std::string& repo, const std::string& release, const std::string& tag,
               const std::vector<Asset>& assets) {
    nlohmann::json list = nlohmann::json::array();
    for (const Asset& a : assets) list.push_back(publish(repo, tag, a));
    nlohmann::json answer{{"tag_name", tag},
                          {"name", tag},
                          {"draft", false},
                          {"prerelease", false},
                          {"html_url", server.origin() + "/" + repo + "/releases/tag/" + tag},
                          {"assets", list}};
    server.on("GET", "/repos/" + repo + "/releases/" + release, FakeResponse{200, answer.dump()});
  }

 private:
  ScopedEndpoints m_endpoints;
};

}  // namespace kelvarin::test
