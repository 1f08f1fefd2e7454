#pragma once
// Interface text lookup. The interface is written in English; tr() looks an English text up in the
// catalog of the interface language (the settings key app_language) and returns the translation, or
// the text itself for English and for texts a catalog lacks. The ten catalogs are compiled into the
// program and each is parsed on first use in its language.
//
// Thread safety: every function may be called from any thread. A catalog is built once; concurrent
// first callers wait for it, later lookups take no lock.

#include "core/Clock.h"
#include "settings/AppLanguage.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace kelvarin {

// The current language's text for `english`. A translation lives as long as the process; otherwise the
// result is `english` itself (valid as long as the argument is). Never allocates.
std::string_view tr(std::string_view english);

// The same for a given language (English returns the text unchanged and touches no catalog).
std::string_view tr_in(AppLanguage language, std::string_view english);

// Fills numbered placeholders: "{0}", "{1}", ... (an optional "+" and leading zeros are allowed) are
// replaced by the value of that index; anything else in braces, an index without a value, and a "{"
// with no "}" after it are copied as written. Values are never scanned again.
std::string fill_placeholders(std::string_view text, std::span<const std::string_view> values);

namespace i18n_detail {

// A tr_fmt argument as text: strings are borrowed, anything else fmt can print is formatted.
class Arg {
 public:
  template <typename T>
  Arg(const T& value) {  // NOLINT: implicit by design
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      m_view = std::string_view(value);
    } else {
      m_owned = fmt::to_string(value);
      m_is_owned = true;
    }
  }
  std::string_view view() const { return m_is_owned ? std::string_view(m_owned) : m_view; }

 private:
  std::string_view m_view;
  std::string m_owned;
  bool m_is_owned = false;
};

std::string tr_fmt_args(std::string_view english, std::span<const Arg> args);

}  // namespace i18n_detail

// tr() followed by fill_placeholders() with the arguments' plain text forms.
template <typename... Args>
std::string tr_fmt(std::string_view english, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return i18n_detail::tr_fmt_args(english, {});
  } else {
    const std::array<i18n_detail::Arg, sizeof...(Args)> list{i18n_detail::Arg(args)...};
    return i18n_detail::tr_fmt_args(english, list);
  }
}

// A number in a text of the catalogs' count forms: `one` ("{0} video") for 1 (and, in French, 0),
// else `other` ("{0} videos"); each form is a text of its own in every catalog, filled like tr_fmt.
std::string tr_count(uint64_t n, std::string_view one, std::string_view other);

// The age of a Unix time against the clock, in the interface language: "just now" below 60 seconds or
// for a time in the future, then whole minutes, hours, days, weeks, 30-day months or 365-day years.
// Russian and Ukrainian use their own plural forms; other languages the "{0} ... ago" catalog texts.
std::string format_relative_time(int64_t unix_seconds, const Clock& clock = system_clock());

// Whether a language's catalog has been parsed in this process (English has none).
bool catalog_loaded(AppLanguage language);

// The embedded JSON text of a language's catalog; empty for English.
std::string_view embedded_catalog_text(AppLanguage language);

}  // namespace kelvarin
