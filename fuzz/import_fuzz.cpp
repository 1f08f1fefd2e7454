// Importing a file into a real store (in a temporary folder made once), and the pieces of the
// import formats on their own.
#include <filesystem>
#include <memory>

#include "FuzzInput.h"
#include "import/Import.h"
#include "import/ImportFormats.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"

using namespace kelvarin;

namespace {

// Created on the first call and never deleted, so the inputs share one settings object and no
// destructor runs for it at exit.
ScopedSettings& fuzz_settings() {
  static ScopedSettings* settings = new ScopedSettings();
  return *settings;
}

// The store is opened once per process and kept, so an input is imported on top of whatever
// earlier inputs left in the database. Without a folder or a store there is nothing to test, hence
// the aborts.
Store& fuzz_store() {
  static Store* store = [] {
    std::string folder = (std::filesystem::temp_directory_path() / "kelvarin-fuzz-import-XXXXXX").string();
    // mkdtemp writes the real name over the X's in the string itself, and the path below is built
    // from that.
    if (!::mkdtemp(folder.data())) std::abort();
    auto opened = Store::open(std::filesystem::path(folder) / "kelvarin.db", system_clock());
    if (!opened) std::abort();
    return std::move(opened).value().release();
  }();
  return *store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  (void)import_bytes(fuzz_store(), fuzz_settings().holder(), std::string(text));

  (void)import_text_kind(text);
  (void)split_csv_line(text);
  (void)csv_line_subscription(text);
  (void)channel_id_from_url(text);
  (void)decode_xml_entities(text);
  (void)xml_attr_value(text, "xmlUrl");
  (void)parse_iso8601_seconds(text);
  std::vector<std::string_view> elements;
  // Offset 0 exists only when there is at least one byte.
  if (!text.empty()) (void)json_container_end(text, 0, &elements);
  if (auto doc = fuzz::json_of(text)) {
    const JsonView root = doc->root();
    (void)parse_takeout_watch(root);
    (void)parse_freetube_video(root);
    (void)parse_freetube_history(root);
    (void)parse_backup_history(root);
    (void)parse_backup_video(root);
  }
  return 0;
}
