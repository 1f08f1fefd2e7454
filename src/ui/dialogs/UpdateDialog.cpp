/*
 * Keeps the update state with its observers, and turns that state into the dialog's texts, colours
 * and progress figures. The text and progress functions are pure: they work from the release or
 * number passed in and store nothing. The button actions look at the state first and act on a
 * release only while it is UpdateAvailable. Installing then goes one of two ways, through the
 * installer registered in UpdateStatus or to the release page, and installs_in_place() decides
 * which for both the dialog and the action.
 */
#include "ui/dialogs/UpdateDialog.h"

#include "core/Text.h"
#include "core/Utf8.h"
#include "i18n/I18n.h"
#include "model/Unicode.h"
#include "store/Store.h"
#include "ui/kit/BrandAssets.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelvarin::ui {

namespace {

constexpr size_t kNotesMaxChars = 1400;
constexpr std::string_view kProductName = "Kelvarin";

bool is_level_two_heading(std::string_view line) { return line.size() >= 3 && line.substr(0, 3) == "## "; }

bool is_download_heading(std::string_view line) {
  // A line of nothing but '#' gives npos here; the min turns that into the whole length, leaving
  // an empty line that matches nothing.
  line.remove_prefix(std::min(line.find_first_not_of('#'), line.size()));
  line = trim_unicode(line);
  return ascii_iequals(line, "download");
}

}  // namespace

void UpdateStatus::set(UpdateState state) {
  m_state = std::move(state);
  // An observer may unsubscribe while it is told.
  const auto observers = m_observers;
  // The loop runs over the copy, so an observer added during this round first hears of the next
  // set().
  for (const auto& [id, on_change] : observers) on_change();
}

uint64_t UpdateStatus::subscribe(std::function<void()> on_change) {
  const uint64_t id = m_next_observer++;
  m_observers.emplace(id, std::move(on_change));
  return id;
}

void UpdateStatus::unsubscribe(uint64_t id) { m_observers.erase(id); }

std::string release_notes_text(std::string_view body) {
  std::vector<std::string_view> kept;
  bool skipping = false;
  size_t start = 0;
  // The bound includes body.size(), so an empty body or a final line feed still yields one last
  // empty line. The start then moves past the size, which ends the loop.
  while (start <= body.size()) {
    size_t end = body.find('\n', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view line = body.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    if (is_level_two_heading(line)) {
      // Each level-two heading decides anew: a download heading starts the skipping and any other
      // ends it. Deeper headings such as "### Linux" do not match "## " and stay in or out with
      // their section.
      skipping = is_download_heading(line);
      if (skipping) continue;
    } else if (skipping) {
      continue;
    }
    kept.push_back(line);
  }
  std::string joined;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i) joined += '\n';
    joined += kept[i];
  }
  std::string text(trim_unicode(joined));
  const std::string_view head = utf8_prefix(text, kNotesMaxChars);
  // Equal sizes mean the limit cut nothing, so the text goes back without the ellipsis.
  if (head.size() == text.size()) return text;
  std::string cut(head);
  // Drops the partly cut last line. Text with no line break before the limit keeps the whole
  // prefix.
  if (auto lf = cut.rfind('\n'); lf != std::string::npos) cut.resize(lf);
  return cut + "\n\n…";
}

std::string release_version_text(std::string_view raw) {
  // The name is the release's own text: without direction controls it reads as it is written.
  const std::string plain = without_direction_controls(raw);
  std::string_view name = plain;
  while (name.substr(0, kProductName.size()) == kProductName) name.remove_prefix(kProductName.size());
  // The space after the product name has to go before the "v" can be seen: "Kelvarin v0.8.0"
  // becomes " v0.8.0", "v0.8.0", then "0.8.0".
  name = trim_unicode(name);
  while (!name.empty() && name.front() == 'v') name.remove_prefix(1);
  return std::string(name);
}

std::string release_detail_line(const ReleaseInfo& release) {
  std::string line = tr_fmt("You have {0}", kCurrentVersion);
  if (release.prerelease) line += fmt::format(", {}", tr("Pre-release"));
  // A size of 0 counts as unknown and is left out. 52428800 bytes divided by 1048576 reads "50
  // MB".
  if (release.setup_asset && release.setup_asset->size != 0)
    line += fmt::format(", {:.0f} MB", std::round(static_cast<double>(release.setup_asset->size) / 1048576.0));
  return line;
}

std::pair<uint32_t, uint32_t> update_glow_colours(uint32_t accent) {
  const uint32_t preset = nearest_accent_preset(accent & 0xFFFFFF).rgb;
  if (preset == 0xF0307E) return {0xFF5A5F, 0x7A3CF5};
  return {shift_hsl(preset, -12, 1.0, 1.18), shift_hsl(preset, 32, 0.95, 0.72)};
}

UpdateProgress update_progress(float progress) {
  UpdateProgress out;
  // NaN is tested apart because clamp would hand it back unchanged.
  out.fraction = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f);
  out.label = std::string(tr(out.fraction >= 0.999f ? "Installing…" : "Downloading…"));
  // Rounded to a whole number, so 0.997 already reads "100%" while the label still says
  // "Downloading…".
  out.percent = fmt::format("{:.0f}%", std::round(100.0 * out.fraction));
  out.fill = std::max(static_cast<double>(out.fraction), 0.02);
  return out;
}

const ReleaseInfo* shown_release(const UpdateState& state) {
  // The pointer leads into the state itself and holds only until the state is replaced.
  if (const auto* available = std::get_if<UpdateAvailable>(&state)) return &available->release;
  if (const auto* downloading = std::get_if<UpdateDownloading>(&state)) return &downloading->release;
  return nullptr;
}

void skip_update_version(const UpdateStatus& status, Store& store, DialogHost& dialogs) {
  // A failed write only means the automatic check may offer this release again.
  if (const auto* available = std::get_if<UpdateAvailable>(&status.state()))
    (void)report_if_failed("kv_set", store.kv_set("update_skip", available->release.tag));
  dialogs.close();
}

bool installs_in_place(const UpdateStatus& status, const ReleaseInfo& release) {
  return release.setup_asset.has_value() && static_cast<bool>(status.installer());
}

void start_update_install(UpdateStatus& status, DialogHost& dialogs, TaskContext& cx) {
  const auto* available = std::get_if<UpdateAvailable>(&status.state());
  // The page opens in the browser: nothing is left for the dialog to show.
  if (available && !installs_in_place(status, available->release)) dialogs.close();
  install_update(status, cx);
}

void install_update(UpdateStatus& status, TaskContext& cx) {
  const auto* available = std::get_if<UpdateAvailable>(&status.state());
  if (!available) return;
  // A copy, because the installer may replace the state while it runs, and that would destroy the
  // release `available` points into.
  const ReleaseInfo release = available->release;
  if (installs_in_place(status, release)) {
    status.installer()(release);
    return;
  }
  // Only a page of the program's own releases: the answer's address could name any site.
  (void)cx.open_external_url(release_page_to_open(release));
}

}  // namespace kelvarin::ui
