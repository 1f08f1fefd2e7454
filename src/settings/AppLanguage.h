#pragma once
// The interface language and its codes. The codes are exact and case-sensitive: "zh-CN" is a code,
// "zh-cn" and "EN" are not.
//
// Thread safety: pure functions, callable from any thread.

#include "core/Result.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace simdjson::dom {
class element;
}

namespace kelvarin {

enum class AppLanguage : uint8_t {
  En = 0,
  Ru = 1,
  Fr = 2,
  Az = 3,
  Uk = 4,
  Kk = 5,
  De = 6,
  Tr = 7,
  Ja = 8,
  ZhCN = 9,
  ZhTW = 10,
};

inline constexpr size_t kAppLanguageCount = 11;

// Every language in value order, English first.
inline constexpr std::array<AppLanguage, kAppLanguageCount> kAppLanguages = {
    AppLanguage::En, AppLanguage::Ru, AppLanguage::Fr, AppLanguage::Az, AppLanguage::Uk, AppLanguage::Kk,
    AppLanguage::De, AppLanguage::Tr, AppLanguage::Ja, AppLanguage::ZhCN, AppLanguage::ZhTW};

// The code of a language: "en", "ru", "fr", "az", "uk", "kk", "de", "tr", "ja", "zh-CN", "zh-TW".
std::string_view language_code(AppLanguage language);

// The language whose code is exactly `code`; an error naming the text and listing the codes otherwise.
Result<AppLanguage> language_from_code(std::string_view code);

// The language as stored in JSON: its code as a string, or an object whose one member is named by the
// code and holds null (an older stored form). Any other form, or an unknown code, is an error.
Result<AppLanguage> app_language_from_json_value(const simdjson::dom::element& value);

// The same, from JSON text.
Result<AppLanguage> deserialize_app_language(std::string_view json);

// The JSON text of a language: its code as a JSON string, e.g. "\"zh-TW\"".
std::string serialize_app_language(AppLanguage language);

}  // namespace kelvarin
