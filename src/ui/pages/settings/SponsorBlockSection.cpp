/*
 * Turns one SectionInput into the rows of the SponsorBlock section, keeping nothing between calls.
 * sponsorblock_rows opens each card with rows.card and then adds that card's rows, so the order of
 * the statements is the order of the section. It takes the statistics card from stats_card and
 * each category's control from category_dropdown. Changes flow back through closures: a dropdown
 * pick edits the Settings it is handed, while the buttons carry the callbacks of SectionActions.
 */
#include "ui/pages/settings/SponsorBlockSection.h"

#include "i18n/I18n.h"
#include "settings/Settings.h"

namespace kelvarin::ui::prefs {

namespace {

enum Card { kStatsCard = 0, kSettingsCard = 1, kDeArrowCard = 2 };

// Entries and picks are both made from `offered`, in its order, so a change to one must keep step
// with the other. A category without a stored action shows as "off".
Control category_dropdown(const SponsorBlockCategory& category, const SbActionMap& actions) {
  const std::vector<Option<std::string_view>> offered = sb_action_options(category.key);
  const std::string_view current = sb_action_of(actions, category.key);
  Dropdown d;
  d.entries = collect_translated_options(std::span<const Option<std::string_view>>(offered), current);
  d.button_label = selected_label(d.entries);
  d.width = 180;
  d.swatch = category.color;
  // Each pick owns copies of its key and action, because it can run after this function has
  // returned and `offered` is gone.
  for (const Option<std::string_view>& o : offered)
    d.picks.push_back([key = std::string(category.key), action = std::string(o.value)](Settings& s) {
      s.sb_actions.insert_or_assign(key, action);
    });
  return d;
}

}  // namespace

StatsCard stats_card(const SbStats& stats, std::function<void()> refresh) {
  StatsCard card;
  card.refresh = std::move(refresh);
  if (std::holds_alternative<SbStatsLoading>(stats)) {
    card.state = StatsCard::State::Loading;
    card.text = tr("Loading your stats…");
  } else if (const auto* failed = std::get_if<SbStatsFailed>(&stats)) {
    card.state = StatsCard::State::Failed;
    card.text = tr_fmt("Couldn't load stats: {0}", failed->message);
  } else {
    const auto& info = std::get<SponsorBlockUserInfo>(stats);
    card.state = StatsCard::State::Loaded;
    card.text = info.user_name.empty() ? std::string(tr("Your contributions"))
                                       : tr_fmt("{0}, your contributions", info.user_name);
    card.vip = info.vip;
    card.tiles = {{format_compact_count(info.segment_count), std::string(tr("segments submitted"))},
                  {format_compact_count(info.view_count), std::string(tr("skips by others"))},
                  {format_minutes_long(info.minutes_saved), std::string(tr("of people's time saved"))},
                  {format_reputation(info.reputation), std::string(tr("reputation"))}};
    // The two notes are independent: an ID with no segments and one warning gets both.
    if (info.segment_count == 0)
      card.notes.emplace_back(tr("No submissions yet for this ID. Segments you submit will count here."));
    if (info.warnings != 0) card.notes.push_back(tr_fmt("{0} active warning(s) on this account", info.warnings));
  }
  return card;
}

std::vector<Row> sponsorblock_rows(const SectionInput& in) {
  const Settings& s = in.settings;
  // Stands in for a null in.actions, so `act` can be read below without a check; `act` may refer
  // to it, so it has to live as long.
  const SectionActions no_actions;
  const SectionActions& act = in.actions ? *in.actions : no_actions;
  RowList rows(in.query);

  // The card is matched against the query by its own keywords, which is why in.query is passed on
  // here.
  if (in.sb_stats && sb_stats_card_shown(s.sb_user_id, in.query)) {
    rows.card(kStatsCard);
    rows.add_found("sb-stats", stats_card(*in.sb_stats, act.refresh_stats));
  }

  rows.card(kSettingsCard);
  rows.add_tr("sb", "Enable SponsorBlock", "", toggle(s, &Settings::sponsorblock));
  rows.add_tr("sbn", "Show skip notifications", "With an “Unskip” button", toggle(s, &Settings::sb_notify));
  rows.add_tr("sb_min", "Minimum segment duration (seconds)", "", TextBox{"sb_min", 100});
  rows.add_tr("sb_server", "Server", "", TextBox{"sb_server", 320});
  WideInput id{"sb_user_id", true, {}};
  // Tests for empty text, not for white space: an ID of two spaces gets a Copy button but no
  // statistics card.
  if (!s.sb_user_id.empty()) id.buttons.push_back({"copy", std::string(tr("Copy")), act.copy_id, "sbid-copy"});
  id.buttons.push_back({"key-round", std::string(tr("Generate")), act.generate_id, "sbid-gen"});
  rows.add_tr("sb_user_id", "Private user ID",
              "Paste the ID from the SponsorBlock extension or another app, or generate one. Keep it secret.",
              std::move(id));
  for (const SponsorBlockCategory& category : kSponsorBlockCategories)
    rows.add_tr("sbcat-" + std::string(category.key), category.label, "", category_dropdown(category, s.sb_actions));

  rows.card(kDeArrowCard);
  rows.add_tr("dat", "DeArrow titles", "", toggle(s, &Settings::dearrow_titles));
  rows.add_tr("dath", "DeArrow thumbnails", "", toggle(s, &Settings::dearrow_thumbnails));
  rows.add_tr("ryd", "Return YouTube Dislike", "", toggle(s, &Settings::ryd));
  return rows.take();
}

}  // namespace kelvarin::ui::prefs
