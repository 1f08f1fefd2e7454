#pragma once
// The watch page's own state in plain C++: the load of the video's details (loading, loaded, or
// failed with its friendly text) and the related list, which grows page by page with at most one
// next page on its way; a failed next page ends the paging quietly. WatchPage runs the loads, hands
// their answers here and tells its view what changed; the comments, the rating and the live chat
// are the page's child objects.
//
// Thread safety: one thread (the page's).

#include "api/innertube/WatchNext.h"
#include "core/Result.h"
#include "model/Items.h"

#include <optional>
#include <string>

namespace kelvarin::ui::watch {

enum class DetailsStatus { Loading = 0, Loaded = 1, Failed = 2 };

class WatchModel {
 public:
  DetailsStatus status() const { return m_status; }
  bool loaded() const { return m_status == DetailsStatus::Loaded; }
  const std::optional<WatchNext>& details() const { return m_details; }
  // A failed load's text (friendly_error_text), else empty.
  const std::string& error() const { return m_error; }
  bool related_loading() const { return m_related_loading; }

  // The details' answer: loaded (what an earlier answer brought is replaced), or failed.
  void apply_details(Result<WatchNext> answer);
  // A failed load is to be asked for again: true when it had failed (it is loading again now).
  bool retry_failed();

  // Whether a next related page may be asked for now: loaded, with a token, none on its way.
  bool related_more() const { return loaded() && m_details->related_continuation && !m_related_loading; }
  // The next related page is on its way (its token), or none can be (nothing: not loading).
  std::optional<std::string> begin_related();
  // Marks a next related page as asked for or not; false when that was already so.
  bool set_related_loading(bool loading);
  // A related page's answer: its items come after the list and its token replaces the last one; a
  // failure leaves the list and ends the paging. Nothing changes before the details loaded.
  void apply_related(Result<ItemPage> answer);

 private:
  DetailsStatus m_status = DetailsStatus::Loading;
  std::optional<WatchNext> m_details;
  std::string m_error;
  bool m_related_loading = false;
};

}  // namespace kelvarin::ui::watch
