// The embedded catalogs: the same keys in the same order everywhere, sound translations, and tr_fmt
// filling each language's placeholders.
#include "i18n/I18n.h"
#include "settings/SettingsHolder.h"

#include "SettingsKeys.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace kelvarin {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

constexpr AppLanguage kCatalogLanguages[] = {AppLanguage::Az,   AppLanguage::De,  AppLanguage::Fr, AppLanguage::Ja,
                                             AppLanguage::Kk,   AppLanguage::Ru,  AppLanguage::Tr, AppLanguage::Uk,
                                             AppLanguage::ZhCN, AppLanguage::ZhTW};

// Every member in file order, repeats included.
Pairs members(std::string_view text) {
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  auto error = parser.parse(text.data(), text.size(), true).get(object);
  EXPECT_FALSE(error) << simdjson::error_message(error);
  Pairs out;
  if (error) return out;
  for (auto m : object) {
    std::string_view value;
    EXPECT_FALSE(m.value.get(value)) << "value of " << m.key << " is not a string";
    out.emplace_back(std::string(m.key), std::string(value));
  }
  return out;
}

// The placeholders of a text ("{0}", "{12}", ...), sorted, and the text without them.
struct Scan {
  std::vector<std::string> placeholders;
  std::string rest;
};

Scan scan(std::string_view text) {
  Scan out;
  for (size_t i = 0; i < text.size();) {
    size_t j = i + 1;
    while (text[i] == '{' && j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    if (text[i] == '{' && j > i + 1 && j < text.size() && text[j] == '}') {
      out.placeholders.emplace_back(text.substr(i, j + 1 - i));
      i = j + 1;
    } else {
      out.rest += text[i++];
    }
  }
  std::sort(out.placeholders.begin(), out.placeholders.end());
  return out;
}

std::vector<std::string> placeholders(std::string_view text) { return scan(text).placeholders; }

TEST(Catalogs, SameKeysInTheSameOrderWithSoundTranslations) {
  Pairs reference = members(embedded_catalog_text(AppLanguage::De));
  ASSERT_EQ(reference.size(), 870u);
  EXPECT_EQ(reference[0].first, "Settings");
  EXPECT_EQ(reference[1].first, "Home");
  EXPECT_EQ(reference[2].first, "Shorts");
  EXPECT_EQ(reference[3].first, "Subscriptions");
  // Placeholder counts of the keys: 129 with {0}, 14 of them with {1}, 3 with {2} and {3}.
  int with[4] = {};
  for (const auto& [key, value] : reference) {
    for (int i = 0; i < 4; ++i) with[i] += key.find(fmt::format("{{{}}}", i)) != std::string::npos;
  }
  EXPECT_EQ(with[0], 129);
  EXPECT_EQ(with[1], 14);
  EXPECT_EQ(with[2], 3);
  EXPECT_EQ(with[3], 3);
  // The texts with several values, the texts beyond ASCII and the texts naming the program.
  std::vector<std::string> several;
  int beyond_ascii = 0, naming = 0;
  for (const auto& [key, value] : reference) {
    if (placeholders(key).size() > 1) several.push_back(key);
    beyond_ascii += std::any_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    naming += key.find("Kelvarin") != std::string::npos;
  }
  std::sort(several.begin(), several.end());
  std::vector<std::string> expected_several = {"{0}{1}%, {2}, {3} left",
                                               "{0}, via {1}",
                                               "{0} dropped of {1}",
                                               "{0} / {1} s",
                                               "{0} MB, {1}",
                                               "{0}, format {1}",
                                               "Saving to {0}. Engine {1}",
                                               "{0} h {1} min",
                                               "{0} subscriptions, {1} history entries, {2} playlists, stored in {3}",
                                               "Refreshing {0}/{1}…",
                                               "{0} of {1} files imported",
                                               "Imported {0}, {1}, {2} ({3})",
                                               "{0} rejected the request (HTTP {1}).",
                                               "{0} had a problem (HTTP {1}). Try again."};
  std::sort(expected_several.begin(), expected_several.end());
  EXPECT_EQ(several, expected_several);
  EXPECT_EQ(beyond_ascii, 39);
  EXPECT_EQ(naming, 10);

  EXPECT_TRUE(embedded_catalog_text(AppLanguage::En).empty());
  for (AppLanguage l : kCatalogLanguages) {
    SCOPED_TRACE(language_code(l));
    Pairs catalog = members(embedded_catalog_text(l));
    ASSERT_EQ(catalog.size(), reference.size());
    std::map<std::string, int> seen;
    int same_as_key = 0;
    for (size_t i = 0; i < catalog.size(); ++i) {
      const auto& [key, value] = catalog[i];
      SCOPED_TRACE(key);
      ASSERT_EQ(key, reference[i].first) << "key #" << i + 1;
      EXPECT_EQ(++seen[key], 1) << "duplicate key";
      EXPECT_FALSE(value.empty());
      EXPECT_EQ(placeholders(value), placeholders(key));
      if (key.front() == ' ') {
        EXPECT_EQ(value.front(), ' ') << "leading space kept";
      }
      if (key.back() == ' ') {
        EXPECT_EQ(value.back(), ' ') << "trailing space kept";
      }
      if (key.find("Kelvarin") != std::string::npos) {
        EXPECT_NE(value.find("Kelvarin"), std::string::npos);
      }
      same_as_key += value == key;
      // What tr finds is what the catalog says.
      EXPECT_EQ(tr_in(l, key), value);
    }
    if (same_as_key > static_cast<int>(catalog.size()) / 2) {
      std::printf("catalog %s is still untranslated: %d of %zu values equal their key\n",
                  std::string(language_code(l)).c_str(), same_as_key, catalog.size());
    }
  }
}

TEST(Catalogs, EmbeddedTextsAreTheResourceFiles) {
  const char* root = std::getenv("KELVARIN_SOURCE_DIR");
  if (root == nullptr) GTEST_SKIP() << "KELVARIN_SOURCE_DIR is not set (run through ctest)";
  for (AppLanguage l : kCatalogLanguages) {
    SCOPED_TRACE(language_code(l));
    std::ifstream in(std::filesystem::path(root) / "resources" / "i18n" / fmt::format("{}.json", language_code(l)),
                     std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), embedded_catalog_text(l));
  }
}

