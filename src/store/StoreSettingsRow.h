#pragma once
// The settings row of a Store, as the settings holder reads and writes it.
//
// Thread safety: as the Store's own members; any thread.

#include "settings/SettingsJson.h"

#include <functional>

namespace kelvarin {

class Store;

class StoreSettingsRow final : public SettingsRowStore {
 public:
  // The store is looked up on each use: `store` gives it, or fails when it cannot be opened (reads
  // then give none and writes that error).
  explicit StoreSettingsRow(std::function<Result<Store*>()> store) : m_store(std::move(store)) {}
  // A store that outlives this object.
  explicit StoreSettingsRow(Store& store);

  std::optional<std::string> read_settings_row() override;
  Status write_settings_row(std::string_view text) override;

 private:
  std::function<Result<Store*>()> m_store;
};

}  // namespace kelvarin
