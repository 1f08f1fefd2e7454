#include "store/DataDir.h"

#include "core/Log.h"
#include "platform/Platform.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

namespace kelvarin {

namespace fs = std::filesystem;

namespace {

bool path_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec) && !ec;
}

void rename_quietly(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
}

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

// The roaming application-data folder; none when the system cannot say.
std::optional<fs::path> roaming_folder() {
  if (auto r = platform::known_folder(platform::KnownFolder::RoamingAppData)) return std::move(r).value();
  return std::nullopt;
}

fs::path with_suffix(const fs::path& p, std::string_view suffix) {
  fs::path out = p;
  out += std::string(suffix);
  return out;
}

// Makes the folder owner-only when it is made here. A folder that is already there keeps its mode
// (it may be one shared with others, even the system's temporary folder) and only its files are
// made private, with a warning when other users may write into it.
void prepare_folder(const fs::path& dir) {
  if (!path_exists(dir)) {
    (void)platform::create_private_dir(dir);
    return;
  }
  if (platform::others_may_write(dir)) {
    write_log(LogLevel::Warning, "store",
              "kelvarin: other users may write into the data folder {}; its files are kept private", dir.string());
  }
}

}  // namespace

fs::path locate_data_dir(std::optional<std::string_view> override_dir, const std::optional<fs::path>& roaming) {
  if (override_dir && !override_dir->empty()) {
    fs::path dir{std::string(*override_dir)};
    prepare_folder(dir);
    return dir;
  }

  const fs::path base = roaming ? *roaming : fs::path(".");
  const fs::path dir = base / "Kelvarin";
  const fs::path former = base / "Brisolet";
  if (!path_exists(dir) && path_exists(former)) rename_quietly(former, dir);
  prepare_folder(dir);

  const fs::path db = dir / "kelvarin.db";
  // A log without its database belongs to some earlier database; it must go before the former
  // database's own log is moved in beside it.
  if (!path_exists(db)) {
    remove_quietly(with_suffix(db, "-wal"));
    remove_quietly(with_suffix(db, "-shm"));
  }
  const fs::path former_db = dir / "brisolet.db";
  if (!path_exists(db) && path_exists(former_db)) {
    rename_quietly(former_db, db);
    rename_quietly(with_suffix(former_db, "-wal"), with_suffix(db, "-wal"));
    rename_quietly(with_suffix(former_db, "-shm"), with_suffix(db, "-shm"));
  }
  return dir;
}

const fs::path& resolve_data_dir() {
  static const fs::path* dir = [] {
    const char* env = std::getenv("KELVARIN_DATA_DIR");
    std::optional<std::string_view> override_dir;
    if (env) override_dir = std::string_view(env);
    return new fs::path(locate_data_dir(override_dir, roaming_folder()));
  }();
  return *dir;
}

}  // namespace kelvarin