TEST(Catalogs, TrFmtFillsEveryLanguagesPlaceholders) {
  const std::string_view keys[] = {
      "{0}{1}%, {2}, {3} left",
      "{0}, via {1}",
      "{0} dropped of {1}",
      "{0} h {1} min",
      "{0} subscriptions, {1} history entries, {2} playlists, stored in {3}",
      "Refreshing {0}/{1}…",
      "{0} of {1} files imported",
      "Imported {0}, {1}, {2} ({3})",
      "Downloading “{0}”",
      "{0} minutes ago",
      "Kelvarin {0} is the latest version",
  };
  const std::string_view values[] = {"<A>", "<B>", "<C>", "<D>"};
  for (AppLanguage l : kAppLanguages) {
    SCOPED_TRACE(language_code(l));
    test::ScopedSettingsWith scope(l);
    for (std::string_view key : keys) {
      SCOPED_TRACE(key);
      std::string out = tr_fmt(key, values[0], values[1], values[2], values[3]);
      std::string translation(tr(key));
      size_t used = placeholders(key).size();
      for (size_t i = 0; i < 4; ++i) {
        size_t count = 0;
        for (size_t at = out.find(values[i]); at != std::string::npos; at = out.find(values[i], at + 1)) ++count;
        EXPECT_EQ(count, i < used ? 1u : 0u) << values[i] << " in " << out;
        EXPECT_EQ(out.find(fmt::format("{{{}}}", i)), std::string::npos) << out;
      }
      // Nothing else of the translation changed.
      std::string stripped = out;
      for (auto v : values) {
        for (size_t at; (at = stripped.find(v)) != std::string::npos;) stripped.erase(at, v.size());
      }
      EXPECT_EQ(stripped, scan(translation).rest);
    }
  }
}

}  // namespace
}  // namespace kelvarin
