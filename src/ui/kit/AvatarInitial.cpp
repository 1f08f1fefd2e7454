/*
 * Drops at most one leading "@", so "@@a" gives "@", then upper-cases the first grapheme.
 */
#include "ui/kit/AvatarInitial.h"

#include "model/Unicode.h"

namespace kelvarin::ui {

std::string avatar_initial(std::string_view name) {
  if (name.starts_with('@')) name.remove_prefix(1);
  std::string first = first_grapheme(name);
  if (first.empty()) return "?";
  return unicode_upper(first);
}

}  // namespace kelvarin::ui
