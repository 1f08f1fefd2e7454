#pragma once
// How the top bar fits the window's width. The two drag areas give up their width first (down to
// 24 px each), then the search box shrinks from 640 to 220 px. When even that leaves too little,
// the bar sheds what a user misses least, one at a time: the product name beside the logo, the
// "Sign in" label (its icon stays), the refresh button (F5 still reloads), the logo; only after
// all of them does the search box go below 220 px. Nothing overlaps at any width.
//
// Thread safety: pure functions.

namespace kelvarin::shell {

inline constexpr float kSearchBoxMax = 640.0f;
inline constexpr float kSearchBoxMin = 220.0f;
inline constexpr float kDragAreaMin = 24.0f;

// The bar's width and the widths of its groups with everything shown, in px.
struct TopBarParts {
  float bar = 0;
  float left = 0;           // padding, menu, back, refresh and the logo with the name
  float right = 0;          // downloads, settings, the account or "Sign in", the window buttons
  float title = 0;          // what leaving out the product name saves
  float sign_in_label = 0;  // what leaving out the "Sign in" label saves (0 when signed in)
  float refresh = 0;        // the refresh button with its gap
  float logo = 0;           // the logo without the name, with its gap
};

struct TopBarFit {
  bool title = true;
  bool sign_in_label = true;
  bool refresh = true;
  bool logo = true;
  float search = kSearchBoxMax;
  float drag = kDragAreaMin;
  bool operator==(const TopBarFit&) const = default;
};

TopBarFit fit_top_bar(const TopBarParts& parts);

}  // namespace kelvarin::shell
