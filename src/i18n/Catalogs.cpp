#include "i18n/I18n.h"

#include "core/Log.h"
#include "settings/SettingsHolder.h"

#include <simdjson.h>

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace kelvarin {

namespace i18n_detail {
// Generated at build time from resources/i18n, in the order az, de, fr, ja, kk, ru, tr, uk, zh-CN, zh-TW.
extern const std::string_view kEmbeddedCatalogs[10];
}  // namespace i18n_detail

namespace {

constexpr size_t kCatalogCount = 10;

// The catalog table position of a language, or -1 for English.
int catalog_index(AppLanguage language) {
  switch (language) {
    case AppLanguage::Az: return 0;
    case AppLanguage::De: return 1;
    case AppLanguage::Fr: return 2;
    case AppLanguage::Ja: return 3;
    case AppLanguage::Kk: return 4;
    case AppLanguage::Ru: return 5;
    case AppLanguage::Tr: return 6;
    case AppLanguage::Uk: return 7;
    case AppLanguage::ZhCN: return 8;
    case AppLanguage::ZhTW: return 9;
    case AppLanguage::En: break;
  }
  return -1;
}

struct Catalog {
  std::once_flag once;
  std::atomic<bool> loaded{false};
  std::string arena;  // every key and translation, decoded; the map's views point into it
  std::unordered_map<std::string_view, std::string_view> map;
};

void build(Catalog& catalog, std::string_view text) {
  simdjson::dom::parser parser;
  auto doc = parser.parse(text.data(), text.size(), true);
  simdjson::dom::object object;
  auto error = doc.error() ? doc.error() : doc.get(object);
  if (!error) {
    size_t bytes = 0, count = 0;
    for (auto member : object) {
      if (!member.value.is_string()) {
        error = simdjson::INCORRECT_TYPE;
        break;
      }
      bytes += member.key.size() + member.value.get_string().value_unsafe().size();
      ++count;
    }
    if (!error) {
      // Reserved once, so the views taken below stay valid.
      catalog.arena.reserve(bytes);
      catalog.map.reserve(count);
      for (auto member : object) {
        std::string_view value = member.value.get_string().value_unsafe();
        size_t key_at = catalog.arena.size();
        catalog.arena.append(member.key);
        size_t value_at = catalog.arena.size();
        catalog.arena.append(value);
        std::string_view arena(catalog.arena);
        catalog.map.insert_or_assign(arena.substr(key_at, member.key.size()), arena.substr(value_at, value.size()));
      }
    }
  }
  if (error) {
    // Cannot happen with the catalogs as built; the texts then stay English.
    write_log(LogLevel::Error, "i18n", "valid embedded interface catalog: {}", simdjson::error_message(error));
    catalog.map.clear();
  }
  catalog.loaded.store(true, std::memory_order_release);
}

Catalog* catalog_table() {
  // Never destroyed: translations handed out must outlive every thread that holds one.
  static Catalog* table = new Catalog[kCatalogCount];
  return table;
}

Catalog& catalog_at(int index) {
  Catalog& c = catalog_table()[index];
  std::call_once(c.once, [&] { build(c, i18n_detail::kEmbeddedCatalogs[index]); });
  return c;
}

}  // namespace

std::string_view tr_in(AppLanguage language, std::string_view english) {
  int index = catalog_index(language);
  if (index < 0) return english;
  const Catalog& c = catalog_at(index);
  auto it = c.map.find(english);
  return it == c.map.end() ? english : it->second;
}

std::string_view tr(std::string_view english) { return tr_in(current_language(), english); }

bool catalog_loaded(AppLanguage language) {
  int index = catalog_index(language);
  return index >= 0 && catalog_table()[index].loaded.load(std::memory_order_acquire);
}

std::string_view embedded_catalog_text(AppLanguage language) {
  int index = catalog_index(language);
  return index < 0 ? std::string_view() : i18n_detail::kEmbeddedCatalogs[index];
}

}  // namespace kelvarin
