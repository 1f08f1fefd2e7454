/*
 * Builds the interface texts that carry values. The English text is looked up first and the
 * placeholders are filled in the translation, so a translation may reorder or repeat them. Counted
 * texts choose their singular or plural key beforehand and then take the same path.
 */
#include "i18n/I18n.h"

#include "core/Decimal.h"
#include "settings/SettingsHolder.h"

#include <optional>
#include <vector>

namespace kelvarin {

std::string fill_placeholders(std::string_view text, std::span<const std::string_view> values) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t open = text.find('{', pos);
    if (open == std::string_view::npos) break;
    size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;  // copied with everything after it, below
    out.append(text.substr(pos, open - pos));
    std::string_view inner = text.substr(open + 1, close - open - 1);
    auto index = parse_u64(inner);
    // An index without a value stays visible: "{0} of {1}" with the single value "3" becomes "3 of
    // {1}".
    if (index && *index < values.size()) {
      out.append(values[*index]);
    } else {
      out.append(text.substr(open, close - open + 1));
    }
    pos = close + 1;
  }
  if (pos < text.size()) out.append(text.substr(pos));
  return out;
}

namespace i18n_detail {

std::string tr_fmt_args(std::string_view english, std::span<const Arg> args) {
  std::string_view views[8];
  std::vector<std::string_view> many;
  std::span<const std::string_view> values;
  // Up to eight arguments use the stack array and more go to the vector. Either way the views
  // borrow from args, which must stay alive until the text is filled.
  if (args.size() <= std::size(views)) {
    for (size_t i = 0; i < args.size(); ++i) views[i] = args[i].view();
    values = std::span<const std::string_view>(views, args.size());
  } else {
    for (const Arg& a : args) many.push_back(a.view());
    values = many;
  }
  return fill_placeholders(tr(english), values);
}

}  // namespace i18n_detail

std::string tr_count(uint64_t n, std::string_view one, std::string_view other) {
  // French counts zero with one ("0 vidéo"); the other catalogs' languages only one itself.
  const bool singular = n == 1 || (n == 0 && current_language() == AppLanguage::Fr);
  return tr_fmt(singular ? one : other, n);
}

}  // namespace kelvarin
